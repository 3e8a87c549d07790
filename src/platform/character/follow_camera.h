#pragma once
// A third-person camera rig: stays behind and above its target, turning with the
// direction the target faces, and looks at it. It follows in game time, so it holds
// still while the game is paused.
#include "platform/core/component.h"

namespace truant {

class FollowCamera : public Component {
public:
    Ref<Transform> target;
    float distance = 5.0f;    // behind the target
    float height = 2.5f;      // above the target's feet
    float lookHeight = 1.5f;  // the point above the target's feet it looks at
    float smoothing = 6.0f;   // how fast it catches up (per second); 0 snaps

    void lateUpdate() override;
    // Straight to where it would settle (after a teleport, say).
    void snap();

private:
    void follow(float blend);
};

}  // namespace truant
