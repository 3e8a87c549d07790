// Share, the scene-switch buttons through the fader, and the pointer lock.
#include "frontend/share.h"
#include "frontend/CursorLockHide.h"
#include "frontend/MainCamScene1.h"
#include "frontend/MainCamScene2.h"
#include "platform/services/android_bridge.h"
#include "platform/services/scene_fader.h"
#include "platform/services/store_page.h"
#include "support/harness.h"
#include "trace_capture.h"

namespace truant {
namespace {

using android::JavaObjectRef;
using android::JavaValue;

std::string describe(const JavaValue& v) {
    if (auto* s = std::get_if<std::string>(&v)) return "\"" + *s + "\"";
    if (std::holds_alternative<JavaObjectRef>(v)) return "object";
    return "?";
}

// A device bridge that writes down what it is asked and lets the stand-in answer, as a
// real bridge would see the share button.
class RecordingBridge : public android::Bridge {
public:
    // Holds only a reference to the list, so the test that owns the vector can read the lines
    // after the press.
    explicit RecordingBridge(std::vector<std::string>& calls) : calls_(calls) {}
    android::JavaRef findClass(const std::string& name) override {
        calls_.push_back("class " + name);
        return inner().findClass(name);
    }
    JavaValue getStatic(android::JavaRef c, const std::string& field) override {
        calls_.push_back("static " + field);
        return inner().getStatic(c, field);
    }
    android::JavaRef newObject(android::JavaRef c, const std::vector<JavaValue>& args) override {
        calls_.push_back("new with " + std::to_string(args.size()));
        return inner().newObject(c, args);
    }
    JavaValue call(android::JavaRef o, const std::string& method, const std::vector<JavaValue>& args) override {
        // One line per call: the method name, then each argument as describe prints it, with
        // strings in quotes and objects as the bare word "object".
        std::string line = "call " + method;
        for (auto& a : args) line += " " + describe(a);
        calls_.push_back(line);
        return inner().call(o, method, args);
    }
    android::JavaRef currentActivity() override {
        calls_.push_back("activity");
        return inner().currentActivity();
    }
    void release(android::JavaRef r) override { inner().release(r); }

private:
    static android::StandInBridge& inner() { return android::standIn(); }
    std::vector<std::string>& calls_;
};

class ShareTest : public testing::EngineTest {
protected:
    ShareTest() {
        android::standIn().clearSent();
        button = &make("ShareButton").addComponent<share>();
        step();
    }
    // An installed bridge outlives the test body; removing it here keeps it from serving the next
    // test.
    ~ShareTest() override { android::installBridge(nullptr); }
    void tap() { engine.callOperation(*button, *button->type().op("shareus")); }

    testing::TraceCapture trace{engine};
    share* button = nullptr;
};

TEST_F(ShareTest, EachPressSendsOnePlainSendIntentWithSubjectAndAddress) {
    tap();
    tap();
    const auto& sent = android::standIn().sent();
    ASSERT_EQ(sent.size(), 2u);
    for (auto& intent : sent) {
        EXPECT_EQ(intent.action, "android.intent.action.SEND");
        EXPECT_EQ(intent.type, "text/plain");
        using Extras = std::vector<std::pair<std::string, std::string>>;
        // Extras are compared as an ordered list, so the subject has to be put before the text.
        EXPECT_EQ(intent.extras, (Extras{{"android.intent.extra.SUBJECT", "Hi Guys Download This Game At"},
                                         {"android.intent.extra.TEXT", kDefaultStorePage}}));
    }
    EXPECT_EQ(trace.count(std::string(R"(share "android.intent.action.SEND" "text/plain" )") +
                          R"("Hi Guys Download This Game At" ")" + kDefaultStorePage + "\""),
              2);
    EXPECT_EQ(android::standIn().liveReferences(), 0u);  // every reference went back
}

// Only the text follows the setting; the subject stays the same fixed sentence.
TEST_F(ShareTest, TheTextIsTheStorePageSetting) {
    engine.settings().setString("store_page", "https://example.org/truant");
    tap();
    EXPECT_EQ(trace.count(R"(share "android.intent.action.SEND" "text/plain" "Hi Guys Download This Game At" )"
                          R"("https://example.org/truant")"),
              1);
}

TEST_F(ShareTest, ADeviceBridgeSeesTheStepsInOrder) {
    std::vector<std::string> calls;
    android::installBridge(std::make_unique<RecordingBridge>(calls));
    tap();
    // The whole list is compared, so an extra, missing or moved request fails the test. Each
    // static field is read just before the call that uses its value, and the activity is asked for
    // only once the intent is complete.
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "class android.content.Intent",
                         "new with 0",
                         "static ACTION_SEND",
                         "call setAction \"android.intent.action.SEND\"",
                         "call setType \"text/plain\"",
                         "static EXTRA_SUBJECT",
                         "call putExtra \"android.intent.extra.SUBJECT\" \"Hi Guys Download This Game At\"",
                         "static EXTRA_TEXT",
                         std::string("call putExtra \"android.intent.extra.TEXT\" \"") + kDefaultStorePage + "\"",
                         "activity",
                         "call startActivity object",
                     }));
}

// A Java failure stops the press with an error line and sends nothing.
class FailingBridge : public RecordingBridge {
public:
    using RecordingBridge::RecordingBridge;
    // In the order checked above, this is the last request before startActivity, so the failure
    // strikes when the intent is already built and references to it are held.
    android::JavaRef currentActivity() override {
        throw android::JavaError("java.lang.IllegalStateException: no activity");
    }
};

TEST_F(ShareTest, AJavaErrorIsLoggedNotThrown) {
    std::vector<std::string> calls;
    android::installBridge(std::make_unique<FailingBridge>(calls));
    tap();
    EXPECT_TRUE(log.contains("no activity")) << log.dump();
    EXPECT_TRUE(android::standIn().sent().empty());
    // The error path must give back the references taken before the failure, just as a successful
    // press does.
    EXPECT_EQ(android::standIn().liveReferences(), 0u);
}

// ---- the two scenes switched through the fader

class SceneSwitchTest : public testing::EngineTest {
protected:
    // Scene 2 is only registered; it is built when a button asks for it. Scene 1 is loaded and
    // given one frame, so its camera component is ready to be pressed.
    SceneSwitchTest() {
        engine.scenes().registerBuilder("Scene 2",
                                        [](SceneBuilder& b) { b.root("Main Camera").addComponent<MainCamScene2>(); });
        loadScene("Scene 1", [](SceneBuilder& b) { b.root("Main Camera").addComponent<MainCamScene1>(); });
        step();
    }
    template <class T>
    void tap(const char* operation) {
        // T has to be in the active scene, because the result is dereferenced without a check.
        auto& c = *engine.findObjectOfType<T>();
        engine.callOperation(c, *c.type().op(operation));
    }
    testing::TraceCapture trace{engine};
};

TEST_F(SceneSwitchTest, ButtonsFadeOutThenLoadTheOtherScene) {
    tap<MainCamScene1>("OpenScene2Button");
    EXPECT_EQ(trace.count("scene-fade \"Scene 2\""), 1);
    // Brackets the default fade: at 0.4 s the old scene is still on with more than half the cover
    // drawn, and by 0.6 s the new one is active.
    runFor(0.4);
    EXPECT_EQ(engine.scenes().activeName(), "Scene 1");  // still fading
    EXPECT_GT(engine.findObjectOfType<SceneFader>()->cover(), 0.5f);
    runFor(0.2);
    EXPECT_EQ(engine.scenes().activeName(), "Scene 2");

    // With game time stopped, a fade that used scaled time would never end, and the second switch
    // would not happen within 0.6 s.
    engine.setTimeScale(0.0);  // the fader counts real time
    tap<MainCamScene2>("OpenScene1Button");
    EXPECT_EQ(trace.count("scene-fade \"Scene 1\""), 1);
    runFor(0.6);
    EXPECT_EQ(engine.scenes().activeName(), "Scene 1");
}

TEST_F(SceneSwitchTest, TheScenesOwnFaderIsUsedWithItsDuration) {
    auto& fader = make("Fader").addComponent<SceneFader>();
    // A zero duration makes the switch complete within the single step below, which the default
    // fade could not do.
    fader.fadeSeconds = 0.0f;
    tap<MainCamScene1>("OpenScene2Button");
    step();
    EXPECT_EQ(engine.scenes().activeName(), "Scene 2");
    // The test's fader is named "Fader", so finding no object called "SceneFader" shows that no
    // second one was added beside it.
    EXPECT_EQ(engine.findByPath("SceneFader"), nullptr);
}

// ---- pointer

using CursorLockHideTest = testing::EngineTest;

// Hiding and locking follow different rules: the pointer is hidden a single time, while the lock
// is requested again each frame so that a release lasts no longer than one.
TEST_F(CursorLockHideTest, HidesOnceAndRelocksEveryFrame) {
    testing::TraceCapture trace{engine};
    make("Player").addComponent<CursorLockHide>();
    steps(2);
    HeadlessApp& app = engine.device().headlessApp();
    EXPECT_FALSE(app.cursorVisible);
    EXPECT_EQ(app.cursorLock, CursorLockMode::Locked);
    app.cursorLock = CursorLockMode::None;  // released between frames
    step();
    EXPECT_EQ(app.cursorLock, CursorLockMode::Locked);
    EXPECT_EQ(trace.count("cursor hidden"), 1);
    // Two frames before the release and one after it give three lock requests.
    EXPECT_EQ(trace.count("cursor locked"), 3);
}

}  // namespace
}  // namespace truant
