// The game's data folder on the command line: one it cannot use stops `run` and `test`
// before anything plays, with the folder and the system's reason.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/log.h"
#include "truant/cli.h"

namespace truant::app {
namespace {

namespace fs = std::filesystem;

TEST(DataFolder, RunAndTestRefuseAFolderTheyCannotUse) {
    Log::setEchoToStderr(false);
    // The process id keeps test processes that run together out of each other's folders.
    const fs::path folder = fs::temp_directory_path() / ("truant-data-folder-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "assets");
    // The scene and the script are both valid, so the data folder is the one thing that can make
    // the commands fail.
    std::ofstream(folder / "other.json") << R"({"name": "Other", "objects": []})";
    std::ofstream(folder / "ok.playtest") << "expect timescale 1\n";
    std::ofstream(folder / "a-file") << "not a folder";
    const std::string assets = (folder / "assets").string(), script = (folder / "ok.playtest").string();

    // The first path is a regular file and the second lies below one. The system gives the same
    // reason for both, since a file can neither be a folder nor contain one.
    for (const fs::path& data : {folder / "a-file", folder / "a-file" / "inside"}) {
        SCOPED_TRACE(data.string());
        const std::vector<std::vector<std::string>> commands = {
            {"run", "--assets", assets, "--data-dir", data.string(), "--seconds", "0", "--scene",
             (folder / "other.json").string()},
            {"test", "--assets", assets, "--data-dir", data.string(), script},
        };
        for (const auto& args : commands) {
            std::ostringstream out, err;
            // Exit code 1, as the arguments themselves are well formed.
            EXPECT_EQ(runCommandLine(args, out, err), 1) << args[0] << "\n" << out.str();
            EXPECT_NE(err.str().find("truant " + args[0] + ": cannot use the data folder " + data.string() +
                                     ": Not a directory"),
                      std::string::npos)
                << err.str();
            // The tally of a test run contains this word whatever the result, so its absence shows
            // that no script was played.
            EXPECT_EQ(out.str().find("passed"), std::string::npos) << out.str();
        }
    }
    fs::remove_all(folder);
}

}  // namespace
}  // namespace truant::app
