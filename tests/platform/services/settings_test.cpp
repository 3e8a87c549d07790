// The settings store: values, persistence, atomic saves, and files it cannot read.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/harness.h"

namespace truant {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const fs::path& p, const std::string& data) {
    std::ofstream out(p, std::ios::binary);
    out << data;
}

std::vector<fs::path> filesIn(const fs::path& dir) {
    std::vector<fs::path> out;
    for (auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
}

class SettingsTest : public testing::EngineTest {
protected:
    Settings& store() { return engine.settings(); }
    Settings reopened() {
        Settings s;
        s.open(dataDir);
        return s;
    }
};

TEST_F(SettingsTest, KeepsIntsFloatsAndStringsAcrossARestart) {
    EXPECT_FALSE(store().hasKey("openlevel"));
    EXPECT_EQ(store().getInt("openlevel"), 0);
    EXPECT_EQ(store().getInt("openlevel", 1), 1);
    store().setInt("openlevel", 4);
    store().setInt("big", -2147483647 - 1);
    store().setFloat("volume", 0.1f);
    store().setString("name", "Ana \"the\" truant");
    EXPECT_TRUE(store().save());
    EXPECT_FALSE(store().dirty());

    Settings s = reopened();
    EXPECT_EQ(s.getInt("openlevel", 1), 4);
    EXPECT_EQ(s.getInt("big"), -2147483647 - 1);
    EXPECT_EQ(s.getFloat("volume"), 0.1f);
    EXPECT_EQ(s.getString("name"), "Ana \"the\" truant");
    // A key read as another kind gives the default.
    EXPECT_EQ(s.getInt("volume", 9), 9);
    EXPECT_EQ(s.getFloat("openlevel", 2.5f), 2.5f);
    EXPECT_EQ(s.getString("openlevel", "none"), "none");
    EXPECT_EQ(filesIn(dataDir), std::vector<fs::path>{"settings.json"});  // no temporary left behind
}

TEST_F(SettingsTest, DeleteOneKeyOrAll) {
    store().setInt("a", 1);
    store().setInt("b", 2);
    store().deleteKey("a");
    store().deleteKey("never there");
    EXPECT_FALSE(store().hasKey("a"));
    EXPECT_TRUE(store().hasKey("b"));
    store().save();
    EXPECT_FALSE(reopened().hasKey("a"));
    store().deleteAll();
    store().save();
    EXPECT_FALSE(reopened().hasKey("b"));
}

TEST_F(SettingsTest, TheFrameSavesWhatChanged) {
    store().setInt("key", 3);
    step();
    EXPECT_EQ(reopened().getInt("key"), 3);
}

TEST_F(SettingsTest, CrashBetweenWriteAndRenameLeavesTheOldStoreWhole) {
    store().setInt("openlevel", 2);
    ASSERT_TRUE(store().save());
    const std::string before = readFile(store().file());

    store().setInt("openlevel", 3);
    store().setString("extra", std::string(10000, 'x'));
    store().beforeRename = [] { throw std::runtime_error("power cut"); };
    EXPECT_THROW(store().save(), std::runtime_error);

    EXPECT_EQ(readFile(store().file()), before);
    Settings afterCrash = reopened();
    EXPECT_EQ(afterCrash.getInt("openlevel"), 2);
    EXPECT_FALSE(afterCrash.hasKey("extra"));
    EXPECT_EQ(log.errors(), 0) << log.dump();

    store().beforeRename = nullptr;  // the next save goes through over the leftover
    EXPECT_TRUE(store().save());
    EXPECT_EQ(reopened().getInt("openlevel"), 3);
    EXPECT_EQ(filesIn(dataDir), std::vector<fs::path>{"settings.json"});
}

TEST_F(SettingsTest, UnreadableFileIsSetAsideAndNeverOverwritten) {
    const std::string contents[] = {"{\"openlevel\": 3", "not json at all", "[1, 2, 3]", "", "\"text\""};
    for (const std::string& bad : contents) {
        SCOPED_TRACE(bad);
        fs::remove_all(dataDir);
        fs::create_directories(dataDir);
        writeFile(dataDir / "settings.json", bad);
        log.clear();

        Settings s;
        s.open(dataDir);
        EXPECT_FALSE(s.hasKey("openlevel"));
        EXPECT_TRUE(log.contains("is not a settings store")) << log.dump();
        EXPECT_TRUE(log.contains("kept the unreadable store as")) << log.dump();
        s.setInt("openlevel", 1);
        EXPECT_TRUE(s.save());

        std::vector<fs::path> files = filesIn(dataDir);
        ASSERT_EQ(files.size(), 2u);
        EXPECT_EQ(files[0], "settings.json");
        EXPECT_EQ(files[1].string().rfind("settings.json.unreadable-", 0), 0u) << files[1];
        EXPECT_EQ(readFile(dataDir / files[1]), bad);
        EXPECT_EQ(reopened().getInt("openlevel"), 1);
    }
}

TEST_F(SettingsTest, TwoUnreadableFilesSetAsideInTurnAreBothKept) {
    for (const char* bad : {"first bad", "second bad"}) {
        writeFile(dataDir / "settings.json", bad);
        Settings s;
        s.open(dataDir);
    }
    std::vector<std::string> kept;
    for (auto& f : filesIn(dataDir)) kept.push_back(readFile(dataDir / f));
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"first bad", "second bad"}));
}

TEST_F(SettingsTest, StringsThatAreNotUtf8DoNotStopTheSave) {
    store().setString("name", "bad \xff byte");
    store().setInt("openlevel", 5);
    EXPECT_TRUE(store().save());
    EXPECT_EQ(reopened().getInt("openlevel"), 5);
}

TEST_F(SettingsTest, DefaultFolderComesFromTheEnvironment) {
    struct Env {
        const char* name;
        const char* value;  // null: unset
    };
    struct Case {
        std::vector<Env> env;
        fs::path folder;
    };
    const Case cases[] = {
        {{{"TRUANT_DATA_DIR", "/tmp/players/two"}, {"XDG_DATA_HOME", "/xdg"}}, "/tmp/players/two"},
        {{{"TRUANT_DATA_DIR", ""}, {"XDG_DATA_HOME", "/xdg"}}, "/xdg/truant"},
        {{{"TRUANT_DATA_DIR", nullptr}, {"XDG_DATA_HOME", nullptr}, {"HOME", "/home/ana"}},
         "/home/ana/.local/share/truant"},
    };
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    for (const char* name : {"TRUANT_DATA_DIR", "XDG_DATA_HOME", "HOME"}) {
        const char* v = std::getenv(name);
        saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
    for (const Case& c : cases) {
        for (const Env& e : c.env) {
            if (e.value)
                ::setenv(e.name, e.value, 1);
            else
                ::unsetenv(e.name);
        }
        EXPECT_EQ(Settings::defaultFolder(), c.folder);
    }
    for (auto& [name, value] : saved) {
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
}

}  // namespace
}  // namespace truant
