#pragma once
// Cut-to-outcome volumes: any collider entering switches the view to a cutscene camera,
// hides the player and ends the level. Each switches its own box collider off first, so it
// fires once.
#include "platform/core/component.h"

namespace truant {

// Lost: the teacher caught the player.
class teach : public Component {
public:
    Ref<GameObject> gm;  // holds the GameManager
    Ref<GameObject> player;
    Ref<GameObject> cutcam;
    Ref<GameObject> nvplayer;

    void onTriggerEnter(Collider& other) override;
};

// Won.
class lvdone : public Component {
public:
    Ref<GameObject> player;
    Ref<GameObject> cutcam;
    Ref<GameObject> gm;  // holds the GameManager
    Ref<GameObject> sc;

    void onTriggerEnter(Collider& other) override;
};

// Lost, with the teacher swapped for two actors.
class ingamecut : public Component {
public:
    Ref<GameObject> player;
    Ref<GameObject> cutcam;
    Ref<GameObject> gm;  // holds the GameManager
    Ref<GameObject> actor;
    Ref<GameObject> actor2;
    Ref<GameObject> teacher;

    void onTriggerEnter(Collider& other) override;
};

// Won.
class ingamesuccess : public Component {
public:
    Ref<GameObject> player;
    Ref<GameObject> cutcam;
    Ref<GameObject> gm;  // holds the GameManager

    void onTriggerEnter(Collider& other) override;
};

}  // namespace truant
