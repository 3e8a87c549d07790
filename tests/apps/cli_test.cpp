// The truant program's command line: output lines and exit codes; the trace format.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <sstream>

#include "platform/engine/engine.h"
#include "truant/cli.h"
#include "truant/trace.h"

namespace truant::app {
namespace {

namespace fs = std::filesystem;

// Gives each test a fresh temporary folder and runs the command line inside the test process, with
// its output and errors caught in two strings. The folder's name holds the process id, so test
// processes running at the same time do not delete each other's files.
class CommandLine : public ::testing::Test {
protected:
    CommandLine() {
        Log::setEchoToStderr(false);
        folder = fs::temp_directory_path() / ("truant-cli-" + std::to_string(::getpid()));
        // Clears what an earlier process with the same id may have left; a folder that is not
        // there is no error.
        fs::remove_all(folder);
        fs::create_directories(folder / "assets");
    }
    ~CommandLine() override { fs::remove_all(folder); }

    std::string script(const std::string& name, const std::string& text) {
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before its path is handed out.
        std::ofstream(folder / name) << text;
        return (folder / name).string();
    }
    int run(std::vector<std::string> args) {
        // Both strings are emptied first, so the expectations after a run see that run's text
        // alone.
        out.str("");
        err.str("");
        return runCommandLine(args, out, err);
    }
    std::string assets() const { return (folder / "assets").string(); }
    // A scene of one object, D, with a Probe.
    void probeScene() {
        std::ofstream(folder / "probe.json")
            << R"({"name": "P", "objects": [{"name": "D", "components": [{"type": "Probe"}]}]})";
    }

    fs::path folder;
    std::ostringstream out, err;
};

// One script passes, one fails on its second line and one does not exist. The missing one is still
// reported after the failure, so a failed script does not end the run, and a single failure is
// enough for exit code 1.
TEST_F(CommandLine, TestPrintsALinePerScriptAndATally) {
    std::string good = script("good.playtest", "# nothing to see\nexpect timescale 1\n");
    std::string bad = script("bad.playtest", "step\nexpect setting coins 1\n");
    std::string missing = (folder / "missing.playtest").string();
    EXPECT_EQ(run({"test", "--assets", assets(), good, bad, missing}), 1);
    EXPECT_EQ(out.str(), "ok " + good + "\nFAILED " + bad + ":2: expected setting \"coins\" 1, found absent\nFAILED " +
                             missing + ": cannot read the script: No such file or directory\n1 passed, 2 failed\n");
    // The other spelling of the option, with an equals sign. A script named twice runs and counts
    // twice.
    EXPECT_EQ(run({"test", "--assets=" + assets(), good, good}), 0);
    EXPECT_EQ(out.str(), "ok " + good + "\nok " + good + "\n2 passed, 0 failed\n");
}

// On workers the lines are those of the run one after the other, in the scripts' order.
TEST_F(CommandLine, ScriptsOnWorkersPrintWhatTheyPrintOneAfterTheOther) {
    probeScene();
    std::vector<std::string> scripts;
    // Script 0 runs 9 frames and script 8 runs 1. Scripts 1, 4 and 7 expect a timescale of 2 and
    // fail; with the missing script added below that makes 4 failures and 6 passes.
    for (int i = 0; i < 9; ++i) {
        const std::string n = std::to_string(i);
        // Longer runs first, so that later scripts end sooner; every third one fails, after events.
        scripts.push_back(script("s" + n + ".playtest", "scene probe.json\ncall D Probe.Ping\nrun " +
                                                            std::to_string(9 - i) + "\nexpect timescale " +
                                                            (i % 3 == 1 ? "2" : "1") + "\n"));
    }
    scripts.push_back((folder / "missing.playtest").string());
    std::vector<std::string> args = {"test", "--assets", assets()};
    args.insert(args.end(), scripts.begin(), scripts.end());
    std::vector<std::string> oneByOne = args;
    // The option goes in at index 1, just after the command name, which must stay first.
    oneByOne.insert(oneByOne.begin() + 1, "--jobs=1");
    // The failures' last events are printed too.
    const char* quiet = std::getenv("TRUANT_QUIET");
    // The value is copied because the pointer from getenv may no longer be valid once the variable
    // is unset.
    const std::optional<std::string> wasQuiet = quiet ? std::optional<std::string>(quiet) : std::nullopt;
    ::unsetenv("TRUANT_QUIET");
    ASSERT_EQ(run(oneByOne), 1);
    // Copies are needed here, since the next run empties both streams.
    const std::string expected = out.str(), expectedErr = err.str();
    EXPECT_NE(expected.find("6 passed, 4 failed\n"), std::string::npos) << expected;
    // Script 7 is one of the three that fail (7 % 3 is 1). Its expectation is the fourth line,
    // after scene, call and run, and both events come from frame 0.
    EXPECT_NE(
        expectedErr.find(scripts[7] + ": the last events before line 4:\n  frame 0: scene P\n  frame 0: log ping\n"),
        std::string::npos)
        << expectedErr;
    // Covers the short and long spellings, with the number attached or as its own word. With 64
    // workers there are more of them than the 10 scripts.
    const std::vector<std::vector<std::string>> jobOptions = {{"-j3"}, {"--jobs=4"}, {"-j", "10"}, {"--jobs", "64"}};
    for (const auto& jobs : jobOptions) {
        std::vector<std::string> onWorkers = args;
        onWorkers.insert(onWorkers.begin() + 1, jobs.begin(), jobs.end());
        // An EXPECT rather than an ASSERT lets the remaining job counts be tried after one
        // differs; the message names the option that did.
        EXPECT_EQ(run(onWorkers), 1) << jobs[0];
        EXPECT_EQ(out.str(), expected) << jobs[0];
        EXPECT_EQ(err.str(), expectedErr) << jobs[0];
    }
    // The default is a worker per core.
    EXPECT_EQ(run(args), 1);
    EXPECT_EQ(out.str(), expected);
    EXPECT_EQ(err.str(), expectedErr);
    // A variable that was not set before stays unset.
    if (wasQuiet) ::setenv("TRUANT_QUIET", wasQuiet->c_str(), 1);
}

// A worker that dies fails the script it ran with the signal; the others still run.
TEST_F(CommandLine, AWorkerThatDiesFailsItsScriptWithTheSignal) {
    probeScene();
    const std::string good = script("good.playtest", "expect timescale 1\n");
    const std::string killed = script("killed.playtest", "scene probe.json\ncall D Probe.Kill\n");
    // The deadly script comes twice between good ones, so with two workers the run must go on
    // after both have been lost. Three good runs and two killed ones give the tally.
    EXPECT_EQ(run({"test", "-j", "2", "--assets", assets(), good, killed, good, killed, good}), 1);
    // Signal 9 cannot be caught, so the worker has no chance to report anything itself; the text
    // has to come from the process that waits for it.
    const std::string died = "FAILED " + killed + ": its worker process stopped: killed by signal 9 (Killed)\n";
    const std::string ok = "ok " + good + "\n";
    EXPECT_EQ(out.str(), ok + died + ok + died + ok + "3 passed, 2 failed\n");
}

// The first script stores coins 7 and the second expects to find it. Without a data folder the
// second fails, because nothing is carried from one script to the next.
TEST_F(CommandLine, ScriptsShareASettingsStoreOnlyWhenADataFolderIsGiven) {
    std::string set = script("set.playtest", "setting coins 7\nstep\n");
    std::string read = script("read.playtest", "expect setting coins 7\n");
    EXPECT_EQ(run({"test", "--assets", assets(), set, read}), 1);
    std::string data = (folder / "data").string();
    EXPECT_EQ(run({"test", "--assets", assets(), "--data-dir", data, set, read}), 0) << out.str();
    EXPECT_TRUE(fs::exists(folder / "data" / "settings.json"));
    // The order is reversed here, yet reading first passes: the 7 is still in the data folder from
    // the run before. This also shows that an explicit single job is accepted with a data folder.
    EXPECT_EQ(run({"test", "--assets", assets(), "--jobs", "1", "--data-dir", data, read, set}), 0) << err.str();
    // Two jobs could run the scripts in either order, so the combination is refused as a usage
    // error, with 2 rather than the 1 of a failed script.
    EXPECT_EQ(run({"test", "--assets", assets(), "--jobs", "2", "--data-dir", data, read, set}), 2);
    EXPECT_EQ(err.str(),
              "truant test: --jobs must be 1 with --data-dir: the scripts share its settings store, so they run one "
              "after the other, in the order given\n");
}

TEST_F(CommandLine, UsageErrorsExitWithTwo) {
    // Each list is a command line that must be turned down before any work is done. The numbers
    // cover zero, negative, fractional, too large, not finite and not a number at all. The pair of
    // 3600 seconds at 0.000001 a frame would ask for 3.6 billion frames.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"bogus"},
        {"test"},
        {"test", "--frobnicate", "x", "a.playtest"},
        {"test", "--data-dir"},
        {"test", "--assets", "/no/such/folder", "a.playtest"},
        {"run", "--dt", "0"},
        {"run", "--dt", "1e300"},
        {"run", "--dt", "3601"},
        {"run", "--dt", "1e-7"},
        {"run", "--dt", "nan"},
        {"run", "--seconds", "soon"},
        {"run", "--seconds", "-1"},
        {"run", "--seconds", "1e300"},
        {"run", "--seconds", "inf"},
        {"run", "--seconds", "86401"},
        {"run", "--seconds", "3600", "--dt", "0.000001"},
        {"run", "extra"},
        {"run", "--seed", "-3"},
        {"run", "--seed", "1.5"},
        {"test", "--seed", "x", "a.playtest"},
        {"test", "--jobs", "0", "a.playtest"},
        {"test", "--jobs=-1", "a.playtest"},
        {"test", "-j", "two", "a.playtest"},
        {"test", "-j", "1.5", "a.playtest"},
        {"test", "--jobs", "1025", "a.playtest"},
        {"test", "--jobs", "99999999999999999999", "a.playtest"},
        {"test", "--jobs=", "a.playtest"},
        {"test", "a.playtest", "-j"},
        {"test", "--data-dir", "d", "--jobs", "2", "a.playtest"},
        {"test", "-j2", "--data-dir", "d", "a.playtest"},
        {"check"},
        {"schema", "extra"},
    };
    for (auto& args : cases) {
        std::string line;
        // Joins the arguments into one line so that a failure shows which command it was.
        for (auto& a : args) line += a + " ";
        EXPECT_EQ(run(args), 2) << line;
        EXPECT_FALSE(err.str().empty()) << line;
    }
}

// Scripts and scenes are read only from regular files: anything else is refused by name,
// with the reason, and the command fails (a FIFO must not hang it).
TEST_F(CommandLine, FilesThatAreNotRegularFilesAreRefusedByName) {
    fs::create_directories(folder / "somedir");
    // A folder may carry a scene's file extension, so the name alone must not decide what it is.
    fs::create_directories(folder / "dir.json");
    const std::string fifo = (folder / "fifo.json").string();
    // Nothing opens this FIFO for writing, so an ordinary blocking open for reading would wait
    // forever.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folderReason = ": it is a folder, not a regular file";
    const std::string fifoReason = ": it is a FIFO, not a regular file";
    const std::string deviceReason = ": it is a character device, not a regular file";
    const std::string data = (folder / "data").string();

    // The path and the reason are checked separately, so the wording around them may differ
    // between commands.
    struct Case {
        std::vector<std::string> args;
        std::string path, reason;
    };
    const std::string somedir = (folder / "somedir").string(), dirJson = (folder / "dir.json").string();
    const std::vector<Case> cases = {
        {{"test", "--assets", assets(), somedir}, somedir, folderReason},
        {{"test", "--assets", assets(), fifo}, fifo, fifoReason},
        {{"test", "--assets", assets(), "/dev/null"}, "/dev/null", deviceReason},
        {{"check", "--assets", assets(), dirJson}, dirJson, folderReason},
        {{"check", "--assets", assets(), fifo}, fifo, fifoReason},
        {{"check", "--assets", assets(), "/dev/zero"}, "/dev/zero", deviceReason},
        {{"run", "--assets", assets(), "--data-dir", data, "--scene", dirJson}, dirJson, folderReason},
        {{"run", "--assets", assets(), "--data-dir", data, "--scene", fifo}, fifo, fifoReason},
    };
    for (const Case& c : cases) {
        std::string line;
        for (auto& a : c.args) line += a + " ";
        // These are well-formed commands that fail on a file, hence 1 and not the 2 of a usage
        // error.
        EXPECT_EQ(run(c.args), 1) << line;
        // The commands do not all report on the same stream, so both texts are searched together.
        std::string said = out.str() + err.str();
        EXPECT_NE(said.find(c.path), std::string::npos) << line << "\n" << said;
        EXPECT_NE(said.find(c.reason), std::string::npos) << line << "\n" << said;
        // A refused script still counts as a failed one in the tally; the other commands print no
        // tally.
        if (c.args[0] == "test") {
            EXPECT_NE(said.find("0 passed, 1 failed"), std::string::npos) << said;
        }
        // /dev/zero never ends, so reading it whole would run out of memory. The absence of this
        // word shows that the refusal did not come from a failed allocation.
        EXPECT_EQ(said.find("bad_alloc"), std::string::npos) << line << "\n" << said;
    }
    // A file larger than a scene may be: only its size is looked at (sparse, nothing written).
    const std::string huge = (folder / "huge.json").string();
    std::ofstream(huge).close();
    // 64 shifted left by 20 is 67108864 bytes, exactly 64 MiB; the one added byte makes this the
    // smallest size over the limit.
    fs::resize_file(huge, (64u << 20) + 1);
    EXPECT_EQ(run({"check", "--assets", assets(), huge}), 1);
    EXPECT_EQ(out.str(), huge + ": cannot read the file: it is larger than 64 MiB\n");
}

// Names that come from a script or a scene are shown escaped: a terminal shows every byte.
TEST_F(CommandLine, NamesFromFilesAreShownEscaped) {
    // Byte 1b starts a terminal control sequence, here the one that clears the screen, and byte ff
    // cannot occur in valid UTF-8. The first is shown as a Unicode escape and the second as a hex
    // byte.
    std::string bad = script("names.playtest", "click \"Menu\x1b[2J\xff\"\n");
    EXPECT_EQ(run({"test", "--assets", assets(), bad}), 1);
    EXPECT_EQ(out.str(), "FAILED " + bad +
                             ":1: no object at \"Menu\\u001b[2J\\xff\": no root object is named "
                             "\"Menu\\u001b[2J\\xff\"\n0 passed, 1 failed\n");
    // In a raw string the backslashes reach the file as they are, so it is the JSON parser that
    // makes the characters. The key then holds a NUL, which would cut a C string short, and
    // U+202E, which makes a terminal show the text after it from right to left.
    std::ofstream(folder / "names.json") << R"({"name": "N", "objects": [{"name": "A", "posi\u0000tion\u202e": 1}]})";
    EXPECT_EQ(run({"check", "--assets", assets(), (folder / "names.json").string()}), 1);
    // The key is escaped in both places it appears, the path and the message, and the suggestion
    // still finds the nearest known key.
    EXPECT_EQ(out.str(), (folder / "names.json").string() +
                             ": /objects/0/posi\\u0000tion\\u202e: unknown key \"posi\\u0000tion\\u202e\" of an object "
                             "(did you mean \"position\"?)\n");
}

TEST_F(CommandLine, HelpNamesEveryCommand) {
    EXPECT_EQ(run({"--help"}), 0);
    for (const char* c : {"truant run", "truant test", "truant check", "truant schema", "--data-dir", "--trace"})
        EXPECT_NE(out.str().find(c), std::string::npos) << c;
}

TEST_F(CommandLine, RunWithoutABuildListFails) {
    // The assets folder is empty and no --scene is given, so nothing says which scene to start
    // with.
    EXPECT_EQ(run({"run", "--assets", assets(), "--seconds", "1", "--data-dir", (folder / "data").string()}), 1);
    EXPECT_NE(err.str().find("the build's scene list is empty"), std::string::npos) << err.str();
}

TEST_F(CommandLine, RunPlaysAScenePerFrameAndWritesTheTrace) {
    // The build list lets the run below start without --scene: its one entry leads to start.json.
    std::ofstream(folder / "assets" / "build.json") << R"({"scenes": [{"name": "Start", "file": "start.json"}]})";
    // The speaker plays as soon as it is enabled, so loading the scene is enough to put a sound
    // event in the trace.
    std::ofstream(folder / "assets" / "start.json") << R"({"name": "Start", "assets": {"beep": {"kind": "sound"}},
        "objects": [{"name": "Speaker", "components": [{"type": "AudioSource",
                     "fields": {"clip": {"asset": "beep"}, "playOnEnable": true}}]}]})";
    std::ofstream(folder / "other.json") << R"({"name": "Other", "objects": []})";
    std::string trace = (folder / "trace.jsonl").string();
    std::string data = (folder / "data").string();
    ASSERT_EQ(
        run({"run", "--assets", assets(), "--data-dir", data, "--seconds", "1", "--dt", "0.25", "--trace", trace}), 0)
        << err.str();
    std::ifstream in(trace);
    std::vector<json> lines;
    // A line that is not valid JSON makes parse throw, which fails the test; no separate check is
    // needed.
    for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
    ASSERT_FALSE(lines.empty());
    std::vector<std::string> events;
    for (auto& l : lines) events.push_back(l["event"]);
    // Only the presence of the two events is tested, so others may be added to the trace without
    // breaking this.
    EXPECT_NE(std::find(events.begin(), events.end(), "scene Start"), events.end());
    EXPECT_NE(std::find(events.begin(), events.end(), "sound beep"), events.end());

    // Without --trace the trace is the program's output.
    ASSERT_EQ(run({"run", "--assets", assets(), "--data-dir", data, "--seconds", "0", "--scene",
                   (folder / "other.json").string()}),
              0)
        << err.str();
    // With zero seconds to play, the loading of the scene in frame 0 is the only event, so the
    // whole output can be compared.
    EXPECT_EQ(out.str(), "{\"frame\": 0, \"time\": 0, \"event\": \"scene Other\"}\n");
    // A scene that cannot be found is a failed run, exit code 1, not a usage error.
    EXPECT_EQ(run({"run", "--assets", assets(), "--data-dir", data, "--scene", "Nowhere"}), 1);
}

TEST_F(CommandLine, RunWithFrameTimesEndsWithTheirMedianAndTail) {
    std::ofstream(folder / "other.json") << R"({"name": "Other", "objects": []})";
    const std::string data = (folder / "data").string(), scene = (folder / "other.json").string();
    // Each line read replaces the one before, so the last stays. The newline at the end of the
    // text does not produce an extra empty line.
    auto lastLine = [&] {
        std::string text = out.str(), last;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) last = line;
        return last;
    };
    ASSERT_EQ(run({"run", "--assets", assets(), "--data-dir", data, "--scene", scene, "--seconds", "1", "--dt", "0.25",
                   "--frame-times"}),
              0)
        << err.str();
    // One second at 0.25 a frame gives the 4 frames. The times differ from run to run, so they are
    // captured instead of compared with fixed values.
    const std::regex summary(R"(frame time over 4 frames: median ([0-9.]+) µs, 99th percentile ([0-9.]+) µs)");
    std::smatch m;
    const std::string last = lastLine();
    ASSERT_TRUE(std::regex_match(last, m, summary)) << out.str();
    // The median cannot exceed the 99th percentile of the same frames; that holds on a machine of
    // any speed.
    EXPECT_LE(std::stod(m[1]), std::stod(m[2]));
    // Searching backwards from position 0 can match only at the start, so this tests that the
    // trace comes before the summary.
    EXPECT_EQ(out.str().rfind("{\"frame\": 0, \"time\": 0, \"event\": \"scene Other\"}\n", 0), 0u) << out.str();

    // With the trace in a file, the figures are all that is printed.
    ASSERT_EQ(run({"run", "--assets", assets(), "--data-dir", data, "--scene", scene, "--seconds", "0", "--trace",
                   (folder / "trace.jsonl").string(), "--frame-times"}),
              0);
    // Zero seconds play no frame, so there is no median to give and the summary says none.
    EXPECT_EQ(out.str(), "frame time over 0 frames: none\n");
    EXPECT_EQ(run({"run", "--frame-times=yes"}), 2);
    EXPECT_NE(err.str().find("--frame-times takes no value"), std::string::npos) << err.str();
}

TEST_F(CommandLine, TheSeedOptionStartsTheRandomNumbers) {
    std::ofstream(folder / "dice.json")
        << R"({"name": "Dice", "objects": [{"name": "D", "components": [{"type": "Probe"}]}]})";
    std::string script = (folder / "roll.playtest").string();
    // The expected number is drawn here from the same generator and seed, so the test does not
    // depend on a number written down by hand.
    Random random(77);
    const std::string roll = "roll " + std::to_string(random.range(0, 1000));
    std::ofstream(script) << "scene dice.json\ncall D Probe.Roll\nexpect seen \"log " << roll << "\"\n";
    EXPECT_EQ(run({"test", "--assets", assets(), "--seed", "77", script}), 0) << out.str();
    // The script still expects the roll of seed 77. Its failure under 78 shows that the option
    // really reaches the generator.
    EXPECT_EQ(run({"test", "--assets", assets(), "--seed", "78", script}), 1) << out.str();
}

TEST_F(CommandLine, CheckAndSchema) {
    std::ofstream(folder / "good.json") << R"({"name": "Good", "objects": [{"name": "A"}]})";
    // Both objects carry the id x. The error is reported at the second, index 1, where the id is
    // repeated.
    std::ofstream(folder / "bad.json")
        << R"({"name": "Bad", "objects": [{"name": "A", "id": "x"}, {"name": "B", "id": "x"}]})";
    EXPECT_EQ(run({"check", "--assets", assets(), (folder / "good.json").string()}), 0);
    EXPECT_EQ(out.str(), "");
    // The good file comes first and the bad one second, so one bad file among several decides the
    // exit code.
    EXPECT_EQ(run({"check", "--assets", assets(), (folder / "good.json").string(), (folder / "bad.json").string()}), 1);
    EXPECT_NE(out.str().find((folder / "bad.json").string() + ": /objects/1/id"), std::string::npos) << out.str();
    EXPECT_EQ(run({"schema"}), 0);
    // With exceptions turned off, text that is not JSON gives a discarded value, which is not an
    // object and fails the next line.
    json schema = json::parse(out.str(), nullptr, false);
    EXPECT_TRUE(schema.is_object());
}

TEST(Trace, OneJsonObjectPerLineWithShortestNumbers) {
    // A whole number is written without a decimal point, so 0.0 becomes 0, and 0.05 is written
    // without the digits of its binary rounding error.
    EXPECT_EQ(traceLine(0, 0.0, "scene Menu"), R"({"frame": 0, "time": 0, "event": "scene Menu"})");
    EXPECT_EQ(traceLine(3, 0.05, "log say \"hi\""), R"({"frame": 3, "time": 0.05, "event": "log say \"hi\""})");
    EXPECT_EQ(traceLine(7, 1e-05, "x"), R"({"frame": 7, "time": 1e-05, "event": "x"})");
    // A log line that is not UTF-8 still makes a line of JSON.
    std::string line = traceLine(1, 1, std::string("log \xff"));
    // The byte ff cannot stand in JSON text as it is, so the writer has to replace or escape it
    // for this parse to succeed.
    EXPECT_FALSE(json::parse(line, nullptr, false).is_discarded()) << line;
}

TEST(Trace, TheWriterRecordsEveryEventWithItsFrameAndUnscaledTime) {
    Log::setEchoToStderr(false);
    std::ostringstream out;
    Engine engine;
    {
        // The inner block ends the writer's life before the last log call, which must then leave
        // no line.
        TraceWriter writer(engine, out);
        // At half speed the game's own time would be 0.125 after this frame; the trace must show
        // 0.25.
        engine.setTimeScale(0.5);
        engine.frame(0.25);
        Log::warning("careful");
        engine.device().quit();
    }
    Log::info("after the writer is gone");
    EXPECT_EQ(out.str(),
              "{\"frame\": 1, \"time\": 0.25, \"event\": \"warning careful\"}\n"
              "{\"frame\": 1, \"time\": 0.25, \"event\": \"quit\"}\n");
}

}  // namespace
}  // namespace truant::app
