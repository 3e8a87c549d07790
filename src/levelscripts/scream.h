#pragma once
// Any entry shows the sound object, which plays its sound when it is shown.
#include "platform/core/component.h"

namespace truant {

class scream : public Component {
public:
    Ref<GameObject> sound;

    void onTriggerEnter(Collider& other) override;
};

}  // namespace truant
