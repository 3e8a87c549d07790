#pragma once
// In the level scene "1": every level is a root object there, all inactive; this switches
// on the root of the chosen level as the scene is created.
#include <vector>

#include "platform/core/component.h"

namespace truant {

class lvl : public Component {
public:
    std::vector<Ref<GameObject>> lvls;  // element i is the root of level i+1
    bool UseMyKey = false;              // open `key` whatever the store holds
    int key = 1;

    void awake() override;
};

}  // namespace truant
