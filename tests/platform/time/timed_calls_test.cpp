// Timed calls of operations by name, in game time.
#include "platform/core/registration.h"
#include "support/harness.h"

namespace truant {
namespace {

// Shared by all callers, so it records the order of calls across objects; the fixture empties it
// before each test.
std::vector<std::string> calls;

// Its operations leave a trace in `calls` as object name and operation, such as "X.A", so a test
// can tell who ran and when.
struct Caller : Component {
    Ref<Caller> other;
    void A() { calls.push_back(gameObject().name() + ".A"); }
    void B() { calls.push_back(gameObject().name() + ".B"); }
    void C() { calls.push_back(gameObject().name() + ".C"); }
    // Logs first, so the journal shows that this call ran even though the one it cancels does not.
    void CancelOther() {
        calls.push_back("cancel");
        other->cancelInvoke();
    }
    void Again() {
        calls.push_back("again");
        invoke("Again", 0.0);  // waits for a later frame
    }
    // Exists to be refused: a timed call has no argument to pass on.
    void WithArg(int) {}
};

}  // namespace

// Timed calls find their operation by these names, so a method left out here could not be
// scheduled.
REGISTER_COMPONENT(Caller) {
    op("A", &Caller::A);
    op("B", &Caller::B);
    op("C", &Caller::C);
    op("CancelOther", &Caller::CancelOther);
    op("Again", &Caller::Again);
    op("WithArg", &Caller::WithArg);
}

namespace {

class TimedCallsTest : public testing::EngineTest {
protected:
    TimedCallsTest() { calls.clear(); }
    Caller& caller(const std::string& name = "X") { return make(name).addComponent<Caller>(); }
};

// One step of 1.0 s covers all the delays, so the order comes from the due times alone: 0.3, 0.5,
// 0.9 gives B, A, C.
TEST_F(TimedCallsTest, CallsDueInOneFrameRunInTheOrderTheyFallDue) {
    struct Schedule {
        const char* op;
        double delay;
    };
    struct Case {
        std::vector<Schedule> schedules;
        std::vector<std::string> order;
    };
    const std::vector<Case> cases = {
        {{{"A", 0.5}, {"B", 0.3}, {"C", 0.9}}, {"X.B", "X.A", "X.C"}},
        {{{"A", 0.5}, {"B", 0.5}}, {"X.A", "X.B"}},  // ties: the order they were scheduled
        {{{"B", 0.5}, {"A", 0.5}}, {"X.B", "X.A"}},
        {{{"A", 0.0}, {"A", 0.2}}, {"X.A", "X.A"}},  // the same name twice is two calls
    };
    for (const Case& c : cases) {
        // Removes the caller of the case before, along with anything it still had pending.
        engine.clearScene();
        calls.clear();
        Caller& x = caller();
        for (auto& s : c.schedules) x.invoke(s.op, s.delay);
        step(1.0);
        EXPECT_EQ(calls, c.order);
    }
}

// The 20 s of frames at scales 0 and 0.00001 add only about 0.0001 s of game time. Three frames of
// 0.25 s then reach about 0.75, and the fourth passes 1.0.
TEST_F(TimedCallsTest, DelaysAreGameTime) {
    Caller& x = caller();
    x.invoke("A", 1.0);
    engine.setTimeScale(0.0);
    runFor(10.0, 0.25);
    engine.setTimeScale(0.00001);
    runFor(10.0, 0.25);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(x.isInvoking("A"));
    engine.setTimeScale(1.0);
    steps(3, 0.25);
    EXPECT_TRUE(calls.empty());
    step(0.25);
    EXPECT_EQ(calls, std::vector<std::string>{"X.A"});
    EXPECT_FALSE(x.isInvoking("A"));
}

// Due times are 0.5, 1.5 and 2.5 s, which frames of 0.25 s reach in frames 2, 6 and 10.
TEST_F(TimedCallsTest, RepeatingCallRunsAfterTheFirstDelayThenEveryPeriod) {
    Caller& x = caller();
    x.invokeRepeating("A", 0.5, 1.0);
    std::vector<uint64_t> frames;
    for (int i = 0; i < 12; ++i) {
        step(0.25);
        if (!calls.empty()) frames.push_back(engine.frameCount());
        calls.clear();
    }
    EXPECT_EQ(frames, (std::vector<uint64_t>{2, 6, 10}));
    EXPECT_TRUE(x.isInvoking("A"));
}

// Ten periods of 0.1 s fit in each 1 s frame, yet the missed ones are not made up: three frames
// give three calls.
TEST_F(TimedCallsTest, RepeatingCallRunsAtMostOncePerFrame) {
    Caller& x = caller();
    x.invokeRepeating("A", 0.0, 0.1);
    steps(3, 1.0);
    EXPECT_EQ(calls.size(), 3u);
}

// If a zero delay could fall due in the same frame, Again would keep rescheduling itself and the
// first step would not end.
TEST_F(TimedCallsTest, CallScheduledByATimedCallWaitsForALaterFrame) {
    Caller& x = caller();
    x.invoke("Again", 0.0);
    steps(3);
    EXPECT_EQ(calls.size(), 3u);
}

// Unlike routines, which deactivation stops, timed calls outlive it.
TEST_F(TimedCallsTest, CallsKeepRunningWhileTheirObjectIsInactive) {
    Caller& x = caller();
    x.invokeRepeating("A", 0.0, 0.1);
    x.gameObject().setActive(false);
    steps(2, 0.1);
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(TimedCallsTest, CallsEndWhenTheirObjectIsRemoved) {
    GameObject& parent = make("P");
    Caller& x = make("X", &parent).addComponent<Caller>();
    x.invoke("A", 0.5);
    x.invokeRepeating("B", 0.5, 0.5);
    // Destroying the parent must also end the calls of its child X.
    engine.destroy(parent);
    // Finishes the frame of the removal at 0.1 s, before either call is due at 0.5 s.
    step(0.1);
    steps(5, 0.5);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(engine.timedCalls().count(), 0u);
}

TEST_F(TimedCallsTest, CancelAllOrByNameAndAskWhetherPending) {
    Caller& x = caller();
    x.invoke("A", 0.5);
    x.invoke("B", 0.5);
    x.invokeRepeating("C", 0.5, 0.5);
    EXPECT_TRUE(x.isInvoking("A"));
    EXPECT_FALSE(x.isInvoking("Again"));
    x.cancelInvoke("A");
    EXPECT_FALSE(x.isInvoking("A"));
    EXPECT_TRUE(x.isInvoking("B"));
    // All three were due at 0.5 s; A is gone, and C stays pending because it repeats.
    step(0.5);
    EXPECT_EQ(calls, (std::vector<std::string>{"X.B", "X.C"}));
    x.cancelInvoke();
    EXPECT_FALSE(x.isInvoking("C"));
    steps(3, 0.5);
    EXPECT_EQ(calls.size(), 2u);
}

// Both calls are due within the one step, at 0.1 and 0.2 s, so the second must be checked again
// just before it runs.
TEST_F(TimedCallsTest, CallCancelledByAnEarlierCallInTheSameFrameDoesNotRun) {
    Caller& x = caller();
    Caller& y = caller("Y");
    x.other = y;
    x.invoke("CancelOther", 0.1);
    y.invoke("A", 0.2);
    step(1.0);
    EXPECT_EQ(calls, std::vector<std::string>{"cancel"});
}

// Both mistakes are reported when the call is scheduled, not when it would fall due, so no step is
// needed.
TEST_F(TimedCallsTest, UnknownOperationLogsAnErrorAndSchedulesNothing) {
    Caller& x = caller();
    x.invoke("Bee", 0.1);
    x.invoke("WithArg", 0.1);
    EXPECT_EQ(log.count("Caller has no operation \"Bee\" to call by name (did you mean \"B\"?)"), 1) << log.dump();
    EXPECT_EQ(log.count("Caller.WithArg takes an argument and cannot be called by name after a delay"), 1);
    EXPECT_FALSE(x.isInvoking("Bee"));
    EXPECT_EQ(engine.timedCalls().count(), 0u);
}

}  // namespace
}  // namespace truant
