#pragma once
// Level 6's destination: the player entering wins the level, or loses it, as the scene sets
// `go`. Every entry reports again.
#include "platform/core/component.h"

namespace truant {

class Lvl6scr : public Component {
public:
    Ref<GameObject> gamemanager;  // holds the GameManager
    bool go = false;              // true: this destination wins; false: it loses

    void onTriggerEnter(Collider& other) override;
};

}  // namespace truant
