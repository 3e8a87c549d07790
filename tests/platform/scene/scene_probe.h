/*
 * Gives the tests plain values, an enum, references, assets, a list of records and an event to
 * set, and small operations to call. The enum and the record describe themselves, through
 * EnumTraits and describe, while the components are plain members. Each operation leaves its mark
 * in fired or count, so a test can tell whether and how often it ran.
 */
#pragma once
// Components for the scene-file tests: one field of every kind a scene file can set.
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/registration.h"
#include "platform/scene/assets.h"

namespace truant {

enum class ProbeMode { idle, chase, flee };
template <>
struct EnumTraits<ProbeMode> {
    static constexpr const char* name = "ProbeMode";
    static inline const std::vector<std::pair<std::string, int>> values = {{"idle", 0}, {"chase", 1}, {"flee", 2}};
};

struct ProbeStep {
    static constexpr const char* kRecordName = "ProbeStep";
    std::string label;
    int count = 0;
    Ref<GameObject> where;
    static void describe(FieldListBuilder<ProbeStep>& b) {
        b.field("label", &ProbeStep::label);
        b.field("count", &ProbeStep::count);
        b.field("where", &ProbeStep::where);
    }
};

class SceneProbe : public Component {
public:
    bool flag = false;
    int count = 0;
    float speed = 1.0f;
    std::string label;
    ProbeMode mode = ProbeMode::idle;
    glm::vec3 offset{0.0f};
    Color tint;
    Ref<GameObject> target;
    Ref<Transform> anchor;
    Ref<SceneProbe> peer;
    Asset<SoundClip> clip;
    Asset<TemplateAsset> spawn;
    std::vector<ProbeStep> steps;
    std::vector<Ref<GameObject>> list;
    Event onFire;

    // Raised by Fire and by Ping, so the two cannot be told apart by this number alone.
    int fired = 0;
    void Fire() { ++fired; }
    void Add(int n) { count += n; }
};

class SceneProbeDerived : public SceneProbe {
public:
    void Ping() { ++fired; }
};

}  // namespace truant
