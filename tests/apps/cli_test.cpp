// The truant program's command line: output lines and exit codes; the trace format.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/engine/engine.h"
#include "truant/cli.h"
#include "truant/trace.h"

namespace truant::app {
namespace {

namespace fs = std::filesystem;

class CommandLine : public ::testing::Test {
protected:
    CommandLine() {
        Log::setEchoToStderr(false);
        folder = fs::temp_directory_path() / ("truant-cli-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "assets");
    }
    ~CommandLine() override { fs::remove_all(folder); }

    std::string script(const std::string& name, const std::string& text) {
        std::ofstream(folder / name) << text;
        return (folder / name).string();
    }
    int run(std::vector<std::string> args) {
        out.str("");
        err.str("");
        return runCommandLine(args, out, err);
    }
    std::string assets() const { return (folder / "assets").string(); }

    fs::path folder;
    std::ostringstream out, err;
};

TEST_F(CommandLine, TestPrintsALinePerScriptAndATally) {
    std::string good = script("good.playtest", "# nothing to see\nexpect timescale 1\n");
    std::string bad = script("bad.playtest", "step\nexpect setting coins 1\n");
    std::string missing = (folder / "missing.playtest").string();
    EXPECT_EQ(run({"test", "--assets", assets(), good, bad, missing}), 1);
    EXPECT_EQ(out.str(), "ok " + good + "\nFAILED " + bad + ":2: expected setting \"coins\" 1, found absent\nFAILED " +
                             missing + ": cannot read the script\n1 passed, 2 failed\n");
    EXPECT_EQ(run({"test", "--assets=" + assets(), good, good}), 0);
    EXPECT_EQ(out.str(), "ok " + good + "\nok " + good + "\n2 passed, 0 failed\n");
}

TEST_F(CommandLine, ScriptsShareASettingsStoreOnlyWhenADataFolderIsGiven) {
    std::string set = script("set.playtest", "setting coins 7\nstep\n");
    std::string read = script("read.playtest", "expect setting coins 7\n");
    EXPECT_EQ(run({"test", "--assets", assets(), set, read}), 1);
    std::string data = (folder / "data").string();
    EXPECT_EQ(run({"test", "--assets", assets(), "--data-dir", data, set, read}), 0) << out.str();
    EXPECT_TRUE(fs::exists(folder / "data" / "settings.json"));
}

TEST_F(CommandLine, UsageErrorsExitWithTwo) {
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
        {"run", "extra"},
        {"run", "--seed", "-3"},
        {"run", "--seed", "1.5"},
        {"test", "--seed", "x", "a.playtest"},
        {"check"},
        {"schema", "extra"},
    };
    for (auto& args : cases) {
        std::string line;
        for (auto& a : args) line += a + " ";
        EXPECT_EQ(run(args), 2) << line;
        EXPECT_FALSE(err.str().empty()) << line;
    }
}

TEST_F(CommandLine, HelpNamesEveryCommand) {
    EXPECT_EQ(run({"--help"}), 0);
    for (const char* c : {"truant run", "truant test", "truant check", "truant schema", "--data-dir", "--trace"})
        EXPECT_NE(out.str().find(c), std::string::npos) << c;
}

TEST_F(CommandLine, RunWithoutABuildListFails) {
    EXPECT_EQ(run({"run", "--assets", assets(), "--seconds", "1", "--data-dir", (folder / "data").string()}), 1);
    EXPECT_NE(err.str().find("the build's scene list is empty"), std::string::npos) << err.str();
}

TEST_F(CommandLine, RunPlaysAScenePerFrameAndWritesTheTrace) {
    std::ofstream(folder / "assets" / "build.json") << R"({"scenes": [{"name": "Start", "file": "start.json"}]})";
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
    for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
    ASSERT_FALSE(lines.empty());
    std::vector<std::string> events;
    for (auto& l : lines) events.push_back(l["event"]);
    EXPECT_NE(std::find(events.begin(), events.end(), "scene Start"), events.end());
    EXPECT_NE(std::find(events.begin(), events.end(), "sound beep"), events.end());

    // Without --trace the trace is the program's output.
    ASSERT_EQ(run({"run", "--assets", assets(), "--data-dir", data, "--seconds", "0", "--scene",
                   (folder / "other.json").string()}),
              0)
        << err.str();
    EXPECT_EQ(out.str(), "{\"frame\": 0, \"time\": 0, \"event\": \"scene Other\"}\n");
    EXPECT_EQ(run({"run", "--assets", assets(), "--data-dir", data, "--scene", "Nowhere"}), 1);
}

TEST_F(CommandLine, TheSeedOptionStartsTheRandomNumbers) {
    std::ofstream(folder / "dice.json")
        << R"({"name": "Dice", "objects": [{"name": "D", "components": [{"type": "Probe"}]}]})";
    std::string script = (folder / "roll.playtest").string();
    Random random(77);
    const std::string roll = "roll " + std::to_string(random.range(0, 1000));
    std::ofstream(script) << "scene dice.json\ncall D Probe.Roll\nexpect seen \"log " << roll << "\"\n";
    EXPECT_EQ(run({"test", "--assets", assets(), "--seed", "77", script}), 0) << out.str();
    EXPECT_EQ(run({"test", "--assets", assets(), "--seed", "78", script}), 1) << out.str();
}

TEST_F(CommandLine, CheckAndSchema) {
    std::ofstream(folder / "good.json") << R"({"name": "Good", "objects": [{"name": "A"}]})";
    std::ofstream(folder / "bad.json")
        << R"({"name": "Bad", "objects": [{"name": "A", "id": "x"}, {"name": "B", "id": "x"}]})";
    EXPECT_EQ(run({"check", "--assets", assets(), (folder / "good.json").string()}), 0);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(run({"check", "--assets", assets(), (folder / "good.json").string(), (folder / "bad.json").string()}), 1);
    EXPECT_NE(out.str().find((folder / "bad.json").string() + ": /objects/1/id"), std::string::npos) << out.str();
    EXPECT_EQ(run({"schema"}), 0);
    json schema = json::parse(out.str(), nullptr, false);
    EXPECT_TRUE(schema.is_object());
}

TEST(Trace, OneJsonObjectPerLineWithShortestNumbers) {
    EXPECT_EQ(traceLine(0, 0.0, "scene Menu"), R"({"frame": 0, "time": 0, "event": "scene Menu"})");
    EXPECT_EQ(traceLine(3, 0.05, "log say \"hi\""), R"({"frame": 3, "time": 0.05, "event": "log say \"hi\""})");
    EXPECT_EQ(traceLine(7, 1e-05, "x"), R"({"frame": 7, "time": 1e-05, "event": "x"})");
    // A log line that is not UTF-8 still makes a line of JSON.
    std::string line = traceLine(1, 1, std::string("log \xff"));
    EXPECT_FALSE(json::parse(line, nullptr, false).is_discarded()) << line;
}

TEST(Trace, TheWriterRecordsEveryEventWithItsFrameAndUnscaledTime) {
    Log::setEchoToStderr(false);
    std::ostringstream out;
    Engine engine;
    {
        TraceWriter writer(engine, out);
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
