/*
 * Drives an Animator directly and through operations called by name, then compares its current
 * states and parameters, the engine's trace and the log with what is expected. The fixture
 * registers a shared controller, attaches it while the object is off, and records trace events
 * that start with "anim ". Valid calls show up as events; calls with a wrong name, type or layer
 * leave a warning and change nothing. The recording starts empty for a test, so event lists are
 * compared whole and in order.
 */
#include "platform/animation/animator.h"

#include "support/harness.h"

namespace truant {
namespace {
using testing::EngineTest;

// "Rig" > "Hero" with an animator on a two-layer controller; anim events are recorded.
class AnimatorTest : public EngineTest {
protected:
    // Layer 0 has the states Idle, Walk and dan, layer 1 has Rest and Wave, and there is one
    // parameter of each type, so tests can mismatch names, types and layers.
    AnimatorTest() {
        auto controllerAsset = std::make_unique<AnimationControllerAsset>();
        controllerAsset->parameters = {{"Run", AnimatorParameterType::Bool},
                                       {"Count", AnimatorParameterType::Int},
                                       {"Speed", AnimatorParameterType::Float},
                                       {"Jump", AnimatorParameterType::Trigger}};
        controllerAsset->layers = {{"Idle", "Walk", "dan"}, {"Rest", "Wave"}};
        controllerId = engine.assets().addShared("HeroController", std::move(controllerAsset));
        traceConnection = engine.onTrace().connect([this](uint64_t, double, const std::string& e) {
            // rfind with position 0 matches only at the start of the text, so this is a prefix
            // test.
            if (e.rfind("anim ", 0) == 0) events.push_back(e);
        });
        GameObject& rig = make("Rig");
        hero = &make("Hero", &rig);
        // Off while the controller is assigned, so the animator already has it when it first
        // becomes enabled.
        hero->setActive(false);
        animator = &hero->addComponent<Animator>();
        animator->controller = controllerId;
        hero->setActive(true);
        // Drops whatever setting up traced, so tests see just the events of their own calls.
        events.clear();
    }
    AssetId controllerId;
    GameObject* hero = nullptr;
    Animator* animator = nullptr;
    std::vector<std::string> events;
    // The recorded events go before the engine does, so recording stops first.
    ScopedConnection traceConnection;
};

// play() without a layer acts on layer 0, as the traced "play Walk 0" shows. A cross-fade makes
// its target the current state at once, with no frame stepped.
TEST_F(AnimatorTest, LayersStartInTheirFirstStateAndKeepTheCurrentOne) {
    EXPECT_EQ(animator->currentState(0), "Idle");
    EXPECT_EQ(animator->currentState(1), "Rest");
    animator->play("Walk");
    animator->crossFadeInFixedTime("dan", 0.1f, 0);
    animator->play("Wave", 1);
    EXPECT_EQ(animator->currentState(0), "dan");
    EXPECT_EQ(animator->currentState(1), "Wave");
    EXPECT_EQ(events, (std::vector<std::string>{"anim Rig/Hero play Walk 0", "anim Rig/Hero crossfade dan 0.1 0",
                                                "anim Rig/Hero play Wave 1"}));
}

// Seven changing calls give six events: resetTrigger() leaves no trace. Floats are traced in short
// form, so 2.0 appears as "2" and 0.00001 as "1e-05".
TEST_F(AnimatorTest, ParametersAreSetReadAndTraced) {
    animator->setBool("Run", true);
    animator->setInteger("Count", -3);
    animator->setFloat("Speed", 0.5f);
    animator->setFloat("Speed", 1e-05f);
    animator->setFloat("Speed", 2.0f);
    EXPECT_FALSE(animator->triggerSet("Jump"));
    animator->setTrigger("Jump");
    EXPECT_TRUE(animator->getBool("Run"));
    EXPECT_EQ(animator->getInteger("Count"), -3);
    EXPECT_FLOAT_EQ(animator->getFloat("Speed"), 2.0f);
    EXPECT_TRUE(animator->triggerSet("Jump"));
    animator->resetTrigger("Jump");
    EXPECT_FALSE(animator->triggerSet("Jump"));
    EXPECT_EQ(events, (std::vector<std::string>{"anim Rig/Hero set Run true", "anim Rig/Hero set Count -3",
                                                "anim Rig/Hero set Speed 0.5", "anim Rig/Hero set Speed 1e-05",
                                                "anim Rig/Hero set Speed 2", "anim Rig/Hero trigger Jump"}));
    EXPECT_EQ(log.count("warning"), 0);
}

TEST_F(AnimatorTest, UnknownNamesWarnAndChangeNothing) {
    // Pairs a bad call with the warning it must give. The cases cover an unknown parameter, a
    // parameter of another type, a state that belongs to another layer, and layer numbers past
    // either end.
    struct Case {
        std::function<void(Animator&)> call;
        const char* warning;
    };
    const Case cases[] = {
        {[](Animator& a) { a.setBool("Fly", true); }, "Animator on \"Rig/Hero\": no parameter \"Fly\""},
        {[](Animator& a) { a.setFloat("Run", 1); },
         "Animator on \"Rig/Hero\": parameter \"Run\" is a bool, not a float"},
        {[](Animator& a) { a.setTrigger("Speed"); },
         "Animator on \"Rig/Hero\": parameter \"Speed\" is a float, not a trigger"},
        {[](Animator& a) { a.play("Wave", 0); }, "Animator on \"Rig/Hero\": no state \"Wave\" on layer 0"},
        {[](Animator& a) { a.crossFadeInFixedTime("Swim", 0.2f, 1); },
         "Animator on \"Rig/Hero\": no state \"Swim\" on layer 1"},
        {[](Animator& a) { a.play("dan", 5); }, "Animator on \"Rig/Hero\": no layer 5"},
        {[](Animator& a) { a.play("Idle", -1); }, "Animator on \"Rig/Hero\": no layer -1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.warning);
        // Cleared for each case so that the count of 1 belongs to this call alone. The animator is
        // shared by the cases, which works because none of them may change it.
        log.clear();
        c.call(*animator);
        EXPECT_EQ(log.count(c.warning), 1) << log.dump();
        EXPECT_TRUE(events.empty());
        EXPECT_EQ(animator->currentState(0), "Idle");
        EXPECT_EQ(animator->currentState(1), "Rest");
        EXPECT_FALSE(animator->getBool("Run"));
    }
    EXPECT_EQ(log.errors(), 0);
}

// With the controller gone, calls warn and trace nothing, and the current state reads as an empty
// string.
TEST_F(AnimatorTest, NoControllerWarns) {
    animator->controller.reset();
    animator->setBool("Run", true);
    animator->play("Idle");
    EXPECT_TRUE(log.contains("Animator on \"Rig/Hero\": no controller")) << log.dump();
    EXPECT_EQ(animator->currentState(0), "");
    EXPECT_TRUE(events.empty());
}

// The third event comes from switching off the parent "Rig": what is traced is whether the
// animator is in effect enabled, and its own flag is still on at that point.
TEST_F(AnimatorTest, EnabledFlagIsTraced) {
    animator->setEnabled(false);
    animator->setEnabled(true);
    hero->transform().parent()->gameObject().setActive(false);
    EXPECT_EQ(events, (std::vector<std::string>{"anim Rig/Hero enabled false", "anim Rig/Hero enabled true",
                                                "anim Rig/Hero enabled false"}));
}

// Looks the operations up by name in the type's registration and passes the argument as an OpArg.
// Given just a state name, "play" acts on layer 0 like the direct call.
TEST_F(AnimatorTest, OperationsByName) {
    const TypeInfo& type = Registry::of<Animator>();
    engine.callOperation(*animator, *type.op("play"), OpArg{std::string("Walk")});
    engine.callOperation(*animator, *type.op("setTrigger"), OpArg{std::string("Jump")});
    EXPECT_EQ(animator->currentState(0), "Walk");
    EXPECT_TRUE(animator->triggerSet("Jump"));
}

}  // namespace
}  // namespace truant
