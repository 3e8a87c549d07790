// Routines: when each kind of wait resumes, stopping, nesting, and that every routine
// frame is freed (the sanitizer build checks for leaks too).
#include "platform/core/registration.h"
#include "support/harness.h"

namespace truant {
namespace {

int framesDestroyed = 0;  // counts routine-local objects whose destructor ran
struct FrameTracker {
    ~FrameTracker() { ++framesDestroyed; }
};

std::vector<std::string> journal;
int touches = 0;

enum class WaitFor { Seconds, NextFrame, EndOfFrame };

// Starts one routine in its first run and records the frame the wait ended in.
struct Waiter : Component {
    WaitFor kind = WaitFor::Seconds;
    double seconds = 0.0;
    uint64_t startedIn = 0, resumedIn = 0;
    void start() override { startRoutine(wait()); }
    Routine wait() {
        startedIn = engine().frameCount();
        if (kind == WaitFor::Seconds) co_await waitSeconds(seconds);
        if (kind == WaitFor::NextFrame) co_await waitNextFrame();
        if (kind == WaitFor::EndOfFrame) co_await waitEndOfFrame();
        resumedIn = engine().frameCount();
    }
};

struct Ticker : Component {
    int ticks = 0;
    bool afterDeactivating = false;
    Ref<GameObject> missing;
    Routine tick() {
        FrameTracker tracker;
        for (;;) {
            ++ticks;
            co_await waitNextFrame();
        }
    }
    Routine deactivateSelf() {
        FrameTracker tracker;
        co_await waitNextFrame();
        gameObject().setActive(false);
        afterDeactivating = true;  // the running step finishes
        co_await waitNextFrame();
        ++ticks;
    }
    Routine child(std::string name, int frames) {
        FrameTracker tracker;
        journal.push_back(name + " begins");
        for (int i = 0; i < frames; ++i) co_await waitNextFrame();
        journal.push_back(name + " ends");
    }
    Routine parent() {
        FrameTracker tracker;
        journal.push_back("parent begins");
        co_await child("child", 2);
        journal.push_back("parent after child");
        co_await child("instant", 0);
        journal.push_back("parent ends");
    }
    // Counts every frame, on itself and in `touches`.
    Routine touchEveryFrame() {
        FrameTracker tracker;
        for (;;) {
            co_await waitNextFrame();
            ++ticks;
            ++touches;
        }
    }
    Routine awaitTouching(Ticker& other) {
        journal.push_back("caller begins");
        co_await other.touchEveryFrame();
        journal.push_back("caller goes on");
    }
    Routine instant() {
        ++ticks;
        co_return;
    }
    Routine awaitInstants(int n) {
        for (int i = 0; i < n; ++i) co_await instant();
        journal.push_back("all awaited");
    }
    Routine nest(int depth) {
        if (depth > 0) co_await nest(depth - 1);
        ++ticks;
    }
    Routine failing() {
        FrameTracker tracker;
        co_await waitNextFrame();
        missing->setActive(false);
        ++ticks;
    }
};

}  // namespace

REGISTER_COMPONENT(Waiter) {}
REGISTER_COMPONENT(Ticker) {}

namespace {

class RoutineTest : public testing::EngineTest {
protected:
    RoutineTest() {
        framesDestroyed = 0;
        touches = 0;
        journal.clear();
    }
    Ticker& ticker(const std::string& name = "T") { return make(name).addComponent<Ticker>(); }
};

TEST_F(RoutineTest, WaitsEndInTheFirstFrameTheirTimeHasPassed) {
    constexpr uint64_t never = 0;
    struct Case {
        WaitFor kind;
        double seconds, dt, timeScale;
        uint64_t resumedIn;  // the routine starts in frame 1
    };
    const Case cases[] = {
        {WaitFor::Seconds, 0.0, 1.0 / 60, 1.0, 2},      // 0 s: the next frame
        {WaitFor::Seconds, 1.0, 0.25, 1.0, 5},          // began at 0.25, ends at 1.25
        {WaitFor::Seconds, 1.0, 1.0 / 60, 1.0, 61},     // 60 summed frames of 1/60 s are a second
        {WaitFor::Seconds, 0.3, 0.25, 1.0, 3},          // 0.25 elapsed is not enough; 0.5 is
        {WaitFor::Seconds, 1.0, 0.25, 2.0, 3},          // game time runs twice as fast
        {WaitFor::Seconds, 0.5, 0.25, 0.0, never},      // paused: game time stands still
        {WaitFor::Seconds, 0.5, 0.25, 0.00001, never},  // after a failure: all but still
        {WaitFor::Seconds, 0.0, 0.25, 0.0, 2},          // a 0 s wait ends even when paused
        {WaitFor::NextFrame, 0.0, 0.25, 0.0, 2},       {WaitFor::EndOfFrame, 0.0, 0.25, 1.0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "wait kind " << static_cast<int>(c.kind) << " for " << c.seconds
                                          << " s, frames of " << c.dt << " s, time scale " << c.timeScale);
        Engine fresh;
        fresh.setTimeScale(c.timeScale);
        Waiter& w = fresh.createObject("W").addComponent<Waiter>();
        w.kind = c.kind;
        w.seconds = c.seconds;
        for (int i = 0; i < 2000 && w.resumedIn == 0; ++i) fresh.frame(c.dt);
        EXPECT_EQ(w.startedIn, 1u);
        EXPECT_EQ(w.resumedIn, c.resumedIn);
    }
}

TEST_F(RoutineTest, FirstStepRunsAtOnceUpToItsFirstWait) {
    Ticker& t = ticker();
    t.startRoutine(t.tick());
    EXPECT_EQ(t.ticks, 1);
    steps(3);
    EXPECT_EQ(t.ticks, 4);
}

TEST_F(RoutineTest, DeactivationStopsRoutinesForGoodAndTheRunningStepFinishes) {
    Ticker& t = ticker();
    t.startRoutine(t.tick());
    t.gameObject().setActive(false);
    t.gameObject().setActive(true);
    steps(3);
    EXPECT_EQ(t.ticks, 1);
    EXPECT_EQ(framesDestroyed, 1);

    t.startRoutine(t.deactivateSelf());
    steps(3);
    EXPECT_TRUE(t.afterDeactivating);
    EXPECT_EQ(t.ticks, 1);
    EXPECT_EQ(framesDestroyed, 2);
    EXPECT_EQ(engine.routines().count(), 0u);
}

TEST_F(RoutineTest, RemovalStopsRoutinesAtTheEndOfTheFrame) {
    Ticker& t = ticker();
    t.startRoutine(t.tick());
    engine.destroy(t.gameObject());
    step();  // the object lives until the end of this frame
    steps(3);
    EXPECT_EQ(framesDestroyed, 1);
    EXPECT_EQ(engine.routines().count(), 0u);
}

TEST_F(RoutineTest, InactiveObjectStartsNoRoutine) {
    Ticker& t = ticker();
    t.gameObject().setActive(false);
    RoutineHandle h = t.startRoutine(t.tick());
    EXPECT_FALSE(h);
    EXPECT_EQ(t.ticks, 0);  // not even its first step; its frame is freed unrun
    EXPECT_EQ(engine.routines().count(), 0u);
    EXPECT_EQ(log.count("routine of Ticker on \"T\" not started: the object is inactive"), 1) << log.dump();
}

TEST_F(RoutineTest, DisablingTheComponentDoesNotStopItsRoutines) {
    Ticker& t = ticker();
    t.startRoutine(t.tick());
    t.setEnabled(false);
    steps(2);
    EXPECT_EQ(t.ticks, 3);
}

TEST_F(RoutineTest, AwaitedRoutineRunsToItsEndBeforeTheCallerGoesOn) {
    Ticker& t = ticker();
    t.startRoutine(t.parent());
    EXPECT_EQ(journal, (std::vector<std::string>{"parent begins", "child begins"}));
    step();
    EXPECT_EQ(journal.size(), 2u);
    step();  // the child ends, and the parent goes on in the same frame
    EXPECT_EQ(journal, (std::vector<std::string>{"parent begins", "child begins", "child ends", "parent after child",
                                                 "instant begins", "instant ends", "parent ends"}));
    EXPECT_EQ(framesDestroyed, 3);
    EXPECT_EQ(engine.routines().count(), 0u);
}

TEST_F(RoutineTest, StoppingTheCallerStopsTheRoutineItAwaits) {
    Ticker& t = ticker();
    RoutineHandle h = t.startRoutine(t.parent());
    t.stopRoutine(h);
    EXPECT_FALSE(h);
    steps(3);
    EXPECT_EQ(journal, (std::vector<std::string>{"parent begins", "child begins"}));
    EXPECT_EQ(framesDestroyed, 2);
    EXPECT_EQ(engine.routines().count(), 0u);
}

TEST_F(RoutineTest, StopByHandleStopsOnlyThatRoutine) {
    Ticker& t = ticker();
    Ticker& other = ticker("Other");
    RoutineHandle first = t.startRoutine(t.tick());
    t.startRoutine(t.tick());
    other.startRoutine(other.tick());
    t.stopRoutine(first);
    steps(2);
    EXPECT_EQ(t.ticks, 2 + 2);
    EXPECT_EQ(other.ticks, 3);
    t.stopAllRoutines();
    steps(2);
    EXPECT_EQ(t.ticks, 4);
    EXPECT_EQ(other.ticks, 5);
    EXPECT_EQ(framesDestroyed, 2);
    t.stopRoutine(first);  // stopping a stopped routine is harmless
}

TEST_F(RoutineTest, MissingReferenceEndsOnlyThatRoutine) {
    Ticker& t = ticker();
    t.startRoutine(t.failing());
    t.startRoutine(t.tick());
    steps(2);
    EXPECT_EQ(log.count("Missing reference in Ticker on \"T\" (routine): a GameObject reference is empty"), 1)
        << log.dump();
    EXPECT_EQ(t.ticks, 3);  // only the ticking routine counted
    EXPECT_EQ(framesDestroyed, 1);
}

// A routine of H's, started or awaited by S, ends when H is removed or deactivated; S
// goes on. (Under the sanitizer build a resumed one would touch freed memory.)
TEST_F(RoutineTest, RoutineOfAnotherComponentEndsWithThatComponent) {
    struct Case {
        const char* name;
        bool awaited;  // by a routine of S's, else started by S
        bool remove;   // else deactivate
        int touches;   // H still lives through the frame it is removed in
    };
    const Case cases[] = {
        {"started, then removed", false, true, 1},
        {"awaited, then removed", true, true, 1},
        {"started, then deactivated", false, false, 0},
        {"awaited, then deactivated", true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine fresh;
        touches = framesDestroyed = 0;
        journal.clear();
        Ticker& s = fresh.createObject("S").addComponent<Ticker>();
        Ticker& h = fresh.createObject("H").addComponent<Ticker>();
        s.startRoutine(c.awaited ? s.awaitTouching(h) : h.touchEveryFrame());
        if (c.remove)
            fresh.destroy(h.gameObject());
        else
            h.gameObject().setActive(false);
        for (int i = 0; i < 4; ++i) fresh.frame(1.0 / 60);
        EXPECT_EQ(touches, c.touches);
        EXPECT_EQ(framesDestroyed, 1);
        EXPECT_EQ(fresh.routines().count(), 0u);
        if (c.awaited) {
            EXPECT_EQ(journal, (std::vector<std::string>{"caller begins", "caller goes on"}));
        }
    }

    // Nor does one start on an inactive object, whoever starts it.
    journal.clear();
    Ticker& s = ticker("S");
    Ticker& h = ticker("H");
    h.gameObject().setActive(false);
    EXPECT_FALSE(s.startRoutine(h.touchEveryFrame()));
    s.startRoutine(s.awaitTouching(h));
    EXPECT_EQ(log.count("routine of Ticker on \"H\" not started: the object is inactive"), 2) << log.dump();
    EXPECT_EQ(journal, (std::vector<std::string>{"caller begins", "caller goes on"}));
    steps(2);
    EXPECT_EQ(touches, 0);
    EXPECT_EQ(engine.routines().count(), 0u);
}

// Awaited routines that end at once resume their caller in a loop, not a call deeper each.
TEST_F(RoutineTest, ManyAwaitedRoutinesEndingAtOnceKeepTheStackFlat) {
    constexpr int kMany = 100000;
    Ticker& t = ticker();
    t.startRoutine(t.awaitInstants(kMany));
    EXPECT_EQ(t.ticks, kMany);
    EXPECT_EQ(journal, std::vector<std::string>{"all awaited"});

    t.ticks = 0;
    t.startRoutine(t.nest(kMany));
    EXPECT_EQ(t.ticks, kMany + 1);
    EXPECT_EQ(engine.routines().count(), 0u);
}

TEST_F(RoutineTest, SuspendedRoutinesAreFreedWithTheEngine) {
    {
        Engine fresh;
        Ticker& t = fresh.createObject("T").addComponent<Ticker>();
        t.startRoutine(t.tick());
        t.startRoutine(t.parent());
        fresh.frame(0.1);
    }
    EXPECT_EQ(framesDestroyed, 3);
}

}  // namespace
}  // namespace truant
