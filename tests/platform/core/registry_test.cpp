// The type registry (fields, operations by name with their arguments) and button-style events.
#include <limits>

#include "platform/core/registration.h"
#include "support/harness.h"

namespace truant {
namespace {

// Drives one test component, Registered, through the type registry, messages and events, and
// checks what it did. Its registration gives fields and operations names; the tests then read
// fields by name, send messages that convert an OpArg to the parameter's type, and attach
// operations to events. Calls leave their trace in the shared list `heard`, in the order they ran,
// while failures are checked as exact log lines or exception texts. The enum traits come before
// the registration because registering Mood's field and operations needs them.
enum class Mood { Calm = 0, Angry = 5 };

// Shared by the tests of this file and outlives each of them, so the fixture empties it. The order
// of the entries is the order of the calls, which the event tests compare exactly.
std::vector<std::string> heard;

// The starting values matter: the test of bad arguments expects count 3, speed 1.5, loud false and
// mood Calm to be still there after its refused calls. `buddy` starts empty, and Fail depends on
// that.
struct Registered : Component {
    int count = 3;
    float speed = 1.5f;
    bool loud = false;
    std::string label = "x";
    Mood mood = Mood::Calm;
    Ref<GameObject> buddy;
    Event onPress;

    void Ping() { heard.push_back(gameObject().name() + " Ping"); }
    void SetCount(int v) { count = v; }
    void SetSpeed(float v) { speed = v; }
    void SetLoud(bool v) { loud = v; }
    void SetLabel(std::string v) { label = std::move(v); }
    void SetMood(Mood v) { mood = v; }
    void SetBuddy(Ref<GameObject> v) { buddy = v; }
    void Say(std::string what) { heard.push_back(gameObject().name() + " " + what); }
    // Goes through the one-argument Say, so each repeat is its own entry: "hi" with 2 on object R
    // gives "R hi", "R hi". Zero or a negative count adds nothing.
    void Say(std::string what, int times) {
        for (int i = 0; i < times; ++i) Say(what);
    }
    void Place(const std::vector<std::string>& names, Mood m) {
        for (auto& n : names) heard.push_back(n);
        mood = m;
    }
    int Doubled(int v) const { return 2 * v; }
    Mood getMood() { return mood; }
    // Records itself before raising, so an entry is kept even when the raise inside is refused for
    // being too deep. The depth test counts these entries.
    void Raise() {
        heard.push_back(gameObject().name() + " Raise");
        onPress.invoke();
    }
    // The entry comes first and proves that the handler was reached; using the empty `buddy` then
    // fails with a missing reference, so the operation does not finish.
    void Fail() {
        heard.push_back(gameObject().name() + " Fail");
        buddy->setActive(false);
    }
};

}  // namespace

// Stands outside the unnamed namespace because a specialization has to be declared in a namespace
// that encloses its template. It must also come before the first use of EnumTraits<Mood>.
template <>
struct EnumTraits<Mood> {
    static constexpr const char* name = "Mood";
    // The numbers have a gap on purpose of the checks below: 0 and 5 are accepted as integers,
    // while 3 lies between them and is refused. The order here is the order in which an operation
    // lists its enum values.
    static inline const std::vector<std::pair<std::string, int>> values = {{"Calm", 0}, {"Angry", 5}};
};

// The order of the field lines is the order the type reports them in, and a test compares the
// whole list, so a field added or moved here has to be added or moved there too.
REGISTER_COMPONENT(Registered) {
    field("count", &Registered::count);
    field("speed", &Registered::speed);
    field("loud", &Registered::loud);
    field("label", &Registered::label);
    field("mood", &Registered::mood);
    field("buddy", &Registered::buddy);
    field("onPress", &Registered::onPress);
    op("Ping", &Registered::Ping);
    op("SetCount", &Registered::SetCount);
    op("SetSpeed", &Registered::SetSpeed);
    op("SetLoud", &Registered::SetLoud);
    op("SetLabel", &Registered::SetLabel);
    op("SetMood", &Registered::SetMood);
    op("SetBuddy", &Registered::SetBuddy);
    // The cast picks one overload, since the bare name Say fits both. This one must be registered
    // before the two-argument one: looking up "Say" without a count gives the first registered.
    op("Say", static_cast<void (Registered::*)(std::string)>(&Registered::Say));
    op("Say", static_cast<void (Registered::*)(std::string, int)>(&Registered::Say));
    op("Place", &Registered::Place);
    op("Doubled", &Registered::Doubled);
    op("getMood", &Registered::getMood);
    op("Fail", &Registered::Fail);
    op("Raise", &Registered::Raise);
}

namespace {

class RegistryTest : public testing::EngineTest {
protected:
    // Runs before each test, as the framework builds a new fixture for each one; without it,
    // entries of an earlier test would break the exact comparisons.
    RegistryTest() { heard.clear(); }
    Registered& registered(const std::string& name) { return make(name).addComponent<Registered>(); }
};

TEST_F(RegistryTest, TypeKnowsItsFieldsInDeclaredOrder) {
    const TypeInfo* type = Registry::instance().find("Registered");
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(Registry::instance().find("registered"), nullptr);  // names are exact
    std::vector<std::pair<std::string, std::string>> fields;
    for (auto& f : type->fields) fields.emplace_back(f.name, f.typeName);
    EXPECT_EQ(fields, (std::vector<std::pair<std::string, std::string>>{{"count", "int"},
                                                                        {"speed", "float"},
                                                                        {"loud", "bool"},
                                                                        {"label", "string"},
                                                                        {"mood", "Mood"},
                                                                        {"buddy", "object reference"},
                                                                        {"onPress", "event"}}));
    Registered& r = registered("R");
    r.mood = Mood::Angry;
    // An enum is written by its name, not its number 5, and an empty reference as "none".
    EXPECT_EQ(type->field("mood")->write(type->self(r)), "Angry");
    EXPECT_EQ(type->field("buddy")->write(type->self(r)), "none");
    EXPECT_TRUE(type->create() != nullptr);
}

// One value can arrive in several forms: an integer parameter takes 7, the text "12" and the whole
// number 4.0, and an enum takes a name, a number or a number as text.
TEST_F(RegistryTest, OperationsByNameConvertTheirArgument) {
    Registered& r = registered("R");
    GameObject& buddy = make("Buddy");
    struct Case {
        const char* op;
        OpArg arg;
        std::function<bool(const Registered&)> holds;
    };
    // The rows share one component and run in order, and each one changes the value the row before
    // left. SetMood goes Calm, Angry, Calm, Angry, so a call that did nothing would fail its
    // check. Keep that in mind when adding or moving rows.
    const std::vector<Case> cases = {
        {"SetCount", OpArg(7LL), [](auto& x) { return x.count == 7; }},
        {"SetCount", OpArg(std::string("12")), [](auto& x) { return x.count == 12; }},
        {"SetCount", OpArg(4.0), [](auto& x) { return x.count == 4; }},
        {"SetSpeed", OpArg(2.25), [](auto& x) { return x.speed == 2.25f; }},
        {"SetSpeed", OpArg(3LL), [](auto& x) { return x.speed == 3.0f; }},
        {"SetLoud", OpArg(true), [](auto& x) { return x.loud; }},
        {"SetLoud", OpArg(std::string("false")), [](auto& x) { return !x.loud; }},
        {"SetLabel", OpArg(std::string("hello")), [](auto& x) { return x.label == "hello"; }},
        {"SetMood", OpArg(std::string("Angry")), [](auto& x) { return x.mood == Mood::Angry; }},
        {"SetMood", OpArg(0LL), [](auto& x) { return x.mood == Mood::Calm; }},
        {"SetMood", OpArg(std::string("5")), [](auto& x) { return x.mood == Mood::Angry; }},
        {"SetBuddy", OpArg(buddy.id()), [&](auto& x) { return x.buddy.get() == &buddy; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.op) + " with " + describeArg(c.arg));
        engine.sendMessage(r.gameObject(), c.op, c.arg);
        EXPECT_TRUE(c.holds(r));
    }
    // Checked once after the loop: none of the conversions above may have logged an error on the
    // way.
    EXPECT_EQ(log.errors(), 0) << log.dump();
    EXPECT_EQ(r.type().op("SetMood")->enumValues, (std::vector<std::string>{"Calm", "Angry"}));
}

TEST_F(RegistryTest, BadArgumentIsAnErrorLineAndChangesNothing) {
    Registered& r = registered("R");
    struct Case {
        const char* op;
        OpArg arg;
        const char* line;
    };
    // The wording depends on why a number is refused. 2.5 and NaN are not whole, so the line says
    // only "an integer"; 1e300, minus infinity and 99999999999 are beyond a 32-bit int, so the
    // line gives the range as well. The integer 1 does not pass for true.
    const Case cases[] = {
        {"SetCount", OpArg(std::string("many")),
         "Error in Registered on \"R\" (SetCount): operation SetCount expects an integer, got the string \"many\""},
        {"SetCount", OpArg(2.5),
         "Error in Registered on \"R\" (SetCount): operation SetCount expects an integer, got the number 2.5"},
        {"SetLoud", OpArg(1LL),
         "Error in Registered on \"R\" (SetLoud): operation SetLoud expects true or false, got the integer 1"},
        {"SetMood", OpArg(std::string("Sleepy")),
         "Error in Registered on \"R\" (SetMood): operation SetMood expects Mood, got the string \"Sleepy\""},
        {"SetMood", OpArg(3LL),
         "Error in Registered on \"R\" (SetMood): operation SetMood expects Mood, got the integer 3"},
        {"SetLabel", OpArg(),
         "Error in Registered on \"R\" (SetLabel): operation SetLabel expects a string, got no argument"},
        // Values the parameter's type cannot hold are refused, never converted.
        {"SetCount", OpArg(1e300),
         "Error in Registered on \"R\" (SetCount): operation SetCount expects an integer from -2147483648 to "
         "2147483647, got the number 1e+300"},
        {"SetCount", OpArg(-std::numeric_limits<double>::infinity()),
         "Error in Registered on \"R\" (SetCount): operation SetCount expects an integer from -2147483648 to "
         "2147483647, got the number -inf"},
        {"SetCount", OpArg(std::numeric_limits<double>::quiet_NaN()),
         "Error in Registered on \"R\" (SetCount): operation SetCount expects an integer, got the number nan"},
        {"SetCount", OpArg(99999999999LL),
         "Error in Registered on \"R\" (SetCount): operation SetCount expects an integer from -2147483648 to "
         "2147483647, got the integer 99999999999"},
        {"SetCount", OpArg(std::string("-99999999999999999999")),
         "Error in Registered on \"R\" (SetCount): operation SetCount expects an integer from -2147483648 to "
         "2147483647, got the string \"-99999999999999999999\""},
        {"SetSpeed", OpArg(1e300),
         "Error in Registered on \"R\" (SetSpeed): operation SetSpeed expects a number from -3.4028235e+38 to "
         "3.4028235e+38, got the number 1e+300"},
        {"SetSpeed", OpArg(std::string("nan")),
         "Error in Registered on \"R\" (SetSpeed): operation SetSpeed expects a number from -3.4028235e+38 to "
         "3.4028235e+38, got the string \"nan\""},
    };
    for (const Case& c : cases) {
        // Cleared for each row, so that the count of 1 below belongs to this row's message alone.
        log.clear();
        engine.sendMessage(r.gameObject(), c.op, c.arg);
        EXPECT_EQ(log.count(c.line), 1) << log.dump();
    }
    // The refused calls all went to the same component, so one check at the end shows that none of
    // them reached its setter.
    EXPECT_EQ(r.count, 3);
    EXPECT_EQ(r.speed, 1.5f);
    EXPECT_FALSE(r.loud);
    EXPECT_EQ(r.mood, Mood::Calm);
}

TEST_F(RegistryTest, OperationsWithSeveralParametersAndResults) {
    Registered& r = registered("R");
    const TypeInfo& type = r.type();
    // One name, once per number of parameters; the first registered is the one by name alone.
    EXPECT_EQ(type.op("Say"), type.op("Say", 1));
    const OpInfo& twice = *type.op("Say", 2);
    // With more than one parameter the kind is Several, and the type name joins the parameters'
    // types with a comma.
    EXPECT_EQ(twice.arg, ArgKind::Several);
    EXPECT_EQ(twice.argTypeName, "string, int");
    EXPECT_EQ(type.op("Say", 3), nullptr);
    // What an operation returns, as a field of its type writes it.
    auto result = [&](const OpInfo& op, const std::vector<OpArg>& args) {
        // Starts with a value no operation here returns. An operation without a result must
        // overwrite it with null, so a forgotten write shows up as "untouched".
        json out = "untouched";
        op.invoke(r, args, out);
        return out;
    };
    EXPECT_EQ(result(twice, {std::string("hi"), 2LL}), json(nullptr));
    EXPECT_EQ(heard, (std::vector<std::string>{"R hi", "R hi"}));

    // Results as a field of their type writes them; a list parameter as a scene file writes one.
    EXPECT_EQ(type.op("Doubled")->resultTypeName, "int");
    EXPECT_EQ(result(*type.op("Doubled"), {21LL}), json(42));
    EXPECT_EQ(type.op("Say")->resultTypeName, "");
    // Called for its effect: it sets the mood to Angry, which the getMood call on the next line
    // reads back. The list arrives as JSON text and the enum by name.
    result(*type.op("Place"), {ArgValue(R"(["a", "b"])"), std::string("Angry")});
    EXPECT_EQ(result(*type.op("getMood"), {}), json("Angry"));
    EXPECT_EQ(type.op("Place")->params[0].kind, ArgKind::Value);

    // A wrong count or a bad argument throws, naming which argument.
    auto thrown = [&](const OpInfo& op, const std::vector<OpArg>& args) {
        // Only std::invalid_argument is turned into text; another exception type would escape and
        // fail the test. When nothing is thrown the text is "nothing", which matches none of the
        // expected messages.
        try {
            result(op, args);
        } catch (const std::invalid_argument& e) {
            return std::string(e.what());
        }
        return std::string("nothing");
    };
    EXPECT_EQ(thrown(twice, {std::string("hi")}), "operation Say takes 2 arguments, got 1");
    EXPECT_EQ(thrown(twice, {std::string("hi"), std::string("often")}),
              "operation Say's argument 2 expects an integer, got the string \"often\"");
    // The second argument, 0, is a valid Mood, so only the list can be at fault. The message also
    // says where in the list: /0 is the first element, an integer where a string belongs.
    EXPECT_EQ(thrown(*type.op("Place"), {ArgValue("[1]"), 0LL}),
              "operation Place's argument 1 expects a value of array of string, got the value [1] (/0: expected a "
              "string, found an integer)");
    // Called with one argument (a message, a button), an operation taking two is an error line.
    engine.sendMessage(r.gameObject(), "Place", std::string("a"));
    // The same mismatch that throws when the operation is invoked directly ends as a log line when
    // it comes by message, with its own wording.
    EXPECT_EQ(log.count("Error in Registered on \"R\" (Place): operation Place takes 2 arguments, not one"), 1)
        << log.dump();

    // A scene's handler gives one argument at most: binding one such operation is refused.
    ReadContext context;
    context.file = "f.json";
    // Answers every id with R's object, so the target "r" resolves and the number of arguments is
    // the only thing left to complain about.
    context.objectById = [&](std::string_view) { return r.gameObject().id(); };
    json handlers = json::parse(R"([{"target": "r", "component": "Registered", "operation": "Place", "arg": 1}])");
    // The read returns false and leaves its reason in the context instead of throwing. The reason
    // starts with the file name and the path of the faulty value: /onPress/0/operation is the
    // operation of the first handler.
    EXPECT_FALSE(type.field("onPress")->readJson(&r, handlers, context));
    EXPECT_EQ(context.errors,
              (std::vector<std::string>{"f.json: /onPress/0/operation: Registered.Place takes 2 "
                                        "arguments (array of string, Mood); a handler gives one at most"}));
}

// One message runs the operation on both components of the object, hence two equal entries. A name
// that no component has is reported once for the object.
TEST_F(RegistryTest, MessageReachesEveryComponentThatHasTheOperation) {
    GameObject& o = make("O");
    o.addComponent<Registered>();
    o.addComponent<Registered>();
    engine.sendMessage(o, "Ping");
    EXPECT_EQ(heard, (std::vector<std::string>{"O Ping", "O Ping"}));
    engine.sendMessage(o, "Pong");
    EXPECT_EQ(log.count("message \"Pong\" has no receiver on \"O\""), 1) << log.dump();
}

// ---- events ----

TEST_F(RegistryTest, EventRunsPersistentHandlersFirstThenRunTimeOnesInOrderAdded) {
    Registered& a = registered("A");
    Registered& b = registered("B");
    Event e;
    e.addListener([] { heard.push_back("run-time 1"); });
    e.addPersistent(b.id(), "Say", std::string("first"));
    e.addListener(&a, &Registered::Ping);
    e.addPersistent(a.id(), "Ping");
    e.addListener([] { heard.push_back("run-time 1"); });  // added twice: runs twice
    e.addPersistent(a.id(), "Ping");
    e.invoke();
    // The first three entries are the persistent handlers in the order added, though a run-time
    // listener was added before any of them. The last three are the run-time ones, again in their
    // own order.
    EXPECT_EQ(heard, (std::vector<std::string>{"B first", "A Ping", "A Ping", "run-time 1", "A Ping", "run-time 1"}));

    heard.clear();
    e.removeAllListeners();  // the scene's handlers stay
    e.invoke();
    EXPECT_EQ(heard, (std::vector<std::string>{"B first", "A Ping", "A Ping"}));
}

TEST_F(RegistryTest, EventSkipsHandlersWhoseOwnerWasRemoved) {
    Registered& gone = registered("Gone");
    Registered& stays = registered("Stays");
    Event e;
    e.addPersistent(gone.id(), "Ping");
    e.addPersistent(stays.id(), "Ping");
    e.addListener(&gone, &Registered::Ping);
    // Owned by id only: the function itself never touches Gone, yet it must go silent together
    // with its owner.
    e.addListener(gone.id(), [] { heard.push_back("owned by Gone"); });
    e.addListener(&stays, &Registered::Ping);
    engine.destroy(gone.gameObject());
    // Destroying only marks the object; it is gone once the frame has ended. Without this step the
    // handlers of Gone would still run.
    step();
    e.invoke();
    // Two entries because Stays has one persistent and one run-time handler.
    EXPECT_EQ(heard, (std::vector<std::string>{"Stays Ping", "Stays Ping"}));
    EXPECT_EQ(log.errors(), 0) << log.dump();
}

TEST_F(RegistryTest, FailingHandlerDoesNotStopTheOthers) {
    Registered& a = registered("A");
    Event e;
    e.addPersistent(a.id(), "Fail");
    // Accepted when added, although Registered has no such operation; the error line comes only
    // when the event is raised.
    e.addPersistent(a.id(), "Nope");
    e.addListener(&a, &Registered::Fail);
    e.addListener(&a, &Registered::Ping);
    e.invoke();
    EXPECT_EQ(heard, (std::vector<std::string>{"A Fail", "A Fail", "A Ping"}));
    // The part in parentheses tells the kinds of handler apart: a persistent one is reported under
    // its operation's name, a run-time one as "event handler".
    EXPECT_EQ(log.count("Missing reference in Registered on \"A\" (Fail): field buddy (GameObject) is empty"), 1)
        << log.dump();
    EXPECT_EQ(log.count("Missing reference in Registered on \"A\" (event handler): field buddy (GameObject) is empty"),
              1);
    EXPECT_EQ(log.count("event handler: Registered has no operation \"Nope\""), 1);
}

// Events raised from their own handlers stop 32 deep with one error line, however many
// handlers raise them again; the next event runs as usual.
TEST_F(RegistryTest, EventRaisedFromItsOwnHandlersStopsAtADepth) {
    const std::string stopped = "events nested more than 32 deep (an event raised again by its own handlers?)";
    struct Case {
        const char* name;
        std::function<void(Registered& a, Registered& b)> wire;
        std::string errorLine;
    };
    // The expected line names the handler whose raise was refused. When two events raise each
    // other, A's is raised at depths 1, 3 and so on, B's at 2, 4, up to 32. B's handler is A's
    // Raise, so the refused 33rd raise is reported on A.
    const std::vector<Case> cases = {
        {"a scene handler raises its own event",
         [](Registered& a, Registered&) { a.onPress.addPersistent(a.id(), "Raise"); },
         "Error in Registered on \"A\" (Raise): " + stopped},
        {"two events raise each other",
         [](Registered& a, Registered& b) {
             a.onPress.addPersistent(b.id(), "Raise");
             b.onPress.addPersistent(a.id(), "Raise");
         },
         "Error in Registered on \"A\" (Raise): " + stopped},
        {"two run-time handlers each raise it again",
         [](Registered& a, Registered&) {
             // Two handlers that both raise double the calls at each level. A limit on depth alone
             // would allow about 2 to the 32nd calls, so this row needs the whole chain to stop at
             // the first refusal.
             a.onPress.addListener(&a, &Registered::Raise);
             a.onPress.addListener([&a] { a.Raise(); });
         },
         "Error in Registered on \"A\" (event handler): " + stopped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new engine for each row, so no objects or handlers of the row before are left; the log
        // and `heard` are shared and have to be cleared by hand.
        Engine fresh;
        log.clear();
        heard.clear();
        Registered& a = fresh.createObject("A").addComponent<Registered>();
        Registered& b = fresh.createObject("B").addComponent<Registered>();
        c.wire(a, b);
        a.onPress.invoke();
        EXPECT_GE(heard.size(), 32u);
        // The lower bound shows that nesting up to the limit is allowed, the upper one that
        // branching handlers did not multiply the calls.
        EXPECT_LE(heard.size(), 100u);
        EXPECT_EQ(log.errors(), 1) << log.dump();
        EXPECT_EQ(log.count(c.errorLine), 1) << log.dump();

        // An ordinary event must run after the refusal, so the depth has to be counted back down
        // and the stopped state must not stick.
        heard.clear();
        Event plain;
        plain.addPersistent(b.id(), "Ping");
        plain.invoke();
        EXPECT_EQ(heard, std::vector<std::string>{"B Ping"});
    }
}

TEST_F(RegistryTest, CopiedEventKeepsOnlyTheSceneHandlers) {
    Registered& a = registered("A");
    a.onPress.addPersistent(a.id(), "Ping");
    a.onPress.addListener([] { heard.push_back("run-time"); });
    // The copy takes over the handlers added by id and operation name; the run-time listener stays
    // with the original only.
    Event copy = a.onPress;
    copy.invoke();
    EXPECT_EQ(heard, std::vector<std::string>{"A Ping"});
}

}  // namespace
}  // namespace truant
