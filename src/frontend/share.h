#pragma once
// The share button: hands a recommendation with the store page address to Android's
// share mechanism.
#include "platform/core/component.h"

namespace truant {

class share : public Component {
public:
    static constexpr const char* kSubject = "Hi Guys Download This Game At";
    void shareus();
};

}  // namespace truant
