#pragma once
// Swaps one environment object for another half a second after the player, on foot or in
// the vehicle, enters its volume.
#include <string>

#include "platform/core/component.h"

namespace truant {

class changeenv : public Component {
public:
    std::string tagname;   // nothing reads it
    Ref<GameObject> env1;  // hidden by the swap
    Ref<GameObject> env2;  // shown by the swap

    void onTriggerEnter(Collider& other) override;
    void st();
};

}  // namespace truant
