#pragma once
// Brings a vehicle to a halt when this first runs: heavy drag on its rigid body for
// `time` seconds, a camera shown meanwhile if one is set, then the drag of a free roll.
#include "platform/core/component.h"
#include "platform/render/camera.h"

namespace truant {

class carstop : public Component {
public:
    Ref<GameObject> car;  // carries a Rigidbody
    int time = 0;         // seconds held
    Ref<Camera> cam;      // may be left empty

    void start() override;

private:
    Routine hold();
};

}  // namespace truant
