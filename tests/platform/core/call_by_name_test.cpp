// Calling another object's component by type and operation name, as gameplay does.
#include "platform/core/call_by_name.h"

#include "platform/core/registration.h"
#include "support/harness.h"

namespace truant {
namespace {

// Checks that callOn finds a component on an object by its type's name, runs the named operation
// before it returns, and turns anything missing or mismatched into one error that ends the calling
// handler. SeatCaller calls from its first run, between two entries in this list, and CallSeat's
// operations add their own, so the order of entries shows when an operation ran and whether the
// caller got past it. All tests share the list, so it is emptied before each run.
std::vector<std::string> calls;

struct CallSeat : Component {
    Ref<GameObject> empty;
    void SitIn(Ref<Transform> vehicle) { calls.push_back("seated in " + vehicle->gameObject().name()); }
    void Stand() { calls.push_back("stood"); }
    // Nothing assigns empty, so the arrow itself throws and setActive is never reached.
    void Break() { empty->setActive(false); }
};

struct SeatCaller : Component {
    Ref<GameObject> target;
    std::string type, operation;
    OpArg arg;
    void start() override {
        calls.push_back("before");
        callOn(*target, type, operation, arg);
        calls.push_back("after");
    }
};

}  // namespace

REGISTER_COMPONENT(CallSeat) {
    FIELDS(empty);
    OPS(SitIn, Stand, Break);
}
// Registered so that its name is a known type: asking for SeatCaller on "Player" then fails for
// the absent component, not for an unknown type.
REGISTER_COMPONENT(SeatCaller) {}

namespace {

class CallByNameTest : public testing::EngineTest {
protected:
    CallByNameTest() { calls.clear(); }

    // The caller's first run calls TYPE.OPERATION on "Player", which has a CallSeat.
    void callFromFirstRun(const std::string& type, const std::string& operation, OpArg arg = {}) {
        GameObject& player = make("Player");
        player.addComponent<CallSeat>();
        SeatCaller& caller = make("Level").addComponent<SeatCaller>();
        caller.target = Ref<GameObject>(player);
        caller.type = type;
        caller.operation = operation;
        caller.arg = std::move(arg);
        // start() waits for a frame, which is why the caller's fields can still be filled in after
        // addComponent.
        step();
    }
};

TEST_F(CallByNameTest, TheOperationRunsAtOnceInsideTheCallersHandlerWithItsArgument) {
    GameObject& car = make("Car");
    // The argument is an object's id while SitIn takes a Ref<Transform>, so the call also has to
    // get from the object to its Transform.
    callFromFirstRun("CallSeat", "SitIn", car.id());
    EXPECT_EQ(calls, (std::vector<std::string>{"before", "seated in Car", "after"}));
    EXPECT_EQ(log.errors(), 0) << log.dump();
}

TEST_F(CallByNameTest, WhatIsMissingStopsTheCallerWithOneErrorLine) {
    struct Case {
        std::string type, operation;
        OpArg arg;
        std::string line;
    };
    const std::string prefix = "Missing reference in SeatCaller on \"Level\" (first run): ";
    const std::vector<Case> cases = {
        {"CallSet", "SitIn", {}, prefix + "component type \"CallSet\" (to call SitIn) (did you mean \"CallSeat\"?)"},
        {"SeatCaller", "Stand", {}, prefix + "SeatCaller on \"Player\" (to call Stand)"},
        {"CallSeat", "Stnd", {}, prefix + "operation CallSeat.Stnd (on \"Player\") (did you mean \"Stand\"?)"},
        // What the operation itself runs into stops the caller too.
        {"CallSeat", "Break", {}, prefix + "field empty (GameObject) is empty"},
        {"CallSeat", "Stand", 3LL,
         "Error in SeatCaller on \"Level\" (first run): operation Stand takes no argument, got the integer 3"},
        {"CallSeat", "SitIn", std::string("car"),
         "Error in SeatCaller on \"Level\" (first run): operation SitIn expects an object, got the string \"car\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type + "." + c.operation);
        engine.clearScene();
        calls.clear();
        log.clear();
        callFromFirstRun(c.type, c.operation, c.arg);
        // A lone "before" proves two things: the caller stopped at callOn, and no operation left
        // an entry, not even Stand, which exists but was handed a 3.
        EXPECT_EQ(calls, std::vector<std::string>{"before"});
        ASSERT_EQ(log.errors(), 1) << log.dump();
        EXPECT_EQ(log.count(c.line), 1) << log.dump();
    }
}

}  // namespace
}  // namespace truant
