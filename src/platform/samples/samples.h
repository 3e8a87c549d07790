#pragma once
// Two small components used by the sample scene (assets/samples/sample.json), which shows
// level designers the scene format and the playtest language.
#include "platform/core/component.h"
#include "platform/scene/assets.h"

namespace truant {

// Shows an object some seconds after Begin (a button's click, say).
class ShowAfterDelay : public Component {
public:
    Ref<GameObject> target;
    float seconds = 2.0f;
    Routine Begin();
};

// Makes a live copy of an object template each time Spawn runs.
class SpawnFromTemplate : public Component {
public:
    Asset<TemplateAsset> prefab;
    Ref<Transform> parent;  // empty: the copy is a root of the scene
    void Spawn();
};

}  // namespace truant
