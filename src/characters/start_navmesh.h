#pragma once
// Holds a character's NM_Patrol and NM_MoveToDes back (disabled in the scene) until the
// player presses the HUD's start-OK button, and then switches them on.
#include "levelcontrol/game_manager.h"
#include "platform/core/component.h"

namespace truant {

class startNavmesh : public Component {
public:
    Ref<GameManager> GM;

    void start() override;

    // Enables the object's NM_Patrol, then its NM_MoveToDes (whichever it has).
    void startNM();
};

}  // namespace truant
