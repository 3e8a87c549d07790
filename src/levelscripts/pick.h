#pragma once
// Collecting, in two twins. Touching an object tagged "Pick Up" hides it and counts it; one
// second after the count first reaches 1 the level is lost. While the carrier overlaps a
// zone its marker shows: zones tagged "area" for `pick`, "area2" for `asd`.
#include "platform/core/component.h"
#include "platform/time/routine.h"

namespace truant {

class pick : public Component {
public:
    Ref<GameObject> gm;  // holds the GameManager told about the failure
    int count = 0;
    Ref<GameObject> car;  // nothing reads it
    Ref<GameObject> area;
    Ref<GameObject> area2;  // the twin's marker: never read here

    void start() override;
    void update() override;
    void onTriggerEnter(Collider& other) override;
    void onTriggerExit(Collider& other) override;
    Routine lvlup();

private:
    bool failing_ = false;  // lvlup was started: it starts once
};

class asd : public Component {
public:
    Ref<GameObject> gm;
    int count = 0;
    Ref<GameObject> car;   // nothing reads it
    Ref<GameObject> area;  // the twin's marker: never read here
    Ref<GameObject> area2;

    void start() override;
    void update() override;
    void onTriggerEnter(Collider& other) override;
    void onTriggerExit(Collider& other) override;
    Routine lvlup();

private:
    bool failing_ = false;
};

}  // namespace truant
