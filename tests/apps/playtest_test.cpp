// The playtest language: parsing (words, strings, comments, paths, bad scripts) and
// running each command against a small scene, with the exact failure messages.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "apps/playtest_probe.h"
#include "platform/engine/engine.h"
#include "truant/playtest_runner.h"
#include "truant/playtest_script.h"
#include "truant/playtest_suite.h"

namespace truant::playtest {
namespace {

// Marks quoted tokens with "q:" so that one comparison of strings checks both the text and the
// quoted flag. An empty string in a script becomes "q:", which differs from no token at all.
std::vector<std::string> texts(const std::vector<Token>& tokens) {
    std::vector<std::string> out;
    for (auto& t : tokens) out.push_back((t.quoted ? "q:" : "") + t.text);
    return out;
}

TEST(PlaytestTokens, WordsStringsAndComments) {
    struct Case {
        const char* line;
        std::vector<std::string> tokens;
    };
    // A # opens a comment even in the middle of a word, but not inside a string. Quotes delimit a
    // string only where they start a token, so the JSON list keeps its inner quotes and stays one
    // unquoted token. The case ending in \r stands for a line from a file with Windows line ends:
    // the carriage return must count as space after the closing quote.
    const Case cases[] = {
        {"click HUD/Start", {"click", "HUD/Start"}},
        {"  step\t3  ", {"step", "3"}},
        {"# only a comment", {}},
        {"step 2 # two frames", {"step", "2"}},
        {"step 2# no space needed", {"step", "2"}},
        {R"(click "HUD/Big Button")", {"click", "q:HUD/Big Button"}},
        {R"(expect text T "a # b")", {"expect", "text", "T", "q:a # b"}},
        {R"(expect text T "say \"hi\" \\ ok")", {"expect", "text", "T", R"(q:say "hi" \ ok)"}},
        {R"(expect text T "")", {"expect", "text", "T", "q:"}},
        {"expect seen \"x\"\r", {"expect", "seen", "q:x"}},
        {R"(expect field X T.names ["a","b"])", {"expect", "field", "X", "T.names", R"(["a","b"])"}},
    };
    for (const Case& c : cases) {
        std::vector<Token> tokens;
        std::string error;
        // A line that fails to tokenize ends the whole test here, since its tokens would mean
        // nothing in the comparison below.
        ASSERT_TRUE(tokenize(c.line, tokens, error)) << c.line << ": " << error;
        EXPECT_EQ(texts(tokens), c.tokens) << c.line;
    }
}

TEST(PlaytestPatterns, StarMatchesAnyRun) {
    struct Case {
        const char* pattern;
        const char* text;
        bool match;
    };
    // A pattern has to cover the whole text, so "log hi" does not match "log hi!". A star may also
    // take nothing, which is why "log *" matches "log " and "**x" matches "yx". In "a*b*c" against
    // "aXbYbZc" the stars can take X and YbZ; without the final c there is no way to finish, and
    // the match fails.
    const Case cases[] = {
        {"log hi", "log hi", true},
        {"log hi", "log hi!", false},
        {"log *", "log hi", true},
        {"*", "", true},
        {"log *", "log ", true},
        {"log *", "warning x", false},
        {"*Ride*", "anim P play onRide 0", true},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},
        {"**x", "yx", true},
        {"", "", true},
        {"", "x", false},
    };
    for (const Case& c : cases) EXPECT_EQ(matchesPattern(c.pattern, c.text), c.match) << c.pattern << " / " << c.text;
}

TEST(PlaytestParse, ArgumentsOfCommands) {
    Script s = parse(R"(# a script
scene level.json
scene Menu
register a.json /abs/b.json
step
until expect shown "HUD/Pop Up" max 3
until seen "log max"
expect field Logic Probe.point 1 2 3 ~0.5
call Logic Probe.Rename "two words"
key tap back
)",
                     "/scripts");
    // The streamed message is evaluated only when the assertion fails, so errors[0] is not touched
    // while the list is empty.
    ASSERT_TRUE(s.errors.empty()) << s.errors[0].message;
    ASSERT_EQ(s.commands.size(), 9u);
    EXPECT_EQ(s.commands[0].line, 2);
    // The .json ending makes this a file, and a relative one gets the script's folder in front.
    // The absolute path in the register command stays as written.
    EXPECT_EQ(s.commands[0].scenes[0].file, "/scripts/level.json");
    // Without the .json ending the word is a scene name, to be found among the registered scenes.
    EXPECT_FALSE(s.commands[1].scenes[0].isFile());
    EXPECT_EQ(s.commands[1].scenes[0].name, "Menu");
    EXPECT_EQ(s.commands[2].scenes[1].file, "/abs/b.json");
    // A step without a number means one frame.
    EXPECT_EQ(s.commands[3].integer, 1);
    // The word expect after until may be left out, as the next until shows. The limit after max
    // goes into seconds and does not become part of the expectation.
    EXPECT_EQ(s.commands[4].seconds, 3.0);
    EXPECT_EQ(s.commands[4].expect.object, "HUD/Pop Up");
    // The word max inside the quoted event must not be taken for the start of a limit, so this
    // wait keeps the default one.
    EXPECT_EQ(s.commands[5].seconds, kDefaultUntilLimit);
    EXPECT_EQ(s.commands[5].expect.values[0], "log max");
    // The trailing ~0.5 is taken off the list of values and stored as the tolerance, which leaves
    // the three coordinates.
    EXPECT_EQ(s.commands[6].expect.values, (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(s.commands[6].expect.tolerance, 0.5);
    EXPECT_EQ(s.commands[7].call.args[0].value, OpArg(std::string("two words")));
    // "back" is another word for the escape key.
    EXPECT_EQ(s.commands[8].keyCode, Key::Escape);
    EXPECT_EQ(s.commands[8].line, 10);
}

TEST(PlaytestParse, CallArgumentsAreReadOnceAsTheOperationsParameter) {
    // No engine or scene is set up here. The parser learns the parameter types from the
    // registration of Probe, so that must have happened before the parse. The first case also
    // shows that a plus sign is accepted in front of a whole number.
    Script s = parse(R"(call Logic Probe.Hit +3
call Logic Probe.Scale 2.5
call Logic Probe.SetFlag true
call Logic Probe.SetState 1
call Logic Probe.Aim none
call Logic Probe.Aim "HUD/Pop Up"
call Logic Probe.Ping
call Logic Probe.Say "two words" 3
call Logic Probe.SetNames ["x","y"] 1
expect result Logic Probe.NameOf 0 "Reach the gate"
)");
    ASSERT_TRUE(s.errors.empty()) << s.errors[0].message;
    ASSERT_EQ(s.commands.size(), 10u);
    // An expect keeps its operation call inside the expectation, while a call command holds it
    // directly. This picks the right one so that both kinds can be compared alike.
    auto args = [&](size_t i) {
        std::vector<CallArg> out = s.commands[i].call.args;
        if (s.commands[i].op == Op::Expect) out = s.commands[i].expect.call.args;
        return out;
    };
    // Builds the expected list for a call with one argument that is known at parse time. The empty
    // second member says that no object path is left to look up.
    auto value = [](OpArg v) { return std::vector<CallArg>{{std::move(v), std::nullopt}}; };
    EXPECT_EQ(args(0), value(3LL));
    EXPECT_EQ(args(1), value(2.5));
    EXPECT_EQ(args(2), value(true));
    EXPECT_EQ(args(3), value(1LL));
    // none needs no lookup, so it becomes an empty id at once, with no path attached.
    EXPECT_EQ(args(4), value(ObjectId{}));
    // An object is looked up when the call runs: the path waits until then.
    EXPECT_EQ(args(5), (std::vector<CallArg>{{OpArg(), "HUD/Pop Up"}}));
    EXPECT_EQ(args(6), std::vector<CallArg>{});
    // Two arguments select the overload of Say that takes a string and an int, so the 3 is read as
    // a number and not as text.
    EXPECT_EQ(args(7), (std::vector<CallArg>{{std::string("two words"), std::nullopt}, {3LL, std::nullopt}}));
    // A list is kept as a JSON value. The script may write it without quotes as long as it
    // contains no space.
    EXPECT_EQ(args(8), (std::vector<CallArg>{{ArgValue(R"(["x","y"])"), std::nullopt}, {1LL, std::nullopt}}));
    // NameOf takes one argument, so the first word after the operation is that argument and the
    // words after it are the expected value.
    EXPECT_EQ(args(9), value(0LL));
    EXPECT_EQ(s.commands[9].expect.values, std::vector<std::string>{"Reach the gate"});
    // Each names the operation of that name that takes as many arguments.
    for (const Command& c : s.commands) {
        const OperationCall& call = c.op == Op::Expect ? c.expect.call : c.call;
        EXPECT_EQ(call.opInfo, call.typeInfo->op(call.operation, call.args.size()));
    }
}

TEST(PlaytestParse, BadScriptsNameTheLineAndTheFault) {
    struct Case {
        const char* script;
        int line;
        const char* message;
    };
    // The messages are compared whole, so a change in wording has to be made here too. Several
    // cases sit just past a limit: 18446744073709551616 is one more than the largest unsigned
    // 64-bit number, and 99999999999999999999 does not fit a signed 64-bit one. Calls on Box are
    // checked against Probe's registration although Box carries no Probe, because that absence
    // shows up only when the script runs.
    const Case cases[] = {
        {"clik UI/Start", 1, R"(unknown command "clik" (did you mean "click"?))"},
        {"\n# comment\n\nexpect shwon X", 4, R"(expect: unknown expectation "shwon" (did you mean "shown"?))"},
        {R"("scene" Menu)", 1, "a command must start with its name, not a string"},
        {"scene", 1, "scene: the scene name or file is missing"},
        {"register level.txt", 1, R"(register: "level.txt" is not a scene file (a path ending in .json))"},
        {"register", 1, "register: at least one scene file is needed"},
        {"step 0", 1, "step: the number of frames must be at least 1"},
        {"step two", 1, R"(step: the number of frames must be a whole number, not "two")"},
        {"step 1 2", 1, R"(step: unexpected "2" at the end)"},
        {"run", 1, "run: the number of seconds is missing"},
        {"run -1", 1, "run: the seconds must not be negative"},
        {"run nan", 1, R"(run: the number of seconds must be a number, not "nan")"},
        {"dt 0", 1, "dt: the frame time must be more than 0"},
        {"dt 1e300", 1, "dt: the frame time must be at most 3600 seconds"},
        {"dt 1e-7", 1, "dt: the frame time must be at least 0.000001 seconds"},
        {"setting key maybe", 1,
         R"(setting: the value must be a whole number, a number, a quoted string, absent, or raw and JSON, not "maybe")"},
        {"setting key 99999999999999999999", 1,
         "setting: 99999999999999999999 is beyond the store's whole numbers (write it as raw 99999999999999999999 "
         "to store it as it is)"},
        {"setting key", 1,
         "setting: the value (a whole number, a number, a quoted string, absent, or raw and JSON) is missing"},
        {"setting key raw", 1, "setting: raw needs the value as JSON"},
        {"setting key raw {x", 1, R"(setting: raw needs the value as JSON (quoted if it has spaces), not "{x")"},
        {"setting key 1 2", 1, R"(setting: unexpected "2" at the end)"},
        {"setting key raw 1 2", 1, R"(setting: unexpected "2" at the end)"},
        {"pointer lock", 1, R"(pointer: the word after pointer must be release, not "lock")"},
        {"pointer", 1, "pointer: the word after pointer is missing"},
        {"ads ready 1 perhaps", 1, R"(ads: the answer must be yes|no, not "perhaps")"},
        {"ads 1 yes", 1, R"(ads: the word after ads must be ready, not "1")"},
        {"ad seen", 1, R"(ad: the word after ad must be watched, not "seen")"},
        {"key press a", 1, R"(key: the key action must be down|up|tap, not "press")"},
        {"key tap f13", 1,
         R"(key: unknown key "f13" (keys: 0-9, a-z, escape, back, return, space, up, down, left, right))"},
        {"move Box 1 2", 1, "move: Z is missing"},
        {"turn Box 1 2 x", 1, R"(turn: Z must be a number, not "x")"},
        {"select UI/Choice -1", 1, "select: the option index must not be negative"},
        {"click \"\"", 1, "click: the object path is empty"},
        {"call Box Probe", 1, R"(call: expected TYPE.OPERATION, not "Probe")"},
        {"call Box Prob.Ping", 1, R"(call: unknown component type "Prob" (did you mean "Probe"?))"},
        {"call Box Probe.Pong", 1, R"(call: Probe has no operation "Pong" (did you mean "Ping"?))"},
        {"call Box Probe.Hit", 1, "call: Probe.Hit needs an argument (int)"},
        {"call Box Probe.Ping 3", 1, "call: Probe.Ping takes no argument"},
        {"call Box Probe.Hit x", 1, R"(call: Probe.Hit takes a whole number, not "x")"},
        {"call Box Probe.Scale fast", 1, R"(call: Probe.Scale takes a number, not "fast")"},
        {"call Box Probe.SetFlag yes", 1, R"(call: Probe.SetFlag takes true or false, not "yes")"},
        {"call Box Probe.SetState bussy", 1,
         R"(call: Probe.SetState takes a ProbeState, not "bussy" (did you mean "busy"?))"},
        {"call Box Probe.SetState 7", 1, "call: Probe.SetState expects ProbeState, got the integer 7"},
        {"call Box Probe.Hit 99999999999", 1,
         "call: Probe.Hit expects an integer from -2147483648 to 2147483647, got the integer 99999999999"},
        {"call", 1, "call: the object path is missing"},
        {"call Box", 1, "call: TYPE.OPERATION is missing"},
        {"call Box Probe.Say", 1, "call: Probe.Say takes 1 argument (string) or 2 arguments (string, int), not 0"},
        {"call Box Probe.Say a 1 2", 1,
         "call: Probe.Say takes 1 argument (string) or 2 arguments (string, int), not 3"},
        {"call Box Probe.Say a x", 1, R"(call: Probe.Say's argument 2 takes a whole number, not "x")"},
        {"call Box Probe.SetNames 0", 1, "call: Probe.SetNames takes 2 arguments (array of string, int), not 1"},
        {"call Box Probe.SetNames [a] 0", 1,
         R"(call: Probe.SetNames's argument 1 takes JSON (array of string), not "[a]")"},
        {"call Box Probe.SetNames [1] 0", 1,
         "call: Probe.SetNames's argument 1 expects a value of array of string, got the value [1] "
         "(/0: expected a string, found an integer)"},
        {"expect result Box", 1, "expect result: TYPE.OPERATION is missing"},
        {"expect result Box Probe.Ping x", 1, "expect result: Probe.Ping returns nothing"},
        {"expect result Box Probe.NamOf 0 x", 1,
         R"(expect result: Probe has no operation "NamOf" (did you mean "NameOf"?))"},
        {"expect result Box Probe.NameOf 1", 1,
         "expect result: the value is missing (Probe.NameOf takes 1 argument (int), then the value)"},
        {"expect result Box Probe.NameOf x b", 1, R"(expect result: Probe.NameOf takes a whole number, not "x")"},
        {"expect result Box Probe.Speed ~x", 1,
         R"(expect result: the tolerance must be ~ and a number that is not negative, not "~x")"},
        {"expect", 1, "expect: what to expect is missing"},
        {"expect enabled Box Canvs", 1, R"(expect enabled: unknown component type "Canvs" (did you mean "Canvas"?))"},
        {"expect field Box Probe.sped 1", 1, R"(expect field: Probe has no field "sped" (did you mean "speed"?))"},
        {"expect field Box Probe.speed", 1, "expect field: the value is missing"},
        {"expect field Box Probe.speed ~0.1", 1, "expect field: the value is missing"},
        {"expect position Box 1 2 3 ~-1", 1,
         R"(expect position: the tolerance must be ~ and a number that is not negative, not "~-1")"},
        {"expect seen log", 1, R"(expect seen: the event must be in double quotes, as in "log started")"},
        {"expect count \"x\" -1", 1, "expect count: the count must not be negative"},
        {"expect count \"x\"", 1, "expect count: the count is missing"},
        {"expect setting key many", 1,
         R"(expect setting: the value must be a whole number, a number, a quoted string, absent, or raw and JSON, not "many")"},
        {"expect setting key 3 ~0.1", 1,
         "expect setting: a tolerance is for a number (written with a point, as in 0.5)"},
        {"expect timescale slow", 1, R"(expect timescale: the time scale must be a number, not "slow")"},
        {"expect hidden X Y", 1, R"(expect hidden: unexpected "Y" at the end)"},
        {"expect text X \"open", 1, "a string is not closed (a \" is missing)"},
        {"expect text X \"bad \\n escape\"", 1, "unknown escape \\n in a string (only \\\" and \\\\ are known)"},
        {"expect text X \"a\"b", 1, "a string must be followed by a space"},
        {"mark now", 1, R"(mark: unexpected "now" at the end)"},
        {"until shown X max soon", 1, R"(until ... max: the limit in seconds must be a number, not "soon")"},
        {"until max 3", 1, "until: what to expect is missing"},
        {"screenshot", 1, "screenshot: the picture's name is missing"},
        {"screenshot ../menu", 1,
         R"(screenshot: the name must be letters, digits, '-', '_' or '.', not starting with '.', not "../menu")"},
        {"screenshot .hidden", 1,
         R"(screenshot: the name must be letters, digits, '-', '_' or '.', not starting with '.', not ".hidden")"},
        {"screenshot a b", 1, R"(screenshot: unexpected "b" at the end)"},
        {"seed", 1, "seed: the seed is missing"},
        {"seed -1", 1, R"(seed: the seed must be a whole number from 0 to 18446744073709551615, not "-1")"},
        {"seed 18446744073709551616", 1,
         R"(seed: the seed must be a whole number from 0 to 18446744073709551615, not "18446744073709551616")"},
        {"seed \"7\"", 1, R"(seed: the seed must be a whole number from 0 to 18446744073709551615, not "7")"},
        {"seed 7 8", 1, R"(seed: unexpected "8" at the end)"},
        {"expect asset Stone", 1, "expect asset: the field is missing"},
        {"expect asset Stone color", 1, "expect asset: the value is missing"},
        {"expect label", 1, "expect label: the label's text is missing"},
        {"expect label a b", 1, R"(expect label: unexpected "b" at the end)"},
    };
    for (const Case& c : cases) {
        Script s = parse(c.script);
        // The checks below read errors[0], so the test has to stop here if the parser accepted the
        // script.
        ASSERT_FALSE(s.errors.empty()) << c.script;
        EXPECT_EQ(s.errors[0].line, c.line) << c.script;
        EXPECT_EQ(s.errors[0].message, c.message) << c.script;
    }
}

TEST(PlaytestParse, EveryBadLineIsReported) {
    // Good and bad lines alternate, which shows that the parser carries on after a fault and still
    // gives later errors their own line number.
    Script s = parse("step\nclik A\nstep\nstep x\n");
    ASSERT_EQ(s.errors.size(), 2u);
    EXPECT_EQ(s.errors[0].line, 2);
    EXPECT_EQ(s.errors[1].line, 4);
}

// ---------------------------------------------------------------- running scripts

class PlaytestRun : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so a seed or data folder that one test puts
    // into options does not carry over into the next.
    PlaytestRun() {
        Log::setEchoToStderr(false);
        options.prepare = registerProbeScenes;
    }
    // The script folder is left empty because the scripts of this fixture refer to scenes by name
    // and not by file.
    Outcome run(const std::string& script) { return runScript(script, {}, options); }
    GameOptions options;
};

// The first `n` rolls of Probe.Roll from `seed`, as log events.
std::vector<std::string> rolls(uint64_t seed, int n) {
    // A separate generator with the same seed predicts what the engine will draw. This holds only
    // while it makes the same calls in the same order as Probe::Roll.
    Random random(seed);
    std::vector<std::string> out;
    // The "log " in front is how a line passed to Log::info appears in the trace. The bounds must
    // equal those in Probe::Roll, as other bounds would give other numbers from the same seed.
    for (int i = 0; i < n; ++i) out.push_back("log roll " + std::to_string(random.range(0, 1000)));
    return out;
}

struct RunCase {
    const char* name;
    const char* script;
    int failingLine;      // 0: the script passes
    std::string message;  // the failure's message
};

// Takes the way to run a script as a function, so that fixtures with different folders and options
// can share it.
void checkCases(const std::vector<RunCase>& cases, const std::function<Outcome(const std::string&)>& run) {
    for (const RunCase& c : cases) {
        // Adds the name of the case to the report of a failed check. The checks are of the EXPECT
        // kind, so one bad case does not keep the later ones from running.
        SCOPED_TRACE(c.name);
        Outcome o = run(c.script);
        if (c.failingLine == 0) {
            EXPECT_TRUE(o.ok) << "line " << o.line << ": " << o.message;
        } else {
            EXPECT_FALSE(o.ok);
            EXPECT_EQ(o.line, c.failingLine);
            EXPECT_EQ(o.message, c.message);
        }
    }
}

// The timing cases rest on small sums. The panel appears 2 s after the click: it is still hidden
// after 1.9 s, and the wait of up to 0.2 s reaches past the mark. With frames of 0.25 s, seven
// steps make 1.75 s and the eighth reaches 2 s. A tap of space is down in the first frame and up
// in the second, so three steps log it as held once. For a velocity of 2 along z, one second moves
// Box to about z = 2, with 0.05 allowed for the physics steps.
TEST_F(PlaytestRun, CommandsThatPass) {
    // Rotations are compared as turns and not as three numbers, so 360 0 -360 equals no turn, 0
    // -270 0 equals 0 90 0, and 92 degrees is within 2.5 of 90. Settings keep their kind: 2.0
    // equals the whole number 2 but reads raw as 2.0, and the string "7" stays a string. Selecting
    // option 2 a second time changes nothing, so ping is logged once. Checks add nothing to the
    // trace, which is why "*" counts a single event after the mark.
    checkCases(
        {
            {"the build's first scene opens by itself", R"(
expect scene Lobby
expect count "scene Lobby" 1)",
             0, ""},
            {"headless, a screenshot opens the first scene and saves nothing", R"(
screenshot lobby-1.start
expect scene Lobby
expect count "scene Lobby" 1)",
             0, ""},
            {"a scene named first replaces the build's first", R"(
scene Other
expect scene Other
expect not-seen "scene Lobby")",
             0, ""},
            {"own flag and hierarchy", R"(
expect hidden UI/Panel
expect shown UI/Start
expect active UI/Start
expect shown UI/Panel/Inner
expect inactive UI/Panel/Inner)",
             0, ""},
            {"a click starts a routine that shows the panel 2 s later", R"(
click UI/Start
run 1.9
expect hidden UI/Panel
until shown UI/Panel max 0.2
expect seen "log shown UI/Panel"
expect active UI/Panel/Inner)",
             0, ""},
            {"dt sets the frame time", R"(
dt 0.25
click UI/Start
step 7
expect hidden UI/Panel
step
expect shown UI/Panel)",
             0, ""},
            {"a tap is down one frame and up the next", R"(
key tap space
step
expect count "log down space" 1
expect count "log up space" 0
step
expect count "log up space" 1
step
expect count "log held space" 1)",
             0, ""},
            {"a key held over frames", R"(
key down a
step 3
key up a
step 2
expect count "log held a" 3
expect count "log up a" 1)",
             0, ""},
            {"select fires the change only when the value changes", R"(
select UI/Choice 2
expect field UI/Choice Dropdown.value 2
expect count "log ping" 1
select UI/Choice 2
expect count "log ping" 1)",
             0, ""},
            {"move, turn and the world position", R"(
move Box 1 2 3
expect position Box 1 2 3
expect rotation Box 360 0 -360
turn Box 0 90 0
expect position Box/Arm 2 2 3 ~0.001
expect rotation Box 0 90 0
expect rotation Box 0 -270 0
expect rotation Box 180 270 180
expect rotation Box 0 92 0 ~2.5)",
             0, ""},
            {"gone: a path that names no object", R"(
expect gone Nowhere
expect gone UI/Strat
expect gone Box/Arm/Hand)",
             0, ""},
            {"several arguments, each by its parameter's type; an overload by their count", R"(
call Logic Probe.Say "one two" 2
expect count "log one two" 2
call Logic Probe.Say solo
expect count "log solo" 1
call Logic Probe.SetNames ["x","y","z"] 2
expect field Logic Probe.names ["x","y"])",
             0, ""},
            {"what an operation returns", R"(
expect result Logic Probe.NameOf 1 b
expect result Logic Probe.Speed 1.5
expect result Logic Probe.Speed 1.4 ~0.2
call Logic Probe.SetNames "[\"Reach the gate\"]" 1
expect result Logic Probe.NameOf 0 "Reach the gate"
until result Logic Probe.NameOf 0 "Reach the gate" max 0)",
             0, ""},
            {"the device ends the pointer lock", R"(
pointer release
expect seen "cursor released")",
             0, ""},
            {"velocity moves the object each physics step until set to zero", R"(
velocity Box 0 0 2
run 1
expect position Box 0 0 2 ~0.05
velocity Box 0 0 0
run 1
expect position Box 0 0 2 ~0.05)",
             0, ""},
            {"velocity sets a rigid body's velocity", R"(
velocity Ball 1 0 0
expect field Ball Rigidbody.velocity 1 0 0
run 1
expect position Ball 1 10 0 ~0.05
expect field Ball Rigidbody.drag 0
expect field Ball Rigidbody.useGravity false
velocity Ball 0 0 0
run 1
expect position Ball 1 10 0 ~0.05)",
             0, ""},
            {"settings", R"(
expect setting level absent
setting level 4
expect setting level 4
setting level absent
expect setting level absent)",
             0, ""},
            {"settings of every kind, read back the ways they are written", R"(
setting big 99999999999
expect setting big 99999999999
expect setting big raw 99999999999
setting volume 0.5
expect setting volume 0.5
expect setting volume 0.50001 ~0.001
expect setting volume raw 0.5
setting whole 2.0
expect setting whole 2
expect setting whole raw 2.0
setting page "https://example.org/a b"
expect setting page "https://example.org/a b"
setting number "7"
expect setting number "7"
setting odd raw [1,true]
expect setting odd raw [1,true]
setting spaced raw "{\"a\": null}"
expect setting spaced raw {"a":null}
setting text raw "\"x\""
expect setting text "x"
setting endless raw {"float":"inf"}
expect setting endless raw {"float":"inf"})",
             0, ""},
            {"the advertising stand-in", R"(
ads ready 2 yes
call Logic Probe.AskAd 2
expect seen "ad ask-rewarded 2 yes"
ads ready 2 no
call Logic Probe.AskAd 2
expect seen "ad ask-rewarded 2 no"
step
ad watched
expect seen "log reward")",
             0, ""},
            {"call with each kind of argument, and fields of each kind", R"(
call Logic Probe.Hit 2
expect field Logic Probe.lives 1
call Logic Probe.Scale 0.5
expect field Logic Probe.speed 0.75
expect field Logic Probe.speed 0.7 ~0.1
call Logic Probe.SetFlag true
expect field Logic Probe.flag true
call Logic Probe.Rename "big name"
expect field Logic Probe.label "big name"
call Logic Probe.SetState busy
expect field Logic Probe.state busy
call Logic Probe.SetState 0
expect field Logic Probe.state idle
call Logic Probe.Aim UI/Start
expect field Logic Probe.target UI/Start
call Logic Probe.Aim none
expect field Logic Probe.target none
expect field Logic Probe.point 1 2 3
expect field Logic Probe.point [1,2,3.00001]
expect field Logic Probe.names ["a","b"]
expect field Logic Probe.tint 255 0 0 255
expect field Logic Probe.sprite none
expect field Logic Probe.canvas UI)",
             0, ""},
            {"text, tag, time scale, enabled", R"(
expect text UI/Title "Say \"hi\" \\ bye"
expect tag Group/Twin First
expect timescale 1
call Logic Probe.Pause
expect timescale 0
expect enabled UI Canvas
call Logic Probe.CloseCanvas
expect disabled UI Canvas)",
             0, ""},
            {"event windows, wildcards and order", R"(
call Logic Probe.Ping
call Logic Probe.Ping
expect count "log ping" 2
expect order "scene Lobby" "log ping" "log ping"
mark
expect not-seen "log ping"
call Logic Probe.Say "one two"
expect seen "log one*"
expect seen "*two"
expect count "*" 1
expect order "log one two")",
             0, ""},
            {"a material asset's fields, by their scene-file names", R"(
expect asset Stone color 10 20 30 255
expect asset Stone texture Moss
expect asset Stone worldTiling 2.5
expect asset Stone worldTiling 2.4 ~0.2
expect asset Moss file moss.png)",
             0, ""},
            {"labels drawn in the last frame", R"(
call Logic Probe.SetFlag true
call Logic Probe.Rename "Score : 12"
step
expect label "Score : 12"
expect label "Score : *"
expect label "Score*")",
             0, ""},
            {"a later scene", R"(
scene Other
expect scene Other
expect shown Alone
expect seen "scene Other")",
             0, ""},
        },
        [this](const std::string& s) { return run(s); });
}

TEST_F(PlaytestRun, FailuresSayWhatWasExpectedAndWhatWasFound) {
    // Trace failures name the window they searched, either from the start or from the line of the
    // mark. The order case fails although both events exist, since "scene Lobby" was recorded
    // before the ping and nothing follows it. Inside an until, the message of the expectation is
    // kept and gets "gave up after" in front. The label cases show that labels belong to one
    // frame: once the flag is off, the next step leaves none, even though the label was drawn the
    // frame before. Choice has options 0 to 2, so 3 is the first index out of range.
    checkCases(
        {
            {"shown", "expect shown UI/Panel", 1, R"(expected "UI/Panel" shown, found it hidden)"},
            {"hidden", "expect hidden UI/Start", 1, R"(expected "UI/Start" hidden, found it shown)"},
            {"active", "expect active UI/Panel/Inner", 1,
             R"(expected "UI/Panel/Inner" active in hierarchy, found it inactive (it is shown, but a parent is hidden))"},
            {"inactive", "expect inactive UI/Start", 1,
             R"(expected "UI/Start" inactive in hierarchy, found it active)"},
            {"no object", "step\nexpect shown Nowhere", 2,
             R"(no object at "Nowhere": no root object is named "Nowhere")"},
            {"where a path stops matching", "step\nexpect shown UI/Strat", 2,
             R"(no object at "UI/Strat": "UI" has no child "Strat" (did you mean "Start"?))"},
            {"no component", "expect enabled Logic Button", 1, R"("Logic" has no Button component)"},
            {"disabled", "expect disabled UI Canvas", 1, R"(expected Canvas on "UI" disabled, found it enabled)"},
            {"text", "expect text UI/Title Bye", 1, R"(expected text "Bye" on "UI/Title", found "Say "hi" \ bye")"},
            {"no text", "expect text Box Bye", 1, R"("Box" has no Text component)"},
            {"float field", "expect field Logic Probe.speed 2", 1,
             R"(expected Probe.speed on "Logic" to be 2 (within 1e-04), found 1.5)"},
            {"float field, own tolerance", "expect field Logic Probe.speed 1.6 ~0.05", 1,
             R"(expected Probe.speed on "Logic" to be 1.6 (within 0.05), found 1.5)"},
            {"int field", "expect field Logic Probe.lives 4", 1, R"(expected Probe.lives on "Logic" to be 4, found 3)"},
            {"enum field", "expect field Logic Probe.state busy", 1,
             R"(expected Probe.state on "Logic" to be busy, found "idle")"},
            {"reference field", "call Logic Probe.Aim UI/Panel\nexpect field Logic Probe.target none", 2,
             R"(expected Probe.target on "Logic" to be none, found "UI/Panel")"},
            {"vector field", "expect field Logic Probe.point 1 2", 1,
             R"(expected Probe.point on "Logic" to be 1 2, found [1, 2, 3])"},
            {"time scale", "expect timescale 0.00001", 1, "expected time scale 1e-05, found 1"},
            {"scene", "expect scene Other", 1, R"(expected scene "Other", found "Lobby")"},
            {"setting", "expect setting level 2", 1, R"(expected setting "level" 2, found absent)"},
            {"setting absent", "setting level 5\nexpect setting level absent", 2,
             R"(expected setting "level" absent, found 5)"},
            {"setting, a string", "setting page \"y\"\nexpect setting page \"x\"", 2,
             R"(expected setting "page" "x", found the string "y")"},
            {"setting, a string for a whole number", "setting page \"7\"\nexpect setting page 7", 2,
             R"(expected setting "page" 7, found the string "7")"},
            {"setting, a number", "setting v 0.5\nexpect setting v 0.6", 2,
             R"(expected setting "v" 0.6 (within 1e-04), found the number 0.5)"},
            {"setting, a whole number for a number", "setting v 0.5\nexpect setting v 1", 2,
             R"(expected setting "v" 1, found the number 0.5)"},
            {"setting, raw", "setting odd raw [1]\nexpect setting odd raw [2]", 2,
             R"(expected setting "odd" raw [2], found raw [1])"},
            {"gone", "expect gone UI/Start", 1, R"(expected no object at "UI/Start", found one)"},
            {"rotation, half a turn off", "turn Box 0 180 0\nexpect rotation Box 0 0 360", 2,
             R"(expected "Box" turned (0, 0, 360) (within 0.01), found (0, 180, 0) (180 degrees apart))"},
            {"result", "expect result Logic Probe.NameOf 1 a", 1,
             R"(expected Probe.NameOf 1 on "Logic" to give a, found "b")"},
            {"result, a number", "expect result Logic Probe.Speed 2", 1,
             R"(expected Probe.Speed on "Logic" to give 2 (within 1e-04), found 1.5)"},
            {"result, the operation fails", "expect result Logic Probe.NameOf 5 a", 1,
             R"(expected Probe.NameOf 5 on "Logic" to give a, found that it stopped with an error: no name 5)"},
            {"result, no component", "expect result Box Probe.NameOf 0 a", 1, R"("Box" has no Probe component)"},
            {"until a result", "until result Logic Probe.NameOf 0 b max 0.1", 1,
             R"(gave up after 0.1 s: expected Probe.NameOf 0 on "Logic" to give b, found "a")"},
            {"tag", "expect tag Box Player", 1, R"(expected tag "Player" on "Box", found "Untagged")"},
            {"position", "expect position Box 0 0 1", 1,
             R"(expected "Box" at (0, 0, 1) (within 1e-04), found (0, 0, 0))"},
            {"rotation", "expect rotation Box 0 90 0", 1,
             R"(expected "Box" turned (0, 90, 0) (within 0.01), found (0, 0, 0) (90 degrees apart))"},
            {"seen", "step\nmark\nexpect seen \"log nothing\"", 3,
             R"(expected "log nothing" to be seen since the mark on line 2, found it not among 0 events)"},
            {"not seen", "expect not-seen \"scene *\"", 1,
             R"(expected "scene *" not to be seen since the start, found "scene Lobby" in frame 0)"},
            {"count", "expect count \"scene Lobby\" 2", 1,
             R"(expected "scene Lobby" 2 times since the start, found it 1 time)"},
            {"order", "call Logic Probe.Ping\nexpect order \"log ping\" \"scene Lobby\"", 2,
             R"(expected "log ping" then "scene Lobby" in that order since the start, found "log ping" but no "scene Lobby" after it)"},
            {"order, first missing", "expect order \"log x\" \"log y\"", 1,
             R"(expected "log x" then "log y" in that order since the start, found no "log x")"},
            {"until", "until shown UI/Panel max 1", 1,
             R"(gave up after 1 s: expected "UI/Panel" shown, found it hidden)"},
            {"click a hidden button", "click UI/Panel/Ok", 1,
             R"(cannot click "UI/Panel/Ok": it is inactive in hierarchy (a parent is hidden))"},
            {"click a locked button", "click UI/Locked", 1, R"(cannot click "UI/Locked": it is not interactable)"},
            {"click on a disabled canvas", "call Logic Probe.CloseCanvas\nclick UI/Start", 2,
             R"(cannot click "UI/Start": its canvas on "UI" is disabled)"},
            {"click no button", "click Box", 1, R"("Box" has no Button component)"},
            {"no asset", "expect asset Slate color 1 2 3 4", 1, R"(no asset named "Slate")"},
            {"no such field of the asset", "expect asset Stone textur Moss", 1,
             R"(asset "Stone" (a material) has no field "textur" (did you mean "texture"?))"},
            {"asset field", "expect asset Stone texture Grass", 1,
             R"(expected texture of asset "Stone" to be Grass, found "Moss")"},
            {"asset number", "expect asset Stone worldTiling 2", 1,
             R"(expected worldTiling of asset "Stone" to be 2 (within 1e-04), found 2.5)"},
            {"no label", "step\nexpect label \"Score : 12\"", 2,
             R"(expected a label "Score : 12" drawn in the last frame, found no label)"},
            {"a label of an earlier frame",
             "call Logic Probe.SetFlag true\nstep\ncall Logic Probe.SetFlag false\nstep\nexpect label probe", 5,
             R"(expected a label "probe" drawn in the last frame, found no label)"},
            {"another label", "call Logic Probe.SetFlag true\nstep\nexpect label \"Score : 12\"", 3,
             R"(expected a label "Score : 12" drawn in the last frame, found "probe")"},
            {"select out of range", "select UI/Choice 3", 1,
             R"(cannot select option 3 of "UI/Choice": it has 3 options)"},
            {"select no dropdown", "select Box 0", 1, R"("Box" has no Dropdown component)"},
            {"call no component", "call Box Probe.Ping", 1, R"("Box" has no Probe component)"},
            {"call with a missing object", "call Logic Probe.Aim Nowhere", 1,
             R"(no object at "Nowhere": no root object is named "Nowhere")"},
            {"scene not in the registry", "scene Nope", 1,
             R"(scene "Nope" could not be loaded: scene "Nope" is not in the build's scene list)"},
        },
        [this](const std::string& s) { return run(s); });
}

// A wait on the trace ends in the first frame after which its expectation holds, and
// fails as that expectation would: Space held logs "held space" in every frame.
TEST_F(PlaytestRun, WaitsOnTheTraceEndInTheFrameTheirExpectationHolds) {
    // The expectation is tested before the first frame of the wait as well, so max 0 can succeed
    // without running one. A count must match exactly: one held line from the step and two from
    // Say make 3, already past the wanted 2, and the three frames in 0.05 s raise it to 6. In the
    // case with the mark, the ping lies before it; what follows is one down line and three held
    // lines, the 4 events in the message. A not-seen that has once been broken cannot come true
    // again within the same window.
    checkCases(
        {
            {"seen", "key down Space\nuntil seen \"log held space\" max 1\nexpect count \"log held space\" 1", 0, ""},
            {"seen, an event before the wait",
             "call Logic Probe.Ping\nuntil seen \"log ping\" max 0\nexpect not-seen \"log held *\"", 0, ""},
            {"count, each frame adds one",
             "key down Space\nuntil count \"log held space\" 3 max 1\nexpect count \"log held space\" 3", 0, ""},
            {"count, past the number in one frame",
             "key down Space\nstep\ncall Logic Probe.Say \"held space\" 2\nuntil count \"log held space\" 2 max 0.05",
             4, R"(gave up after 0.05 s: expected "log held space" 2 times since the start, found it 6 times)"},
            {"order, the later one after the earlier",
             "key down Space\nstep\ncall Logic Probe.Ping\nuntil order \"log held space\" \"log ping\" \"log held "
             "space\" "
             "max 1\nexpect count \"log held space\" 2",
             0, ""},
            {"order, never", "until order \"log ping\" \"log held space\" max 0.05", 1,
             R"(gave up after 0.05 s: expected "log ping" then "log held space" in that order since the start, )"
             R"(found no "log ping")"},
            {"not seen, at once", "until not-seen \"log held *\" max 0\nexpect not-seen \"log held *\"", 0, ""},
            {"not seen, after one", "key down Space\nstep\nuntil not-seen \"log held *\" max 0.05", 3,
             R"(gave up after 0.05 s: expected "log held *" not to be seen since the start, found "log held space" in )"
             R"(frame 1)"},
            {"seen since a mark", "key down Space\ncall Logic Probe.Ping\nmark\nuntil seen \"log ping\" max 0.05", 4,
             R"(gave up after 0.05 s: expected "log ping" to be seen since the mark on line 3, found it not among 4 )"
             R"(events)"},
        },
        [this](const std::string& s) { return run(s); });
}

// The operation of `until result` runs once in each frame of the wait, the last one too.
TEST_F(PlaytestRun, AWaitOnAResultCallsItsOperationOnceAFrame) {
    // NameOf 5 throws because there are two names. An error of the operation counts as an
    // expectation not met yet, so the wait goes on to its limit and reports the error at the end.
    Outcome o = run("until result Logic Probe.NameOf 5 a max 0.05");
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.message,
              "gave up after 0.05 s: expected Probe.NameOf 5 on \"Logic\" to give a, found that it stopped with "
              "an error: no name 5");
    // The error text in the trace serves as a counter of the calls: one entry for a frame means
    // one call in it.
    std::vector<uint64_t> frames;
    // An event reads "frame N: text". The first six characters are "frame ", and std::stoull stops
    // at the colon, so "frame 3: ..." gives 3. Searching for the error text leaves out the other
    // events.
    for (const std::string& e : o.recentEvents)
        if (e.find("no name 5") != std::string::npos) frames.push_back(std::stoull(e.substr(6)));
    // The 0 is the test made before the wait runs any frame; 1 to 3 are the frames that fit into
    // 0.05 s. A repeated number would mean a second call in the same frame.
    EXPECT_EQ(frames, (std::vector<uint64_t>{0, 1, 2, 3})) << ::testing::PrintToString(o.recentEvents);
}

TEST_F(PlaytestRun, ASeedReplaysTheRandomNumbers) {
    // seed is a set-up: it opens no scene by itself.
    const auto first = rolls(42, 2);
    // The script rolls twice, sets the seed again and rolls once more, so the expected order is
    // first, second, first. Loading Lobby between the seed and the first roll must not draw from
    // the engine's random numbers, or the predicted values would be shifted.
    Outcome o =
        run("seed 42\nscene Other\nexpect not-seen \"scene Lobby\"\nscene Lobby\ncall Logic Probe.Roll\n"
            "call Logic Probe.Roll\nseed 42\ncall Logic Probe.Roll\nexpect order \"" +
            first[0] + "\" \"" + first[1] + "\" \"" + first[0] + "\"");
    EXPECT_TRUE(o.ok) << o.line << ": " << o.message;
}

TEST_F(PlaytestRun, TheGivenSeedStartsEveryScript) {
    options.seed = 9;
    // The second round expects the first number again. It would fail if the generator's state were
    // carried over from one script to the next.
    for (int i = 0; i < 2; ++i) {
        // The script has no seed command of its own, so the number can come only from the seed in
        // the options.
        Outcome o = run("call Logic Probe.Roll\nexpect seen \"" + rolls(9, 1)[0] + "\"");
        EXPECT_TRUE(o.ok) << o.message;
    }
}

TEST_F(PlaytestRun, AFailureStopsTheScriptAndKeepsTheLastEvents) {
    // The third line would log "late". Its absence from the events below proves that nothing runs
    // after the failed expectation.
    Outcome o = run("call Logic Probe.Ping\nexpect shown UI/Panel\ncall Logic Probe.Say late");
    // The script must fail for the line and the events to mean anything, so the test ends here if
    // it passed.
    ASSERT_FALSE(o.ok);
    EXPECT_EQ(o.line, 2);
    // The whole list is compared. Both entries carry frame 0, because the scene opens and the call
    // runs before any step is made.
    EXPECT_EQ(o.recentEvents, (std::vector<std::string>{"frame 0: scene Lobby", "frame 0: log ping"}));
}

TEST_F(PlaytestRun, AParseErrorRunsNothing) {
    // The fault stands on the last line, after two good ones, so the parser has to read the whole
    // script before the outcome can name it.
    Outcome o = run("setting level 1\nstep\nclik X");
    ASSERT_FALSE(o.ok);
    EXPECT_EQ(o.line, 3);
    // A parse error comes out as the plain text of the parser, with the line kept apart in its own
    // field.
    EXPECT_EQ(o.message, R"(unknown command "clik" (did you mean "click"?))");
}

TEST_F(PlaytestRun, EachScriptGetsAFreshGameAndSettingsStore) {
    // The 3 s run is longer than the 2 s delay, so this game ends with the panel shown and a
    // stored level. The second script must find neither.
    EXPECT_TRUE(run("setting level 3\nstep\nclick UI/Start\nrun 3").ok);
    Outcome o = run("expect setting level absent\nexpect hidden UI/Panel");
    EXPECT_TRUE(o.ok) << o.message;
}

TEST_F(PlaytestRun, AGivenDataFolderIsShared) {
    // The process id in the name separates test processes that share the temporary folder.
    auto dir = std::filesystem::temp_directory_path() / ("truant-playtest-shared-" + std::to_string(::getpid()));
    // A folder left by an earlier process with the same id would bring its settings along, so it
    // is removed before use.
    std::filesystem::remove_all(dir);
    // With a data folder given, the settings outlive the game that wrote them. Without one, as in
    // the test before, the next script starts with none.
    options.dataDir = dir;
    EXPECT_TRUE(run("setting level 3").ok);
    // This is a new game, so the value can have reached it only through the folder.
    Outcome o = run("expect setting level 3");
    EXPECT_TRUE(o.ok) << o.message;
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace truant::playtest

// ---------------------------------------------------------------- scene files

namespace truant::playtest {
namespace {

// Works with a small game on disk in place of the scenes built in code: an assets folder with a
// build list, and beside it a tests folder with scene files that scripts refer to. The tests may
// overwrite these files, since the fixture writes them anew for each test.
class PlaytestFiles : public ::testing::Test {
protected:
    PlaytestFiles() {
        Log::setEchoToStderr(false);
        folder = std::filesystem::temp_directory_path() / ("truant-playtest-files-" + std::to_string(::getpid()));
        // Removes what a run that was cut short may have left under this name, so that no old file
        // takes part in a test.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "assets" / "scenes");
        std::filesystem::create_directories(folder / "tests");
        // The file in the build list is relative to the assets folder, where the next call puts
        // it.
        write("assets/build.json", R"({"scenes": [{"name": "Level", "file": "scenes/level.json"}]})");
        write("assets/scenes/level.json", R"({"name": "Level", "objects": [{"name": "Old"}]})");
        // Has the same scene name as the one in the build but another object, so Old or New tells
        // which of the two files was loaded.
        write("tests/new_level.json", R"({"name": "Level", "objects": [{"name": "New"}]})");
        write("tests/extra.json", R"({"name": "Extra", "objects": [{"name": "Thing", "tag": "Player"}]})");
        // The component type is misspelled on purpose, to get a load error that points into the
        // file.
        write("tests/broken.json",
              R"({"name": "Broken", "objects": [{"name": "A", "components": [{"type": "Buton"}]}]})");
        write("tests/nameless.json", R"({"objects": []})");
        // No prepare function is set, so the scenes known here come from the build list and the
        // files that scripts name.
        options.assetsDir = folder / "assets";
    }
    // GoogleTest destroys the fixture even after a failed ASSERT has left the test body early, so
    // the folder goes then too.
    ~PlaytestFiles() override { std::filesystem::remove_all(folder); }
    // Replaces a file that exists already. The stream is a temporary that closes at the end of the
    // statement, so the text is on disk before a script reads it.
    void write(const std::string& name, const std::string& text) { std::ofstream(folder / name) << text; }
    // Passes the tests folder as the place of the script, which is why "extra.json" in a script
    // means tests/extra.json.
    Outcome run(const std::string& script) { return runScript(script, folder / "tests", options); }

    std::filesystem::path folder;
    GameOptions options;
};

// A worker that dies mid-script leaves its fresh store; the runner removes it by the
// worker's id, and only its (ids above the system's largest, so no process has them).
TEST(FreshStores, ThoseOfAProcessThatDiedAreRemovedByItsId) {
    const std::filesystem::path temp = std::filesystem::temp_directory_path();
    // The second id is the first with one more digit. A match on the leading characters alone
    // would take its folder as well, so the comparison has to include the dash after the id.
    const std::filesystem::path dead = temp / "truant-playtest-4194399-1-0",
                                other = temp / "truant-playtest-41943990-1-0";
    // The inner folder makes the store non-empty, so it goes away only if the removal includes its
    // contents.
    std::filesystem::create_directories(dead / "inside");
    std::filesystem::create_directories(other);
    removeFreshStoresOf(4194399);
    EXPECT_FALSE(std::filesystem::exists(dead));
    EXPECT_TRUE(std::filesystem::exists(other));
    // The removal under test must leave this one, so the test clears it itself.
    std::filesystem::remove_all(other);
}

// Many scripts at once: on workers, each outcome is the one the script gives when run here.
TEST_F(PlaytestFiles, OutcomesFromWorkersAreThoseOfTheScriptsRunHere) {
    // The 1.5 s come before a change of scene, and the seconds checked below must still be 1.5 at
    // the end.
    write("tests/runs.playtest", "run 1.5\nscene extra.json\nexpect shown Thing\n");
    write("tests/steps.playtest", "dt 0.25\nstep 3\n");
    // Fails on its last line after two steps and a change of scene, so its outcome has a line, a
    // message and events to compare.
    write("tests/fails.playtest", "step 2\nscene extra.json\nexpect scene Level\n");
    write("tests/unparsed.playtest", "frobnicate\n");
    std::vector<std::string> files;
    // "missing" has no file behind it. It comes last, so its outcome must still be reported as
    // number 4.
    for (const char* name : {"runs", "steps", "fails", "unparsed", "missing"})
        files.push_back((folder / "tests" / (std::string(name) + ".playtest")).string());
    // With one job the scripts give the reference outcomes. The checks on them make sure that the
    // later comparison is not between two equally empty results.
    const std::vector<Outcome> here = runScriptFiles(files, options, 1);
    ASSERT_EQ(here.size(), files.size());
    EXPECT_DOUBLE_EQ(here[0].gameSeconds, 1.5);
    EXPECT_DOUBLE_EQ(here[1].gameSeconds, 0.75);
    EXPECT_EQ(here[2].message, R"(expected scene "Level", found "Extra")");
    EXPECT_FALSE(here[2].recentEvents.empty());

    std::vector<size_t> reported;
    // Three workers share five files, so at least one of them has to take more than one script.
    const std::vector<Outcome> onWorkers =
        runScriptFiles(files, options, 3, [&](size_t index, const Outcome&) { reported.push_back(index); });
    // The indices have to arrive in the order of the files, whichever worker finishes first.
    EXPECT_EQ(reported, (std::vector<size_t>{0, 1, 2, 3, 4}));
    // The loop below indexes both lists by file, so their sizes must agree before it starts.
    ASSERT_EQ(onWorkers.size(), files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i]);
        EXPECT_EQ(onWorkers[i].ok, here[i].ok);
        EXPECT_EQ(onWorkers[i].line, here[i].line);
        EXPECT_EQ(onWorkers[i].message, here[i].message);
        EXPECT_EQ(onWorkers[i].recentEvents, here[i].recentEvents);
        // Plain equality is meant here: the number from a worker must be the same double, not a
        // rounded one.
        EXPECT_EQ(onWorkers[i].gameSeconds, here[i].gameSeconds);
    }
}

TEST_F(PlaytestFiles, ScenesFromFilesAndTheBuildList) {
    // Registering a file does not load it, so Level is still the scene after the register line.
    // Loading new_level.json takes over the name Level: when the script goes to Extra and back by
    // name, it finds New and not Old. The error for broken.json gives the place inside the file as
    // a path, where /objects/0/components/0/type is the type of the first component of the first
    // object.
    checkCases(
        {
            {"the build's first scene", "expect scene Level\nexpect shown Old", 0, ""},
            {"a file relative to the script", "scene extra.json\nexpect scene Extra\nexpect tag Thing Player", 0, ""},
            {"a registered file loads by name",
             "register extra.json\nexpect scene Level\nscene Extra\nexpect shown Thing", 0, ""},
            {"a file replaces the build entry of its name for the rest of the run", R"(
scene new_level.json
expect shown New
scene extra.json
scene Level
expect shown New)",
             0, ""},
            {"a bad file", "scene broken.json", 1,
             R"(scene "Broken" could not be loaded: )" + (folder / "tests" / "broken.json").string() +
                 R"(: /objects/0/components/0/type: unknown component type "Buton" (did you mean "Button"?))"},
            {"a file without a name", "register nameless.json", 1,
             "cannot use the scene file \"nameless.json\": " + (folder / "tests" / "nameless.json").string() +
                 R"(: /: a scene needs a "name" (a non-empty string))"},
        },
        [this](const std::string& s) { return run(s); });
}

TEST_F(PlaytestFiles, IncludedStepsRunInPlaceAndFailuresNameTheirFile) {
    std::filesystem::create_directories(folder / "tests" / "steps");
    // check.steps exists in the steps folder and not in tests, so this include works only if paths
    // are taken from the folder of the file that contains them.
    write("tests/steps/load.steps", "scene extra.json\ninclude check.steps\n");
    write("tests/steps/check.steps", "# the included folder is the base of its own paths\nexpect shown Thing\n");
    // The first line passes and the second fails, so the message has to say 2 for this file, apart
    // from the line of the include.
    write("tests/steps/wrong.steps", "step\nexpect shown Nothing\n");
    // The bad line comes after a good one. The error must appear before that first step runs,
    // which means that included files are read along with the script.
    write("tests/steps/bad.steps", "step\nstep 0\n");
    // Without a check for a file that includes itself, reading this one would never end.
    write("tests/steps/loop.steps", "include loop.steps\n");
    // A scene file next to load.steps, where that script's relative path is looked up.
    write("tests/steps/extra.json", R"({"name": "Extra", "objects": [{"name": "Thing"}]})");
    checkCases(
        {
            {"nested includes run in place", "include steps/load.steps\nexpect scene Extra", 0, ""},
            {"a failure names the include line and the included file's line", "step\ninclude steps/wrong.steps", 2,
             "in steps/wrong.steps:2: no object at \"Nothing\": no root object is named \"Nothing\""},
            {"a bad line of an included file runs nothing", "include steps/bad.steps", 1,
             "in steps/bad.steps:2: step: the number of frames must be at least 1"},
            {"an include of itself", "include steps/loop.steps", 1,
             "in steps/loop.steps:1: include: \"loop.steps\" includes itself"},
            {"a missing file", "include steps/none.steps", 1,
             "include: cannot read \"steps/none.steps\": No such file or directory"},
            {"one file only", "include a b", 1,
             "include: one file is needed, the path of a playtest relative to this script"},
        },
        [this](const std::string& s) { return run(s); });
}

TEST_F(PlaytestFiles, BrokenAssetsFailEveryScript) {
    // Replaces the good build list from the fixture with JSON that breaks off after its first
    // character.
    write("assets/build.json", "{");
    Outcome o = run("step");
    ASSERT_FALSE(o.ok);
    EXPECT_EQ(o.line, 0);
    // Searching backwards from position 0 can find the text only at the very start, so this checks
    // the beginning of the message. The loader's own words after it are left open.
    EXPECT_EQ(o.message.rfind("the game's assets could not be loaded: ", 0), 0u) << o.message;
}

}  // namespace
}  // namespace truant::playtest
