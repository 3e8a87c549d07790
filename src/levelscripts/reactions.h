#pragma once
// Tagged reactions: only an entering object with the component's tag counts. `hit` and
// `taunt` make a dummy play its reaction (`taunt` also wins the level); `Kap` gives a set of
// objects a material of their own.
#include <vector>

#include "platform/core/component.h"
#include "platform/render/material.h"

namespace truant {

class hit : public Component {
public:
    Ref<GameObject> dummy;  // has an animation controller with the trigger "hit"
    Ref<GameObject> cp;

    void onTriggerEnter(Collider& other) override;
};

class taunt : public Component {
public:
    Ref<GameObject> dummy;  // has an animation controller with the trigger "taunt"
    Ref<GameObject> gm;     // holds the GameManager

    void onTriggerEnter(Collider& other) override;
};

class Kap : public Component {
public:
    Asset<Material> ChanegMaterial;
    std::vector<Ref<GameObject>> PlayerMaterial;  // each with a renderer

    void onTriggerEnter(Collider& other) override;
};

}  // namespace truant
