// Signals: listeners in the order connected, one-listener disconnects, listeners that
// belong to components, scoped connections, changes from inside a raise, and the bound on
// a signal raised again by its own listeners.
#include <memory>

#include "platform/core/registration.h"
#include "support/harness.h"

namespace truant {
namespace {

// Connects listeners to signals, raises them and compares what was heard, in order, with what the
// connections should allow. Listeners are plain functions or methods of the component Hearer, and
// both append to this shared list, which the fixture empties before each test. Connections are
// then cut by hand, by scope, by removing the owner or from inside a raise, and the next raise
// shows who is left. Failures are checked through the log, where a line names the owner, if there
// is one, and the signal.
std::vector<std::string> heard;

struct Hearer : Component {
    Signal<int> onNumber{"number heard"};
    // The text in braces is what log lines show in parentheses, so the depth test expects "(raised
    // again)".
    Signal<> again{"raised again"};

    void hear(int n) { heard.push_back(gameObject().name() + " " + std::to_string(n)); }
    // Takes the number only to fit a Signal<int>. The exception type decides the wording of the
    // log line: this one gives "Missing reference in", a plain runtime_error gives "Error in".
    void fail(int) { throw MissingReference("field lamp (GameObject) is empty"); }
    // Records before raising, so the entry is there even when the raise inside is refused.
    void raiseAgain() {
        heard.push_back(gameObject().name() + " again");
        again.raise();
    }
};

}  // namespace

// Registered without fields or operations: the listeners here are connected by method pointer, not
// looked up by name.
REGISTER_COMPONENT(Hearer) {}

namespace {

class SignalTest : public testing::EngineTest {
protected:
    SignalTest() { heard.clear(); }
    Hearer& hearer(const std::string& name) { return make(name).addComponent<Hearer>(); }
    // The returned function holds its own copy of the name, so it stays valid after the string
    // passed in is gone.
    static std::function<void(int)> say(std::string who) {
        return [who](int n) { heard.push_back(who + " " + std::to_string(n)); };
    }
};

TEST_F(SignalTest, ListenersRunInTheOrderConnectedAndOneCanBeDisconnected) {
    Hearer& a = hearer("A");
    Signal<int> s;
    s.connect(say("first"));
    Connection second = s.connect(&a, &Hearer::hear);
    s.connect(say("third"));
    s.connect(&a, &Hearer::hear);  // connected twice: heard twice
    s.raise(1);
    EXPECT_EQ(heard, (std::vector<std::string>{"first 1", "A 1", "third 1", "A 1"}));

    heard.clear();
    // Copies stand for the same connection: cutting it through one makes the other report it as
    // cut too.
    Connection copy = second;
    EXPECT_TRUE(copy.connected());
    copy.disconnect();
    EXPECT_FALSE(second.connected());
    second.disconnect();  // already gone: nothing happens
    s.raise(2);
    EXPECT_EQ(heard, (std::vector<std::string>{"first 2", "third 2", "A 2"}));
    // Four were connected and one was cut. The second connection of A's method counts on its own
    // and is still there.
    EXPECT_EQ(s.listenerCount(), 3u);

    s.disconnectAll();
    s.raise(3);
    // Still the three entries of the raise with 2, as the list was not cleared; the raise with 3
    // added none.
    EXPECT_EQ(heard.size(), 3u);
    EXPECT_EQ(s.listenerCount(), 0u);
}

TEST_F(SignalTest, ListenerOfARemovedComponentIsNeverCalledAndIsDropped) {
    Hearer& gone = hearer("Gone");
    Hearer& stays = hearer("Stays");
    Signal<int> s;
    Connection byMethod = s.connect(&gone, &Hearer::hear);
    s.connect(gone.id(), say("owned by Gone"));
    s.connect(&stays, &Hearer::hear);
    engine.destroy(gone.gameObject());
    s.raise(1);  // removal waits for the end of the frame
    EXPECT_EQ(heard, (std::vector<std::string>{"Gone 1", "owned by Gone 1", "Stays 1"}));

    step();
    heard.clear();
    // The connection reports the owner's removal by itself, before any further raise.
    EXPECT_FALSE(byMethod.connected());
    EXPECT_EQ(s.listenerCount(), 1u);
    s.raise(2);
    EXPECT_EQ(heard, std::vector<std::string>{"Stays 2"});
    EXPECT_EQ(log.errors(), 0) << log.dump();
}

TEST_F(SignalTest, FailingListenerGetsItsErrorLineAndTheOthersRun) {
    Hearer& a = hearer("A");
    Signal<int> s{"number heard"};
    s.connect(&a, &Hearer::fail);
    s.connect([](int) { throw std::runtime_error("no luck"); });
    s.connect(&a, &Hearer::hear);
    // Each failure is caught at its own listener, so the third one still hears 7 although the two
    // before it threw.
    s.raise(7);
    EXPECT_EQ(heard, std::vector<std::string>{"A 7"});
    EXPECT_EQ(log.count("Missing reference in Hearer on \"A\" (number heard): field lamp (GameObject) is empty"), 1)
        << log.dump();
    EXPECT_EQ(log.count("Error in a listener with no owner (number heard): no luck"), 1) << log.dump();
}

TEST_F(SignalTest, ScopedConnectionDisconnectsWhenItGoes) {
    Signal<int> s;
    {
        ScopedConnection outer = s.connect(say("outer"));
        ScopedConnection moved;
        {
            ScopedConnection inner = s.connect(say("inner"));
            // The move leaves `inner` holding nothing, so its end one line below disconnects
            // nobody and "inner" is still heard on both raises.
            moved = std::move(inner);  // lives on in `moved`
        }
        s.raise(1);
        ScopedConnection replaced = s.connect(say("replaced"));
        replaced = s.connect(say("replacement"));  // the one it held is disconnected
        s.raise(2);
    }
    // All the scoped connections ended with the block, so this raise adds nothing to the list.
    s.raise(3);
    EXPECT_EQ(heard, (std::vector<std::string>{"outer 1", "inner 1", "outer 2", "inner 2", "replacement 2"}));
    EXPECT_EQ(s.listenerCount(), 0u);

    // Outliving the signal is harmless.
    ScopedConnection late;
    {
        Signal<int> shortLived;
        // The signal ends before the connection to it. Asking `late` afterwards, and destroying
        // it, must not reach into the signal that is gone.
        late = shortLived.connect(say("late"));
    }
    EXPECT_FALSE(late.connected());
}

TEST_F(SignalTest, ChangesFromInsideARaise) {
    struct Case {
        const char* name;
        std::function<void(Signal<int>& s, std::unique_ptr<Signal<int>>& owner)> wire;
        std::vector<std::string> heard;
    };
    // Each row lists what is heard over two raises, with 1 and then 2. "later" is missing from the
    // first row altogether, as it was cut before its turn in the first raise.
    const std::vector<Case> cases = {
        {"a listener disconnects a later one: it is not called",
         [](Signal<int>& s, auto&) {
             // The listener has to exist before the connection it is to cut, so it shares a
             // Connection that is filled in afterwards.
             auto later = std::make_shared<Connection>();
             s.connect([later](int) { later->disconnect(); });
             *later = s.connect(say("later"));
             s.connect(say("last"));
         },
         {"last 1", "last 2"}},
        {"a listener disconnects itself: called once",
         [](Signal<int>& s, auto&) {
             auto self = std::make_shared<Connection>();
             *self = s.connect([self](int n) {
                 heard.push_back("once " + std::to_string(n));
                 self->disconnect();
             });
         },
         {"once 1"}},
        {"a listener connects another: it waits for the next raise",
         [](Signal<int>& s, auto&) {
             s.connect([&s](int n) {
                 // Only the raise with 1 connects, so there is a single "added". It is silent in
                 // that raise and hears the 2.
                 if (n == 1) s.connect(say("added"));
             });
         },
         {"added 2"}},
        {"a listener disconnects all: the rest of the raise calls nobody",
         [](Signal<int>& s, auto&) {
             s.connect([&s](int) { s.disconnectAll(); });
             s.connect(say("after"));
         },
         {}},
        {"a listener removes the signal itself: the raise ends",
         [](Signal<int>& s, std::unique_ptr<Signal<int>>& owner) {
             // Destroys the signal while its raise is still running. The raise must not touch the
             // signal after this listener returns, and "after" is not called.
             s.connect([&owner](int) { owner.reset(); });
             s.connect(say("after"));
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        heard.clear();
        auto owner = std::make_unique<Signal<int>>();
        Signal<int>& s = *owner;
        c.wire(s, owner);
        s.raise(1);
        // After the last row's first raise the signal no longer exists and `s` refers to nothing,
        // so the second raise goes through the owner and only if it still holds one.
        if (owner) owner->raise(2);
        EXPECT_EQ(heard, c.heard);
    }

    // Listeners connected by what runs first in a raise (an event's scene handlers) wait too.
    heard.clear();
    Signal<int> s;
    // The function given runs first, then the listeners get the 1. The one it connects misses that
    // 1 and hears only the 2.
    s.raiseAfter([&s](detail::SignalState&) { s.connect(say("added")); }, 1);
    s.raise(2);
    EXPECT_EQ(heard, std::vector<std::string>{"added 2"});
    EXPECT_EQ(log.errors(), 0) << log.dump();
}

// A signal raised again by its own listeners stops 32 deep with one error line, also when
// each raise branches into two; the next raise of it runs as usual.
TEST_F(SignalTest, SignalRaisedFromItsOwnListenersStopsAtADepth) {
    const std::string stopped = "events nested more than 32 deep (an event raised again by its own handlers?)";
    struct Case {
        const char* name;
        std::function<void(Hearer& a)> wire;
        std::string errorLine;
    };
    const std::vector<Case> cases = {
        {"a component's listener raises it again", [](Hearer& a) { a.again.connect(&a, &Hearer::raiseAgain); },
         "Error in Hearer on \"A\" (raised again): " + stopped},
        {"a listener with no owner raises it again",
         [](Hearer& a) {
             a.again.connect([&a] {
                 heard.push_back("again");
                 a.again.raise();
             });
         },
         "Error in a listener with no owner (raised again): " + stopped},
        {"two listeners each raise it again",
         [](Hearer& a) {
             a.again.connect(&a, &Hearer::raiseAgain);
             a.again.connect(&a, &Hearer::raiseAgain);
         },
         "Error in Hearer on \"A\" (raised again): " + stopped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets its own engine and so its own Hearer, whose signal carries no listeners
        // from the row before.
        Engine fresh;
        log.clear();
        heard.clear();
        Hearer& a = fresh.createObject("A").addComponent<Hearer>();
        c.wire(a);
        a.again.raise();
        EXPECT_GE(heard.size(), 32u);
        // Two listeners that both raise would double at each level; the bound of 100 shows that
        // the first refusal ends the other branches as well.
        EXPECT_LE(heard.size(), 100u);
        EXPECT_EQ(log.errors(), 1) << log.dump();
        EXPECT_EQ(log.count(c.errorLine), 1) << log.dump();

        heard.clear();
        // Takes off the listeners that raise again, as they would only run into the limit once
        // more. The same signal must then work normally with a plain one.
        a.again.disconnectAll();
        a.again.connect([] { heard.push_back("plain"); });
        a.again.raise();
        EXPECT_EQ(heard, std::vector<std::string>{"plain"});
    }
}

}  // namespace
}  // namespace truant
