#pragma once
// The goal of a race: a rival (tagged "Rival") reaching it loses the level.
#include "platform/core/component.h"

namespace truant {

class Collider;
class LevelManager;

class RaceDestination : public Component {
public:
    Ref<LevelManager> LM;  // run time

    void start() override;
    void onTriggerEnter(Collider& other) override;
};

}  // namespace truant
