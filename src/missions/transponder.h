#pragma once
// A chain member that teleports the player on foot: it covers the screen, moves the
// player to the target place, swaps two environment objects, moves the chain on and
// reveals the scene again.
#include "platform/core/component.h"
#include "platform/time/routine.h"

namespace truant {

class Collider;
class LevelManager;
class ScreenFader;

class Transponder : public Component {
public:
    Ref<Transform> TargetLocation;
    Ref<LevelManager> LM;  // run time
    Ref<GameObject> OldEnv;
    Ref<GameObject> NewEnv;

    void start() override;
    void onTriggerEnter(Collider& other) override;
    void ActivateNext();
    Routine Transpond(Ref<Collider> other);

    std::vector<std::string> sceneWarnings() const;

private:
    ScreenFader& screenFader() const;
    void swapEnvironments();
};

}  // namespace truant
