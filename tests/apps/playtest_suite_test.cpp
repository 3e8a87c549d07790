// Many scripts at once: on workers, each outcome is the one the script gives when run here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "apps/playtest_probe.h"
#include "platform/core/log.h"
#include "truant/playtest_suite.h"

namespace truant::playtest {
namespace {

namespace fs = std::filesystem;

TEST(PlaytestSuite, OutcomesFromWorkersAreThoseOfTheScriptsRunHere) {
    Log::setEchoToStderr(false);
    // The process id keeps test processes that run at the same time out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("truant-suite-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::vector<std::pair<std::string, std::string>> texts = {
        {"runs.playtest", "run 1.5\nexpect scene Lobby\n"},
        {"steps.playtest", "dt 0.25\nstep 3\n"},
        {"fails.playtest", "call Logic Probe.Say \"a \\\"quoted\\\" line\"\nstep 2\nexpect scene Other\n"},
        {"unparsed.playtest", "frobnicate\n"},
    };
    std::vector<std::string> files;
    for (const auto& [name, text] : texts) {
        std::ofstream(folder / name) << text;
        files.push_back((folder / name).string());
    }
    // This file is not written, so a script that cannot be read must also yield an outcome in its
    // place.
    files.push_back((folder / "missing.playtest").string());
    GameOptions options;
    options.prepare = registerProbeScenes;

    // One job gives the reference outcomes that the run on three workers is compared with.
    const std::vector<Outcome> here = runScriptFiles(files, options, 1);
    ASSERT_EQ(here.size(), files.size());
    EXPECT_DOUBLE_EQ(here[0].gameSeconds, 1.5);
    // Three steps of 0.25 s make 0.75 s.
    EXPECT_DOUBLE_EQ(here[1].gameSeconds, 0.75);
    EXPECT_FALSE(here[2].ok);
    // The logged text contains double quotes, so the later comparison also shows that such events
    // come back from a worker unchanged.
    EXPECT_FALSE(here[2].recentEvents.empty());
    std::vector<size_t> reported;
    const std::vector<Outcome> onWorkers =
        runScriptFiles(files, options, 3, [&](size_t index, const Outcome&) { reported.push_back(index); });
    // Workers may finish in a different order, but the callback must report the outcomes in the
    // order of the files.
    EXPECT_EQ(reported, (std::vector<size_t>{0, 1, 2, 3, 4}));
    ASSERT_EQ(onWorkers.size(), files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i]);
        EXPECT_EQ(onWorkers[i].ok, here[i].ok);
        EXPECT_EQ(onWorkers[i].line, here[i].line);
        EXPECT_EQ(onWorkers[i].message, here[i].message);
        EXPECT_EQ(onWorkers[i].recentEvents, here[i].recentEvents);
        // The comparison is exact, so the seconds may not lose digits on the way back from a
        // worker.
        EXPECT_EQ(onWorkers[i].gameSeconds, here[i].gameSeconds);
    }
    fs::remove_all(folder);
}

}  // namespace
}  // namespace truant::playtest
