// Lifecycle order, activation, removal at the end of the frame, weak handles and the
// missing-reference boundary.
#include <cmath>
#include <fstream>
#include <limits>
#include <stdexcept>

#include "platform/core/registration.h"
#include "support/harness.h"

namespace truant {
namespace {

std::vector<std::string> journal;
void note(const std::string& line) { journal.push_back(line); }

std::vector<std::string> take() { return std::exchange(journal, {}); }

// Counts the fixed steps the engine hands to its modules.
struct StepCounter : EngineModule {
    static constexpr int kStepOrder = 0;
    int steps = 0;
    double seconds = 0.0;
    void fixedStep(double s) override {
        ++steps;
        seconds += s;
    }
};

// Notes its steps, to show the order modules step in.
template <int Order>
struct OrderedModule : EngineModule {
    static constexpr int kStepOrder = Order;
    void fixedStep(double) override { note("module " + std::to_string(Order)); }
};

// Writes every hook it receives, prefixed with its object's name.
struct LifeProbe : Component {
    std::string who() const { return gameObject().name(); }
    void awake() override { note(who() + " awake"); }
    void onEnable() override { note(who() + " enable"); }
    void onDisable() override { note(who() + " disable"); }
    void start() override { note(who() + " start"); }
    void update() override { note(who() + " update"); }
    void onDestroy() override { note(who() + " removed"); }
};

struct FixedNoter : Component {
    void fixedUpdate() override { note("fixedUpdate"); }
};

// Runs one frame's worth of every kind of step, to show the frame order.
struct OrderProbe : Component {
    Ref<GameObject> victim;
    void start() override {
        note("start");
        invoke("Timed", 0.0);
        startRoutine(steps());
    }
    void fixedUpdate() override { note("fixed"); }
    void update() override { note(engine().input().keyDown(Key::Space) ? "update (space down)" : "update"); }
    void lateUpdate() override {
        note("late");
        if (engine().frameCount() == 2) {
            engine().destroy(*victim);
            engine().scenes().load("Next");
        }
    }
    void onGUI() override { note("gui"); }
    void onDestroy() override { note("order probe removed"); }
    void Timed() { note("timed call"); }
    Routine steps() {
        note("routine first step");
        co_await waitNextFrame();
        note("routine after a frame");
        co_await waitEndOfFrame();
        note("routine at the end of the frame");
    }
};

// Fails through an empty reference in the hook its `mode` names; counts the steps
// before and after the failing one.
struct Faulty : Component {
    Ref<GameObject> target;  // never set
    std::string mode;
    int before = 0, after = 0;
    void fault(const char* hook) {
        if (mode != hook) return;
        ++before;
        target->setActive(true);
        ++after;
    }
    void awake() override { fault("awake"); }
    void start() override { fault("start"); }
    void update() override { fault("update"); }
    void Explode() { fault("timed"); }
    void Message() { fault("message"); }
    Routine slowly() {
        ++before;
        co_await waitNextFrame();
        ++before;
        target->setActive(true);
        ++after;
    }
};

// Turns its target on from its per-frame call.
struct Switcher : Component {
    Ref<GameObject> target;
    void update() override {
        if (target->activeSelf()) return;
        note("switching");
        target->setActive(true);
    }
};

// Adds a second component from its own "when created".
struct Adder : Component {
    void awake() override {
        note("adder awake begins");
        gameObject().addComponent<LifeProbe>();
        note("adder awake ends");
    }
    void onEnable() override { note("adder enable"); }
};

// Writes down, as settings, what it sees of the engine when the engine stops.
struct Farewell : Component {
    void onDisable() override { engine().settings().setString("disabled in", engine().scenes().activeName()); }
    void onDestroy() override {
        engine().settings().setString("removed from", engine().scenes().activeName());
        Log::info("farewell");
    }
};

// Replaces the whole scene at once from its per-frame call.
struct SceneSwapper : Component {
    void update() override { engine().scenes().loadNow("Elsewhere"); }
};

// Per-frame calls of a type, of a registered type that keeps its base's, and of one that
// replaces it.
struct Pendulum : Component {
    bool fails = false;
    void update() override {
        note(gameObject().name() + " swings");
        if (fails) throw std::runtime_error("pendulum stuck");
    }
    void lateUpdate() override { note(gameObject().name() + " swings late"); }
};
struct InheritedPendulum : Pendulum {};
struct OwnPendulum : Pendulum {
    void update() override { note(gameObject().name() + " swings its own way"); }
};

}  // namespace

REGISTER_COMPONENT(Pendulum) {}
REGISTER_COMPONENT(InheritedPendulum) {}
REGISTER_COMPONENT(OwnPendulum) {}
REGISTER_COMPONENT(SceneSwapper) {}
REGISTER_COMPONENT(Adder) {}
REGISTER_COMPONENT(Farewell) {}
REGISTER_COMPONENT(LifeProbe) {}
REGISTER_COMPONENT(FixedNoter) {}
REGISTER_COMPONENT(Switcher) { field("target", &Switcher::target); }
REGISTER_COMPONENT(OrderProbe) {
    field("victim", &OrderProbe::victim);
    op("Timed", &OrderProbe::Timed);
}
REGISTER_COMPONENT(Faulty) {
    field("target", &Faulty::target);
    op("Explode", &Faulty::Explode);
    op("Message", &Faulty::Message);
}

namespace {

class LifecycleTest : public testing::EngineTest {
protected:
    LifecycleTest() { journal.clear(); }
    ~LifecycleTest() override { journal.clear(); }
    LifeProbe& probe(GameObject& o) { return o.addComponent<LifeProbe>(); }
};

TEST_F(LifecycleTest, OneFrameRunsItsStepsInTheDocumentedOrder) {
    engine.scenes().registerBuilder("Next", [](SceneBuilder& b) { b.root("New").addComponent<LifeProbe>(); });
    GameObject& victim = make("Victim");
    probe(victim);
    GameObject& o = make("O");
    o.addComponent<OrderProbe>().victim = victim;
    take();

    step(0.02);  // exactly one fixed step
    EXPECT_EQ(take(), (std::vector<std::string>{"Victim start", "start", "routine first step", "fixed", "Victim update",
                                                "update", "timed call", "late", "gui"}));
    press(Key::Space);
    step(0.02);
    EXPECT_EQ(take(),
              (std::vector<std::string>{"fixed", "Victim update", "update (space down)", "routine after a frame",
                                        "late", "gui", "routine at the end of the frame", "Victim disable",
                                        "Victim removed", "order probe removed", "New awake", "New enable"}));
    EXPECT_EQ(engine.scenes().activeName(), "Next");
}

// Components of one type next to each other, broken up by others: every component gets
// its own type's call in scene order, and one that fails or is off stops only its own.
TEST_F(LifecycleTest, PerFrameCallsGoToEachComponentsOwnTypeInSceneOrder) {
    make("A").addComponent<Pendulum>();
    make("B").addComponent<Pendulum>().fails = true;
    make("C").addComponent<Pendulum>().setEnabled(false);
    make("D").addComponent<Pendulum>();
    make("E").addComponent<InheritedPendulum>();
    make("F").addComponent<OwnPendulum>();
    GameObject& g = make("G");
    g.addComponent<Pendulum>();
    g.addComponent<OwnPendulum>();
    step(0.01);
    EXPECT_EQ(take(), (std::vector<std::string>{"A swings", "B swings", "D swings", "E swings", "F swings its own way",
                                                "G swings", "G swings its own way", "A swings late", "B swings late",
                                                "D swings late", "E swings late", "F swings late", "G swings late",
                                                "G swings late"}));
    EXPECT_EQ(log.count("Error in Pendulum on \"B\" (per frame): pendulum stuck"), 1) << log.dump();
}

TEST_F(LifecycleTest, FixedStepsFollowTheAccumulatedGameTime) {
    struct Case {
        double dt;
        int frames;
        int fixedSteps;
    };
    for (Case c : {Case{0.02, 1, 1}, Case{0.05, 1, 2}, Case{0.05, 2, 5}, Case{0.01, 3, 1}, Case{1.0 / 60, 60, 50}}) {
        Engine fresh;
        StepCounter& counter = fresh.module<StepCounter>();
        for (int i = 0; i < c.frames; ++i) fresh.frame(c.dt);
        EXPECT_EQ(counter.steps, c.fixedSteps) << c.frames << " frames of " << c.dt;
        EXPECT_NEAR(counter.seconds, 0.02 * c.fixedSteps, 1e-12);
    }
}

TEST_F(LifecycleTest, ModulesStepInTheirOrderAfterTheFixedUpdatesAndStopWithTheClock) {
    make("F").addComponent<FixedNoter>();
    engine.module<OrderedModule<200>>();
    engine.module<OrderedModule<100>>();
    EXPECT_EQ(&engine.module<OrderedModule<100>>(), engine.findModule<OrderedModule<100>>());
    take();
    step(0.02);
    EXPECT_EQ(take(), (std::vector<std::string>{"fixedUpdate", "module 100", "module 200"}));
    engine.setTimeScale(0.0);
    step(0.02);
    EXPECT_EQ(take(), std::vector<std::string>{});
}

// A frame runs at most 50 fixed steps (a second of them); the whole steps beyond are
// dropped, so the next frame runs its own steps only. Frame times that are not finite,
// longer than an hour or shorter than a microsecond do not reach the clock as they are.
TEST_F(LifecycleTest, FrameTimesTheClockCannotTakeAreBounded) {
    struct Case {
        double dt;
        double counted;  // what the clock advances by
        int fixedSteps;
        bool error;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {1.0, 1.0, 50, false},   {1e300, 3600.0, 50, true}, {7200.0, 3600.0, 50, true}, {nan, 0.0, 0, true},
        {inf, 0.0, 0, true},     {-inf, 0.0, 0, true},      {-1.0, 0.0, 0, false},      {1e-7, 0.0, 0, false},
        {4e-320, 0.0, 0, false}, {1e-6, 1e-6, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "a frame of " << c.dt << " s");
        Engine fresh;
        StepCounter& counter = fresh.module<StepCounter>();
        fresh.frame(0.25);
        counter.steps = 0;
        log.clear();
        fresh.frame(c.dt);
        EXPECT_EQ(counter.steps, c.fixedSteps);
        EXPECT_EQ(fresh.clock().unscaledDeltaTime, c.counted);
        EXPECT_EQ(fresh.clock().unscaledTime, 0.25 + c.counted);
        EXPECT_EQ(fresh.clock().time, 0.25 + c.counted);
        EXPECT_EQ(log.errors(), c.error ? 1 : 0) << log.dump();
        counter.steps = 0;
        fresh.frame(0.05);  // an ordinary frame: 0.05 s and what is left of a step
        EXPECT_EQ(counter.steps, 3);
    }
}

TEST_F(LifecycleTest, TimeScalesTheClockCannotTakeAreRefusedOrBounded) {
    struct Case {
        double scale;
        double kept;  // the scale after the call, starting from 0.5
        bool error;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {{2.0, 2.0, false}, {-3.0, 0.0, false}, {100.0, 100.0, false}, {1e300, 100.0, true},
                          {nan, 0.5, true},  {inf, 0.5, true},   {-inf, 0.5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "a time scale of " << c.scale);
        engine.setTimeScale(0.5);
        log.clear();
        engine.setTimeScale(c.scale);
        EXPECT_EQ(engine.timeScale(), c.kept);
        EXPECT_EQ(log.errors(), c.error ? 1 : 0) << log.dump();
        double before = engine.clock().time;
        step(1.0);
        EXPECT_TRUE(std::isfinite(engine.clock().time));
        EXPECT_EQ(engine.clock().time - before, c.kept);
    }
}

// Each case makes one probe "P" somehow, turns it on, and runs a frame.
TEST_F(LifecycleTest, WhenCreatedAndFirstRunComeAtTheRightMoment) {
    using Strings = std::vector<std::string>;
    struct Case {
        const char* name;
        std::function<void()> make;  // journal after it: `made`
        Strings made;
        std::function<void()> turnOn;  // journal after it: `turnedOn`
        Strings turnedOn;
    };
    auto find = [this]() -> GameObject& { return *engine.findByPath("P"); };
    std::vector<Case> cases = {
        {"active object loaded with the scene",
         [this] { loadScene("S", [](SceneBuilder& b) { b.root("P").addComponent<LifeProbe>(); }); },
         {"P awake", "P enable"},
         [] {},
         {}},
        {"object loaded inactive: created at its first activation",
         [this] {
             loadScene("S", [](SceneBuilder& b) {
                 GameObject& p = b.root("P");
                 p.addComponent<LifeProbe>();
                 p.setActive(false);
             });
             step();
         },
         {},
         [&] { find().setActive(true); },
         {"P awake", "P enable"}},
        {"child of an inactive parent: created when the parent turns on",
         [this] {
             GameObject& parent = make("Parent");
             parent.setActive(false);
             probe(make("P", &parent));
         },
         {},
         [this] { engine.findByPath("Parent")->setActive(true); },
         {"P awake", "P enable"}},
        {"component added at run time to an active object",
         [this] { probe(make("P")); },
         {"P awake", "P enable"},
         [] {},
         {}},
        {"component added to an inactive object",
         [this] {
             GameObject& p = make("P");
             p.setActive(false);
             probe(p);
         },
         {},
         [&] { find().setActive(true); },
         {"P awake", "P enable"}},
        {"disabled component: created, but enabled only when switched on",
         [this] {
             GameObject& p = make("P");
             p.setActive(false);
             probe(p).setEnabled(false);
             p.setActive(true);
         },
         {"P awake"},
         [&] { find().getComponent<LifeProbe>()->setEnabled(true); },
         {"P enable"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine.clearScene();
        journal.clear();
        c.make();
        EXPECT_EQ(take(), c.made);
        c.turnOn();
        EXPECT_EQ(take(), c.turnedOn);
        step();
        EXPECT_EQ(take(), (Strings{"P start", "P update"}));
        step();
        EXPECT_EQ(take(), (Strings{"P update"}));
    }
}

TEST_F(LifecycleTest, ComponentTurnedOnDuringAFrameFirstRunsInTheNextOne) {
    GameObject& a = make("A");
    GameObject& later = make("Later");
    later.setActive(false);
    probe(later);
    a.addComponent<Switcher>().target = later;
    step();
    EXPECT_EQ(take(), (std::vector<std::string>{"switching", "Later awake", "Later enable"}));
    step();
    EXPECT_EQ(take(), (std::vector<std::string>{"Later start", "Later update"}));
}

TEST_F(LifecycleTest, ComponentAddedFromWhenCreatedIsSetUpInsideTheCall) {
    make("P").addComponent<Adder>();
    EXPECT_EQ(take(), (std::vector<std::string>{"adder awake begins", "P awake", "P enable", "adder awake ends",
                                                "adder enable"}));
}

TEST_F(LifecycleTest, SetActiveTakesEffectAtOnceForTheWholeSubtree) {
    GameObject& p = make("P");
    GameObject& c = make("C", &p);
    GameObject& g = make("G", &c);
    GameObject& off = make("Off", &p);
    for (GameObject* o : {&p, &c, &g, &off}) probe(*o);
    off.setActive(false);
    step();
    take();

    p.setActive(false);
    EXPECT_EQ(take(), (std::vector<std::string>{"P disable", "C disable", "G disable"}));
    EXPECT_FALSE(g.activeInHierarchy());
    EXPECT_TRUE(g.activeSelf());
    step();
    EXPECT_EQ(take(), std::vector<std::string>{});  // no per-frame calls while inactive

    p.setActive(true);  // no second "when created" or "first run"; Off keeps its own flag
    EXPECT_EQ(take(), (std::vector<std::string>{"P enable", "C enable", "G enable"}));
    EXPECT_FALSE(off.activeInHierarchy());
    step();
    EXPECT_EQ(take(), (std::vector<std::string>{"P update", "C update", "G update"}));
}

TEST_F(LifecycleTest, RemovalTakesEffectAtTheEndOfTheFrame) {
    GameObject& p = make("P");
    GameObject& b = make("B", &p);
    GameObject& bc = make("BC", &b);
    b.setTag("Marked");
    probe(b);
    probe(bc);
    step();
    take();

    Ref<GameObject> handle = b;
    engine.destroy(b);
    EXPECT_TRUE(b.removalPending());
    EXPECT_EQ(p.transform().childCount(), 1);
    EXPECT_EQ(engine.findWithTag("Marked"), &b);
    EXPECT_EQ(engine.findByPath("P/B/BC"), &bc);
    EXPECT_TRUE(handle);

    step();  // still updated in this frame, removed at its end with the notifications
    EXPECT_EQ(take(), (std::vector<std::string>{"B update", "BC update", "B disable", "B removed", "BC disable",
                                                "BC removed"}));
    EXPECT_FALSE(handle);
    EXPECT_EQ(p.transform().childCount(), 0);
    EXPECT_EQ(engine.findWithTag("Marked"), nullptr);
    EXPECT_EQ(engine.findByPath("P/B"), nullptr);
    EXPECT_EQ(engine.objectCount(), 1u);
}

TEST_F(LifecycleTest, ManyRootsRemovedInOneFrameLeaveNoTrace) {
    std::vector<Ref<GameObject>> made;
    for (int i = 0; i < 50; ++i) made.push_back(make("R" + std::to_string(i)));
    GameObject& keep = make("Keep");
    for (int i = 0; i < 50; i += 2) engine.destroy(*made[static_cast<size_t>(i)]);
    step();
    EXPECT_EQ(engine.roots().size(), 26u);
    EXPECT_EQ(made[1]->transform().siblingIndex(), 0);
    EXPECT_EQ(keep.transform().siblingIndex(), 25);
}

TEST_F(LifecycleTest, SceneReplacedAtOnceFromInsideAFrame) {
    engine.scenes().registerBuilder("Elsewhere", [](SceneBuilder& b) { b.root("E").addComponent<LifeProbe>(); });
    make("Swapper").addComponent<SceneSwapper>();
    for (int i = 0; i < 20; ++i) probe(make("After" + std::to_string(i)));
    step();
    take();
    step();  // the components after the swapper were freed while the frame ran
    EXPECT_EQ(engine.scenes().activeName(), "Elsewhere");
    EXPECT_EQ(take(), (std::vector<std::string>{"E start", "E update"}));
}

TEST_F(LifecycleTest, HandlesReadEmptyOnceTheirTargetIsRemoved) {
    GameObject& o = make("O");
    LifeProbe& c = probe(o);
    Ref<GameObject> object = o;
    Ref<Transform> transform = o.transform();
    Ref<LifeProbe> component = c;
    Ref<Component> base = Ref<LifeProbe>(c);
    engine.destroy(o);
    step();

    EXPECT_FALSE(object);
    EXPECT_FALSE(transform);
    EXPECT_FALSE(component);
    EXPECT_FALSE(base);
    EXPECT_EQ(object.get(), nullptr);
    EXPECT_THROW(object->name(), MissingReference);
    // A new object in the freed slot is not the old one.
    GameObject& reused = make("Reused");
    probe(reused);
    EXPECT_EQ(reused.id().index, object.id().index);
    EXPECT_FALSE(object);
    EXPECT_FALSE(component);
}

// The scene goes first, with its notifications and every service still there; then the
// store is saved with what those hooks wrote. The trace's listeners may be gone by then.
TEST_F(LifecycleTest, StoppingTheEngineRemovesTheSceneThenSaves) {
    std::filesystem::path folder = dataDir / "stopping";
    std::vector<std::string> tracedWhileStopping;
    bool stopping = false;
    {
        Engine stopped;
        stopped.settings().open(folder);
        stopped.scenes().registerBuilder("Kept", [](SceneBuilder& b) { b.root("F").addComponent<Farewell>(); });
        ASSERT_TRUE(stopped.scenes().loadNow("Kept"));
        stopped.frame(1.0 / 60);
        stopped.onTrace().connect([&](uint64_t, double, const std::string& event) {
            if (stopping) tracedWhileStopping.push_back(event);
        });
        stopping = true;
    }
    EXPECT_TRUE(log.contains("farewell"));
    Settings reopened;
    reopened.open(folder);
    EXPECT_EQ(reopened.getString("disabled in"), "Kept");
    EXPECT_EQ(reopened.getString("removed from"), "Kept");

    // A last save that fails is logged, but not into the trace.
    std::filesystem::path lost = dataDir / "lost";
    {
        Engine stopped;
        stopped.settings().open(lost);
        stopped.settings().setInt("unsaved", 1);
        stopped.onTrace().connect([&](uint64_t, double, const std::string& event) {
            if (stopping) tracedWhileStopping.push_back(event);
        });
        std::filesystem::remove_all(lost);
        std::ofstream(lost) << "a file where the folder was";
        log.clear();
    }
    EXPECT_GE(log.errors(), 1) << log.dump();
    EXPECT_EQ(tracedWhileStopping, std::vector<std::string>{});
}

// Each case fails in one kind of callback. The steps before the failure stay done, the
// rest of that handler is skipped, and the frame goes on with the next callback.
TEST_F(LifecycleTest, MissingReferenceStopsOnlyItsHandler) {
    struct Case {
        const char* mode;
        const char* hook;  // as the error line names it
        std::function<void(Faulty&)> trigger;
    };
    std::vector<Case> cases = {
        {"awake", "when created", [](Faulty&) {}},
        {"start", "first run", [](Faulty&) {}},
        {"update", "per frame", [](Faulty&) {}},
        {"timed", "Explode", [](Faulty& f) { f.invoke("Explode", 0.0); }},
        {"message", "Message", [](Faulty& f) { Engine::current().sendMessage(f.gameObject(), "Message"); }},
        {"routine", "routine", [](Faulty& f) { f.startRoutine(f.slowly()); }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.mode);
        Engine fresh;
        log.clear();
        GameObject& f = fresh.createObject("F");
        f.setActive(false);
        Faulty& faulty = f.addComponent<Faulty>();
        faulty.mode = c.mode;
        f.setActive(true);
        probe(fresh.createObject("Next"));
        journal.clear();
        c.trigger(faulty);
        fresh.frame(1.0 / 60);
        EXPECT_GE(faulty.before, 1);
        EXPECT_EQ(faulty.after, 0);
        EXPECT_EQ(log.count(std::string("Missing reference in Faulty on \"F\" (") + c.hook +
                            "): field target (GameObject) is empty"),
                  1)
            << log.dump();
        EXPECT_EQ(journal.back(), "Next update");  // the frame went on
        fresh.frame(1.0 / 60);
    }
}

}  // namespace
}  // namespace truant
