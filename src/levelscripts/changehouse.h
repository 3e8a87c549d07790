#pragma once
// Shows one of three house variants, chosen by the number of the level being played: house
// 0 for levels 1 to 4, house 1 for 5 to 8, house 2 for 9 to 12. Other numbers change nothing.
#include <vector>

#include "platform/core/component.h"

namespace truant {

class changehouse : public Component {
public:
    std::vector<Ref<GameObject>> houses;  // at least three

    void start() override;
};

}  // namespace truant
