/*
 * Turns a test's options into a JSON variant of the spine scene, loads it from memory and gives
 * the test references to the objects it needs. The constructor starts the trace and loads the
 * asset library; load() then writes the settings, registers a build job for the variant, runs it
 * and looks the objects up by path. The event helpers all read one list of time and event pairs,
 * which fills from construction on and is emptied only by clearTrace().
 */
#include "levelcontrol/spine_scene.h"

#include "platform/scene/scene_files.h"

namespace truant::testing {

namespace {

namespace fs = std::filesystem;

const fs::path kAssets = fs::path(TRUANT_SOURCE_DIR) / "assets";

// The variant's file, then the test's own objects, built into one scene.
class VariantJob : public SceneBuildJob {
public:
    VariantJob(std::unique_ptr<SceneBuildJob> file, std::function<void(SceneBuilder&)> extra)
        : file_(std::move(file)), extra_(std::move(extra)) {}
    // Returns false until the file's job is done, so the test's own objects are added once, in the
    // step that finishes the file. A failed file also returns true, since the job is over, but
    // then the extra objects are not built. The file's roots stay ahead of the added ones.
    bool step(Engine& engine) override {
        if (!file_->step(engine)) return false;
        errors_ = file_->errors();
        if (file_->failed()) return true;
        roots_ = file_->takeRoots();
        if (extra_) {
            SceneBuilder b(engine);
            extra_(b);
            roots_.insert(roots_.end(), b.roots.begin(), b.roots.end());
        }
        return true;
    }
    float progress() const override { return file_->progress(); }
    bool failed() const override { return file_->failed(); }
    // The exchange leaves the list empty, so a discard() after the hand-over does not destroy
    // objects that now belong to the caller.
    std::vector<ObjectId> takeRoots() override { return std::exchange(roots_, {}); }
    std::vector<AssetId> takeAssets() override { return file_->takeAssets(); }
    // step() has taken the roots out of the file's job, so they must be destroyed here; the file's
    // job then drops what it still holds. Roots that no longer exist are skipped.
    void discard(Engine& engine) override {
        for (ObjectId root : std::exchange(roots_, {}))
            if (GameObject* o = engine.object(root)) engine.destroyDetached(*o);
        file_->discard(engine);
    }

private:
    std::unique_ptr<SceneBuildJob> file_;
    std::function<void(SceneBuilder&)> extra_;
    std::vector<ObjectId> roots_;
};

template <class T>
Ref<T> componentAt(Engine& engine, const std::string& path) {
    // A missing object gives an empty reference and no error, so load() also works for scenes
    // whose options or overrides took things out.
    GameObject* o = engine.findByPath(path);
    return o ? Ref<T>(o->getComponent<T>()) : Ref<T>();
}

Ref<GameObject> objectAt(Engine& engine, const std::string& path) { return Ref<GameObject>(engine.findByPath(path)); }

}  // namespace

SpineTest::SpineTest() {
    traceConnection_ = engine.onTrace().connect(
        [this](uint64_t, double time, const std::string& event) { trace_.emplace_back(time, event); });
    engine.assets().setFolder(kAssets);
    // ASSERT macros cannot be used in a constructor, so a library that fails to load is reported
    // and the test goes on.
    EXPECT_EQ(scenefiles::loadLibrary(engine, kAssets / "library.json"), std::vector<std::string>{});
}

nlohmann::json& SpineTest::fieldsOf(nlohmann::json& variant, const std::string& path, const std::string& type) {
    // Each [] creates the level if it is missing, so callers can write to any path without
    // preparing it, and repeated calls add to the same fields.
    return variant["overrides"][path]["components"][type]["fields"];
}

nlohmann::json SpineTest::variantOf(const Options& opt) {
    nlohmann::json v = {{"name", "spine"}, {"inherits", "spine.json"}};
    // Refers to the same node that fieldsOf() writes into, so both ways of adding overrides end up
    // in one object.
    nlohmann::json& o = v["overrides"];

    nlohmann::json& level = fieldsOf(v, "LevelManager", "LevelManager");
    level["LevelDescription"] = "Get to school before the bell";
    level["PlayerStartState"] = opt.startState == PlayerState::onRide ? "onRide" : "onFoot";
    level["UseLevelStartCutscene"] = opt.cutscene;
    level["LevelStartCutSceneTime"] = opt.cutsceneTime;
    level["isTimeTrial"] = opt.timed;
    // Made an array explicitly, so that an empty objective list is written as [] and not as null.
    nlohmann::json table = nlohmann::json::array();
    for (const auto& objective : opt.objectives)
        table.push_back({{"ObjectiveName", objective.ObjectiveName},
                         {"ObjectiveDescription", objective.ObjectiveDescription},
                         {"ObjectiveTime", objective.ObjectiveTime}});
    fieldsOf(v, "ObjectiveManager", "ObjectiveManager")["objectives"] = table;

    // Start poses clear of the level's other objects, with round numbers to compare.
    o["PlayerStart"]["position"] = {10, 0, 5};
    o["PlayerStart"]["rotation"] = {0, 90, 0};
    o["VehicleStart"]["position"] = {-4, 0, 8};
    o["VehicleStart"]["rotation"] = {0, 0, 0};

    if (opt.cutsceneComponent)
        fieldsOf(v, "LevelStartCutsceneCamera", "LevelStartCutscene")["IsSkipAble"] = opt.skippable;
    else
        o["LevelStartCutsceneCamera"]["removeComponents"] = {"LevelStartCutscene"};
    if (!opt.minimapComponent) o["UI/HUD/Minimap"]["removeComponents"] = {"Minimap"};
    if (!opt.joystick) {
        o["UI/PlayerControls/JoystickArea/Knob"]["removeComponents"] = {"Joystick"};
        // The player's motor refers to the joystick, so that reference is cleared together with
        // the component.
        fieldsOf(v, "Player", "CharacterMotor")["joystick"] = nullptr;
    }
    if (!opt.seatLogic) o["Player"]["removeComponents"] = {"EnterExitPlayer"};
    // The HUD's own fader is taken out: the HUD manager makes one from its template, unless
    // the test gives the scene a fader of its own.
    v["remove"] = {"UI/SquaredFader"};
    // The outer braces make an array of one child; the inner pairs of a string and a value make
    // the child object.
    if (opt.sceneFader) o["UI"]["children"] = {{{"name", "SceneFader"}, {"components", {{{"type", "ScreenFader"}}}}}};
    // Runs last, so a test can change or undo anything set above.
    if (opt.variant) opt.variant(v);
    return v;
}

void SpineTest::load(const Options& opt) {
    // Stored before the scene is built, so that the level finds them when it starts.
    engine.settings().setInt("key", opt.chosenLevel);
    engine.settings().setInt("openlevel", opt.openLevel);
    // Named as a file beside spine.json, which it inherits; it is never written to disk.
    std::string file = (kAssets / "scenes" / "spine_test_variant.json").string();
    std::string text = variantOf(opt).dump(1);
    // The lambda keeps its own copies, because load() without arguments passes a temporary
    // Options. Each call of it makes a new job.
    engine.scenes().registerScene("spine", [file, text, extra = opt.extra] {
        return std::make_unique<VariantJob>(scenefiles::makeTextJob(file, text), extra);
    });
    // A failure returns from load() only; the calling test carries on with the references below
    // not set.
    ASSERT_TRUE(engine.scenes().loadNow("spine")) << log.dump();

    levelManager = componentAt<LevelManager>(engine, "LevelManager");
    gameManager = componentAt<GameManager>(engine, "GameManager");
    // This component sits on the same object as the GameManager, hence the same path.
    hudManager = componentAt<HUD_PopupManager>(engine, "GameManager");
    objectiveManager = componentAt<ObjectiveManager>(engine, "ObjectiveManager");
    joystickRef = componentAt<Joystick>(engine, "UI/PlayerControls/JoystickArea/Knob");
    minimap = componentAt<Minimap>(engine, "UI/HUD/Minimap");
    player = objectAt(engine, "Player");
    vehicle = objectAt(engine, "PlayerVehicle");
    eventCamera = objectAt(engine, "EventCamera");
    cutsceneCamera = objectAt(engine, "LevelStartCutsceneCamera");
    ntaive = objectAt(engine, "UI/PopCanvas/NativeAd");
    playerStart = objectAt(engine, "PlayerStart");
    vehicleStart = objectAt(engine, "VehicleStart");
    playerCamera = objectAt(engine, "PlayerCameraRig");
}

void SpineTest::startPlaying() {
    // The description appears after 1 s and the button 5 s later, so 6.05 s leaves a small margin
    // past 6. A longer time line needs a longer run here.
    runFor(6.05);
    ASSERT_TRUE(hud().StartOKButton->gameObject().activeInHierarchy()) << log.dump();
    hud().StartOKButton->click();
}

std::vector<std::string> SpineTest::events() const {
    std::vector<std::string> out;
    for (auto& [t, e] : trace_)
        if (e.rfind("log ", 0) != 0) out.push_back(e);
    return out;
}

std::vector<std::string> SpineTest::eventsStartingWith(const std::string& prefix) const {
    std::vector<std::string> out;
    for (auto& [t, e] : trace_)
        if (e.rfind(prefix, 0) == 0) out.push_back(e);
    return out;
}

double SpineTest::timeOf(const std::string& event) const {
    for (auto& [t, e] : trace_)
        if (e == event) return t;
    // Frame times are not negative, so -1 cannot be mistaken for a real one.
    return -1.0;
}

std::vector<double> SpineTest::timesOf(const std::string& event) const {
    std::vector<double> out;
    for (auto& [t, e] : trace_)
        if (e == event) out.push_back(t);
    return out;
}

}  // namespace truant::testing
