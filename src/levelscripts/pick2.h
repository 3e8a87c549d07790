#pragma once
// The drop on the teacher: an object tagged "teacher" entering shows one object, hides five
// others and logs "drop", every time one enters. It ends nothing by itself.
#include "platform/core/component.h"

namespace truant {

class GameManager;

class pick2 : public Component {
public:
    int count = 0;       // nothing reads or writes it
    Ref<GameObject> gm;  // shown
    Ref<GameObject> pause;
    Ref<GameObject> task;
    Ref<GameObject> nav;
    Ref<GameObject> veh;
    Ref<GameObject> ex;
    Ref<GameManager> gm1;  // nothing reads it

    void onTriggerEnter(Collider& other) override;
};

}  // namespace truant
