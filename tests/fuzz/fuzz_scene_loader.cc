// libFuzzer target: any bytes as a scene file, then as the shared library. Loading must
// never crash; a failed load must leave nothing behind; a good one must activate, and then
// run a few frames in which every button is clicked, every dropdown changes its value and
// every probe fires its event, so that handlers, operations and what they start run too.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/core/registration.h"
#include "platform/engine/engine.h"
#include "platform/scene/assets.h"
#include "platform/scene/scene_file_builder.h"
#include "platform/scene/scene_files.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/widgets.h"

namespace truant {

enum class FuzzMode { off, on };
template <>
struct EnumTraits<FuzzMode> {
    static constexpr const char* name = "FuzzMode";
    static inline const std::vector<std::pair<std::string, int>> values = {{"off", 0}, {"on", 1}};
};

struct FuzzStep {
    static constexpr const char* kRecordName = "FuzzStep";
    std::string label;
    Ref<GameObject> where;
    static void describe(FieldListBuilder<FuzzStep>& b) {
        b.field("label", &FuzzStep::label);
        b.field("where", &FuzzStep::where);
    }
};

class FuzzProbe : public Component {
public:
    bool flag = false;
    int count = 0;
    short small = 0;
    unsigned char byte = 0;
    float speed = 0;
    double precise = 0;
    std::string text;
    FuzzMode mode = FuzzMode::off;
    glm::vec3 offset{0};
    glm::vec2 size{0};
    Color tint;
    Ref<GameObject> target;
    Ref<Transform> anchor;
    Ref<FuzzProbe> peer;
    Asset<SoundClip> clip;
    Asset<TemplateAsset> spawn;
    std::vector<FuzzStep> steps;
    std::vector<Ref<GameObject>> list;
    Event onFire;
    void Fire() {}
    void Set(int) {}
};

REGISTER_COMPONENT(FuzzProbe) {
    field("flag", &FuzzProbe::flag);
    field("count", &FuzzProbe::count);
    field("small", &FuzzProbe::small);
    field("byte", &FuzzProbe::byte);
    field("speed", &FuzzProbe::speed);
    field("precise", &FuzzProbe::precise);
    field("text", &FuzzProbe::text);
    field("mode", &FuzzProbe::mode);
    field("offset", &FuzzProbe::offset);
    field("size", &FuzzProbe::size);
    field("tint", &FuzzProbe::tint);
    field("target", &FuzzProbe::target);
    field("anchor", &FuzzProbe::anchor);
    field("peer", &FuzzProbe::peer);
    field("clip", &FuzzProbe::clip);
    field("spawn", &FuzzProbe::spawn);
    field("steps", &FuzzProbe::steps);
    field("list", &FuzzProbe::list);
    field("onFire", &FuzzProbe::onFire);
    op("Fire", &FuzzProbe::Fire);
    op("Set", &FuzzProbe::Set);
}

}  // namespace truant

namespace {

// Events raised as a player would: a round of clicks, selections and probe events.
void raiseEvents(truant::Engine& engine, int round) {
    using namespace truant;
    std::vector<Ref<Button>> buttons;
    std::vector<Ref<Dropdown>> dropdowns;
    std::vector<Ref<FuzzProbe>> probes;
    engine.forEachObject([&](GameObject& o) {
        for (auto& b : o.getComponents<Button>()) buttons.push_back(b);
        for (auto& d : o.getComponents<Dropdown>()) dropdowns.push_back(d);
        for (auto& p : o.getComponents<FuzzProbe>()) probes.push_back(p);
        return true;
    });
    // A handler may remove what comes later: each is looked up again before its turn.
    for (auto& ref : buttons)
        if (Button* b = ref.get()) engine.call(*b, "click", [&] { b->click(); });
    for (auto& ref : dropdowns)
        if (Dropdown* d = ref.get(); d && !d->options.empty())
            engine.call(*d, "select",
                        [&] { d->setValue((d->value() + 1 + round) % static_cast<int>(d->options.size())); });
    for (auto& ref : probes)
        if (FuzzProbe* p = ref.get()) engine.call(*p, "fire", [&] { p->onFire.invoke(); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace truant;
    static bool quiet = [] {
        Log::setEchoToStderr(false);
        return true;
    }();
    (void)quiet;
    std::string text(reinterpret_cast<const char*>(data), size);
    Engine engine;
    size_t before = engine.objectCount();

    auto job = scenefiles::makeTextJob("fuzz.json", text);
    // Small slices, so that building across several steps is exercised too.
    for (int steps = 0; !job->step(engine); ++steps)
        if (steps > 1000000) std::abort();
    if (job->failed()) {
        if (job->errors().empty()) std::abort();
        job->discard(engine);
        if (engine.objectCount() != before) std::abort();  // a failed build must leave nothing
    } else {
        engine.scenes().registerScene("fuzz", [&] { return scenefiles::makeTextJob("fuzz.json", text); });
        if (!engine.scenes().loadNow("fuzz")) std::abort();
        engine.frame(1.0 / 60.0);
        // Copy every template the scene made.
        engine.forEachObject([&](GameObject& o) {
            if (auto p = o.getComponent<FuzzProbe>(); p && p->spawn) {
                instantiateTemplate(*p->spawn);
                return false;
            }
            return true;
        });
        engine.frame(1.0 / 60.0);
        for (int round = 0; round < 3; ++round) {
            raiseEvents(engine, round);
            engine.frame(0.25);
        }
    }

    // The same bytes as the shared library.
    scenefiles::FileBuilder library("fuzz-library.json", text, scenefiles::FileBuilder::Mode::Library);
    library.buildAll(engine);
    library.discard(engine);
    return 0;
}
