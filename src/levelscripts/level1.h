#pragma once
// Level 1's script: it looks up the three managers when the level starts, and nothing else.
#include "platform/core/component.h"

namespace truant {

class GameManager;
class HUD_PopupManager;
class levelmanager;

class Level1 : public Component {
public:
    // Working: found on the object tagged "GameManager" when it first runs; nothing reads them.
    Ref<GameManager> GM;
    Ref<levelmanager> LM;
    Ref<HUD_PopupManager> hudM;

    void start() override;
};

}  // namespace truant
