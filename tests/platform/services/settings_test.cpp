// The settings store: values, persistence, atomic saves, and files it cannot read.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <thread>

#include "support/harness.h"

namespace truant {
namespace {

namespace fs = std::filesystem;

// Reads in binary, so comparisons are byte for byte. A file that cannot be opened gives an empty
// string, which a caller sees as wrong content and not as an error.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces what the file held. The stream closes on return, so the data can be read back at once.
void writeFile(const fs::path& p, const std::string& data) {
    std::ofstream out(p, std::ios::binary);
    out << data;
}

// Names without their folder, sorted because a directory is listed in no fixed order. Tests
// compare the result with an exact list, which also catches temporary files left behind.
std::vector<fs::path> filesIn(const fs::path& dir) {
    std::vector<fs::path> out;
    for (auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
}

// Works with two views of one folder: store() is the running engine's, with its unsaved changes,
// while reopened() knows only what has reached the disk.
class SettingsTest : public testing::EngineTest {
protected:
    Settings& store() { return engine.settings(); }
    // A frame, then the wait for the writer to finish what the frame handed it.
    void stepAndWrite() {
        step();
        store().waitForWrites();
    }
    // Plays the next start of the game: a new Settings reads the same folder and shares no memory
    // with store(), so a value found here was really written.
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
    // The lowest int, written as a subtraction because 2147483648 does not fit an int before the
    // minus sign is applied.
    store().setInt("big", -2147483647 - 1);
    store().setFloat("volume", 0.1f);
    store().setString("name", "Ana \"the\" truant");
    EXPECT_TRUE(store().save());
    EXPECT_FALSE(store().dirty());

    Settings s = reopened();
    EXPECT_EQ(s.getInt("openlevel", 1), 4);
    EXPECT_EQ(s.getInt("big"), -2147483647 - 1);
    // An exact comparison: 0.1f has to come back from the file as the same float, not as one close
    // to it.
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
    // Deleting a key that was never set must change nothing and raise nothing.
    store().deleteKey("never there");
    EXPECT_FALSE(store().hasKey("a"));
    EXPECT_TRUE(store().hasKey("b"));
    // Saved between the two deletions, so that each is checked on disk and not only in memory.
    store().save();
    EXPECT_FALSE(reopened().hasKey("a"));
    store().deleteAll();
    store().save();
    EXPECT_FALSE(reopened().hasKey("b"));
}

TEST_F(SettingsTest, TheFrameSavesWhatChanged) {
    store().setInt("key", 3);
    stepAndWrite();
    EXPECT_EQ(reopened().getInt("key"), 3);
}

// The hook ends a save by an exception at the point where the new contents have not yet taken the
// store's name. The old file must then be unchanged, and the next save must succeed and tidy up.
TEST_F(SettingsTest, CrashBetweenWriteAndRenameLeavesTheOldStoreWhole) {
    store().setInt("openlevel", 2);
    ASSERT_TRUE(store().save());
    const std::string before = readFile(store().file());

    store().setInt("openlevel", 3);
    // Makes the new contents far longer than the old, so that even a partly overwritten store
    // would differ from the copy in before.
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
    // A cut-off object, plain text and an empty file do not parse; the list and the quoted string
    // do, but are not objects. Both sorts must be set aside.
    const std::string contents[] = {"{\"openlevel\": 3", "not json at all", "[1, 2, 3]", "", "\"text\""};
    for (const std::string& bad : contents) {
        SCOPED_TRACE(bad);
        // Starts each case from an empty folder, because the file count below allows for one
        // set-aside file only.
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
        // Stops the test here if the count is wrong, since files[1] is used next. The store sorts
        // first because its name is a prefix of the other.
        ASSERT_EQ(files.size(), 2u);
        EXPECT_EQ(files[0], "settings.json");
        // A result of 0 from rfind with position 0 means that the name starts with this text; what
        // follows the dash is left open.
        EXPECT_EQ(files[1].string().rfind("settings.json.unreadable-", 0), 0u) << files[1];
        EXPECT_EQ(readFile(dataDir / files[1]), bad);
        EXPECT_EQ(reopened().getInt("openlevel"), 1);
    }
}

// Nothing is saved in between, so the folder ends up with just the two files set aside. Their
// names are not predicted; the contents show that the second did not replace the first.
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
    // The byte ff occurs in no UTF-8 text, and nlohmann::json by default throws when asked to
    // write such a string. One bad value must not cost the player the other keys, so openlevel is
    // what gets checked.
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
    // In order: TRUANT_DATA_DIR wins and is used as it stands; when empty it counts as unset, and
    // XDG_DATA_HOME is used with truant added; with neither, the folder lies under HOME. A
    // variable that a case does not name keeps its earlier value.
    const Case cases[] = {
        {{{"TRUANT_DATA_DIR", "/tmp/players/two"}, {"XDG_DATA_HOME", "/xdg"}}, "/tmp/players/two"},
        {{{"TRUANT_DATA_DIR", ""}, {"XDG_DATA_HOME", "/xdg"}}, "/xdg/truant"},
        {{{"TRUANT_DATA_DIR", nullptr}, {"XDG_DATA_HOME", nullptr}, {"HOME", "/home/ana"}},
         "/home/ana/.local/share/truant"},
    };
    // Copies of the values, since a pointer from getenv may not outlive a setenv. An empty
    // optional means the variable was unset, which is not the same as set to nothing.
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
        // An expectation and not an assertion, so that a failing case still reaches the loop that
        // restores the environment.
        EXPECT_EQ(Settings::defaultFolder(), c.folder);
    }
    for (auto& [name, value] : saved) {
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
}

// ---------------------------------------------------------------- several writers, crashes

// Save number `n` of writer `writer`: every key agrees with the others, so a store mixed
// from two saves, or cut short, is caught by wholeStoreProblem.
void fillStore(Settings& s, int writer, int n) {
    s.setInt("writer", writer);
    s.setInt("save", n);
    // The length follows from n and the letter from the writer: save 3 of writer 1 has 4096 + 3 *
    // 1500 = 8596 times 'b'. Lengths run from 4096 to 13096, so a shorter store laid over a longer
    // one would leave a tail. wholeStoreProblem repeats this formula; change both together.
    s.setString("pad", std::string(4096 + (n % 7) * 1500, static_cast<char>('a' + writer)));
}

// Empty when `text` is one whole store that fillStore made.
std::string wholeStoreProblem(const std::string& text) {
    // With exceptions turned off, a text that does not parse comes back as a discarded value. An
    // empty text, as readFile gives for an absent file, is reported that way too.
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return "not a JSON object: " + text.substr(0, 60);
    if (!doc.contains("writer") || !doc.contains("save") || !doc.contains("pad")) return "keys missing: " + doc.dump();
    const int writer = doc["writer"].get<int>(), n = doc["save"].get<int>();
    const std::string pad = doc["pad"].get<std::string>();
    // Rebuilds the pad that this writer and save number must have, so keys taken from two
    // different saves do not match.
    if (pad != std::string(4096 + (n % 7) * 1500, static_cast<char>('a' + writer)))
        return "save " + std::to_string(n) + " of writer " + std::to_string(writer) + " has another writer's pad";
    return "";
}

// Runs `body` in a child process; its exit status is what body returns.
pid_t inChild(const std::function<int()>& body) {
    // The child leaves by _exit, which skips the exit handlers and stream buffers it inherited
    // from the test process; a plain exit would run and flush them a second time. Only the low
    // eight bits of the result reach the parent.
    pid_t pid = ::fork();
    if (pid == 0) ::_exit(body());
    return pid;
}

// Two processes save to one folder while this one keeps reading the store. A read may find either
// writer's save, but it must be a whole one.
TEST_F(SettingsTest, TwoCopiesSavingAtOnceNeverTearTheStore) {
    constexpr int kSaves = 60;
    std::vector<pid_t> writers;
    for (int w = 0; w < 2; ++w)
        writers.push_back(inChild([&, w] {
            // Opened inside the child, so each writer has a Settings of its own, as two running
            // copies of the game would.
            Settings s;
            s.open(dataDir);
            int failed = 0;
            for (int n = 0; n < kSaves; ++n) {
                fillStore(s, w, n);
                // On a busy machine the other copy may keep the lock past the wait: the game tries again later.
                bool saved = false;
                for (int attempt = 0; attempt < 5 && !saved; ++attempt) saved = s.save();
                // Counts saves that failed all five attempts. It is at most 60, so it fits an exit
                // status, and 0 means that every save got through.
                failed += !saved;
            }
            return failed;
        }));
    int reads = 0, running = 2;
    std::string firstProblem;
    std::vector<int> status(2, -1);
    while (running > 0) {
        // No store exists until the first save is done, so that is not a problem to report. After
        // a problem the reading stops, which keeps the first message, but the loop goes on until
        // both children have ended.
        if (firstProblem.empty() && fs::exists(dataDir / "settings.json")) {
            firstProblem = wholeStoreProblem(readFile(dataDir / "settings.json"));
            if (firstProblem.empty()) ++reads;
        }
        // A status of -1 marks a child not yet reaped. WNOHANG makes waitpid return at once while
        // the child still runs, so the reads continue alongside the saves.
        for (int w = 0; w < 2; ++w)
            if (status[w] == -1 && ::waitpid(writers[w], &status[w], WNOHANG) == writers[w]) --running;
    }
    EXPECT_EQ(firstProblem, "") << "after " << reads << " whole reads";
    for (int w = 0; w < 2; ++w) EXPECT_TRUE(WIFEXITED(status[w]) && WEXITSTATUS(status[w]) == 0) << "writer " << w;
    EXPECT_EQ(wholeStoreProblem(readFile(dataDir / "settings.json")), "");
    // Without at least one read during the saves, the check for torn stores would have passed on
    // nothing.
    EXPECT_GT(reads, 0);
}

// Runs `saving`, which saves store after store of writer 1 and never returns, in a child
// process killed at a random moment up to `maxMicros` after it begins, `trials` times, each
// from a whole store of writer 0. Each time the store left must be that old one or a whole
// one of the child's, and the next start clears what the child left. Returns how many
// trials found one of the child's.
int killWhileSaving(const fs::path& dataDir, int trials, unsigned seed, int maxMicros,
                    const std::function<void()>& saving) {
    // A fixed seed repeats the same delays on each run, though where in a save the kill lands
    // still depends on scheduling.
    std::mt19937 random(seed);
    int foundNew = 0;
    for (int trial = 0; trial < trials; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        {
            // This block writes the old store and destroys its Settings before the fork, so the
            // child inherits no open store from it.
            Settings first;
            first.open(dataDir);
            fillStore(first, 0, trial);
            EXPECT_TRUE(first.save());
        }
        int ready[2];
        if (::pipe(ready) != 0) {
            ADD_FAILURE() << "no pipe";
            return foundNew;
        }
        pid_t child = inChild([&] {
            // Says when it begins, so that the kill falls among its saves.
            if (::write(ready[1], "r", 1) != 1) return 1;
            saving();
            return 0;
        });
        ::close(ready[1]);
        // The parent has closed its writing end, so if the child dies before its byte the read
        // ends with 0 instead of blocking, and started is false.
        char byte = 0;
        const bool started = ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        ::usleep(std::uniform_int_distribution<int>(0, maxMicros)(random));
        ::kill(child, SIGKILL);
        // Waiting for the child to be gone means that nothing can change the store while it is
        // examined.
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(started);
        const std::string text = readFile(dataDir / "settings.json");
        const std::string problem = wholeStoreProblem(text);
        if (!problem.empty()) {
            ADD_FAILURE() << problem;
            return foundNew;
        }
        const nlohmann::json found = nlohmann::json::parse(text);
        // The old store must carry this trial's number; one left from an earlier trial has writer
        // 0 too, but another save number, and fails the next check.
        const bool old = found["writer"] == 0 && found["save"] == trial;
        EXPECT_TRUE(old || found["writer"] == 1) << found["writer"] << " " << found["save"];
        foundNew += !old;
        // Opening alone must clear a temporary file left by the killed child: no save happens
        // between here and the file list.
        Settings next;
        next.open(dataDir);
        EXPECT_TRUE(next.hasKey("writer"));
        EXPECT_EQ(filesIn(dataDir), std::vector<fs::path>{"settings.json"});
    }
    return foundNew;
}

TEST_F(SettingsTest, AWriterKilledAtAnyMomentLeavesTheOldStoreOrTheNew) {
    // Thirty trials with a kill up to 15 ms after the start. The count returned is not checked, so
    // this passes even when each kill comes before the child's first finished save.
    killWhileSaving(dataDir, 30, 20240611, 15000, [&] {
        Settings s;
        s.open(dataDir);
        for (int n = 0;; ++n) {
            fillStore(s, 1, n);
            s.save();
        }
    });
}

// The game itself, its frames handing each change to the writer thread, killed at random
// moments of its saves.
TEST_F(SettingsTest, AGameKilledWhileItsWriterSavesLeavesTheOldStoreOrTheNew) {
    const int foundNew = killWhileSaving(dataDir, 300, 20240612, 20000, [&] {
        // Built in the child because fork carries over only the calling thread; a writer thread
        // started before it would not exist here.
        Engine game;
        game.settings().open(dataDir);
        for (int n = 0;; ++n) {
            fillStore(game.settings(), 1, n);
            game.frame(1.0 / 60);
        }
    });
    // Guards against a run in which each kill was too early and only the old store was ever seen.
    EXPECT_GT(foundNew, 0) << "no kill came after the game's first save";
}

// ---------------------------------------------------------------- the writer thread

// Holds every write of the store at its flush until let go, so that a test can look at
// the disk while a save is under way.
class HeldFlush {
public:
    // Wraps the fsync already in place and calls it once released. The wrapper keeps a pointer to
    // this object, so the object must outlive the last flush of the store.
    void install(Settings& s) {
        s.systemCalls().fsync = [this, real = s.systemCalls().fsync](int fd) {
            std::unique_lock lock(mutex_);
            // Counted before the wait, so waitForFlushes can return while this flush is still
            // held.
            ++flushes_;
            changed_.notify_all();
            // The limit of ten seconds keeps a failing test from hanging; after it the real flush
            // goes ahead as if released.
            changed_.wait_for(lock, std::chrono::seconds(10), [&] { return open_; });
            return real(fd);
        };
    }
    // Gives up after ten seconds without saying so; a caller that must know compares flushes()
    // itself.
    void waitForFlushes(int n) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(10), [&] { return flushes_ >= n; });
    }
    void letGo() {
        std::lock_guard lock(mutex_);
        // Stays true from here on, so later flushes pass without waiting.
        open_ = true;
        changed_.notify_all();
    }
    int flushes() {
        std::lock_guard lock(mutex_);
        return flushes_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int flushes_ = 0;
    bool open_ = false;
};

TEST_F(SettingsTest, FramesGoOnWhileTheWriterSavesAndWhatTheyChangeMeanwhileIsOneMoreWrite) {
    // Saved before the hold is installed, so its flushes are not counted and the disk has a known
    // old value.
    store().setInt("openlevel", 1);
    ASSERT_TRUE(store().save());
    HeldFlush held;
    held.install(store());

    store().setInt("openlevel", 2);
    step();
    held.waitForFlushes(1);  // the writer is stuck at the disk; the frames are not
    // Seven changes in seven frames, all while one write is held. They must end in a single
    // further write; one write for each would bring the flushes to 16 instead of 4.
    for (int level = 3; level <= 9; ++level) {
        store().setInt("openlevel", level);
        step();
    }
    EXPECT_EQ(store().getInt("openlevel"), 9);
    EXPECT_TRUE(store().dirty());
    // The old store, whole, until the rename.
    EXPECT_EQ(nlohmann::json::parse(readFile(dataDir / "settings.json"))["openlevel"], 1);

    held.letGo();
    EXPECT_TRUE(store().waitForWrites());
    EXPECT_EQ(held.flushes(), 4);  // each write flushes its file and the folder: two writes
    EXPECT_EQ(reopened().getInt("openlevel"), 9);
    EXPECT_EQ(filesIn(dataDir), std::vector<fs::path>{"settings.json"});
}

// Quitting, leaving a scene and stopping the engine each put the store on disk, and wait
// for it, before they go on.
TEST_F(SettingsTest, QuittingLeavingASceneAndStoppingWaitForTheLastWrite) {
    struct Case {
        const char* name;
        std::function<void(Engine&)> act;
        bool engineStops;
    };
    const Case cases[] = {
        {"quitting", [](Engine& e) { e.device().quit(); }, false},
        {"leaving the scene", [](Engine& e) { ASSERT_TRUE(e.scenes().loadNow("Next")); }, false},
        {"stopping", [](Engine&) {}, true},
    };
    // Gives 0 when the store is absent, does not parse or lacks the key, so each of these shows up
    // as a difference from 6.
    auto stored = [](const fs::path& folder) {
        nlohmann::json doc = nlohmann::json::parse(readFile(folder / "settings.json"), nullptr, false);
        return doc.is_object() && doc.contains("openlevel") ? doc["openlevel"].get<int>() : 0;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dataDir / c.name;
        // Declared outside the block below because stopping the engine waits for flushes in its
        // destructor: the hold, and the thread that releases it, must still be alive then.
        HeldFlush held;
        std::thread letGo;
        {
            Engine game;
            game.settings().open(folder);
            game.scenes().registerBuilder("Next", [](SceneBuilder& b) { b.root("Empty"); });
            held.install(game.settings());
            game.settings().setInt("openlevel", 5);
            game.frame(1.0 / 60);
            held.waitForFlushes(1);  // that save is under way, held at the disk
            // Set after the held save began with 5. An action that waited only for the write under
            // way would leave 5 on disk, so the checks ask for 6.
            game.settings().setInt("openlevel", 6);
            // Releases the flush from another thread 50 ms later, since the action on this one is
            // expected to block until the write is done.
            letGo = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                held.letGo();
            });
            c.act(game);
            // For stopping, the write is due only when game is destroyed at the end of the block,
            // so that case is checked after it.
            if (!c.engineStops) {
                EXPECT_EQ(stored(folder), 6);
                EXPECT_FALSE(game.settings().dirty());
            }
        }
        // Joined before the thread object goes out of scope, as destroying a joinable std::thread
        // ends the program.
        letGo.join();
        EXPECT_EQ(stored(folder), 6);
    }
}

// ---------------------------------------------------------------- values it does not understand

TEST_F(SettingsTest, ValuesAreKeptExactlyAsTheyWereStored) {
    // One value of each JSON kind, with numbers at the edges: coins is the largest unsigned 64-bit
    // integer and debt the lowest signed one. Going through int or double on the way would alter
    // them.
    const nlohmann::json stored = nlohmann::json::parse(R"({
        "openlevel": 3.0, "key": 2, "sound": true, "unlocked": {"cars": [1, 2.5, "van"]},
        "nothing": null, "list": [], "coins": 18446744073709551615, "debt": -9223372036854775808,
        "ratio": 0.25, "name": "Ana", "half": 2.5, "huge": 1e300})");
    writeFile(dataDir / "settings.json", stored.dump());
    Settings s = reopened();
    EXPECT_EQ(s.getInt("openlevel"), 3);  // an integral float reads as an integer
    EXPECT_EQ(s.getInt("half", -1), -1);
    // Out of range for an int, so the default comes back and not a wrapped number; a whole number
    // is not enough by itself.
    EXPECT_EQ(s.getInt("coins", -1), -1);
    EXPECT_EQ(s.getInt("huge", -1), -1);
    // A float cannot hold 1e300, so it reads as infinity, while the stored value has to stay
    // 1e300.
    EXPECT_EQ(s.getFloat("huge"), INFINITY);
    EXPECT_EQ(s.getInt("sound", -1), -1);
    EXPECT_TRUE(s.hasKey("nothing"));
    // Changes one key so that there is something to save; the others must pass through the rewrite
    // untouched, even those no getter understands.
    s.setInt("key", 3);
    ASSERT_TRUE(s.save());

    nlohmann::json saved = nlohmann::json::parse(readFile(dataDir / "settings.json"));
    for (auto& [key, value] : stored.items()) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(saved.contains(key));
        // Compared as text: 3.0 and 3 are equal as JSON numbers but not as stored values.
        if (key != "key") {
            EXPECT_EQ(saved[key].dump(), value.dump());
        }
    }
    EXPECT_EQ(saved["key"].dump(), "3");
}

TEST_F(SettingsTest, NonFiniteFloatsReadBackTheSame) {
    const float values[] = {INFINITY, -INFINITY, NAN};
    for (float v : values) {
        SCOPED_TRACE(v);
        store().setFloat("f", v);
        ASSERT_TRUE(store().save());
        const std::string text = readFile(store().file());
        // JSON has no literal for infinity or NaN, so the store must write them in some form that
        // still parses.
        EXPECT_FALSE(nlohmann::json::parse(text, nullptr, false).is_discarded()) << text;
        // The default of 7 differs from all three values, so a key that was lost or not understood
        // cannot pass for a good one.
        float back = reopened().getFloat("f", 7.0f);
        // NaN is unequal to itself, so it needs a test of its own.
        if (std::isnan(v)) {
            EXPECT_TRUE(std::isnan(back));
        } else {
            EXPECT_EQ(back, v);
        }
    }
    // Setting NaN again is no change: the store is not written every frame.
    store().setFloat("f", NAN);
    EXPECT_FALSE(store().dirty());
}

// ---------------------------------------------------------------- stores it cannot read

TEST_F(SettingsTest, AStoreThatIsNoRegularFileIsKeptAndNeverWrittenOver) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* says;
    };
    // Reading these like an ordinary file could hang: opening a FIFO to read normally waits for a
    // writer, and /dev/zero has no end. The store has to look at the kind of file first.
    const Case cases[] = {
        {"a folder", [](const fs::path& p) { fs::create_directories(p / "inside"); }, "a folder"},
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, "a FIFO"},
        {"a link to a device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, "a symbolic link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dataDir);
        fs::create_directories(dataDir);
        const fs::path file = dataDir / "settings.json";
        c.make(file);
        // Looks at the link itself and does not follow it, so the check at the end of the case
        // notices a link replaced by a file.
        const fs::file_type kind = fs::symlink_status(file).type();
        log.clear();

        Settings s;
        s.open(dataDir);
        EXPECT_TRUE(log.contains(file.string() + " is not a regular file (" + c.says + ")")) << log.dump();
        s.setInt("openlevel", 2);
        EXPECT_FALSE(s.save());
        EXPECT_FALSE(s.save());
        EXPECT_EQ(s.getInt("openlevel"), 2);  // the game goes on with what it has in memory
        // One error covers the open and both failed saves.
        EXPECT_EQ(log.errors(), 1) << log.dump();
        EXPECT_EQ(filesIn(dataDir), std::vector<fs::path>{"settings.json"});
        EXPECT_EQ(fs::symlink_status(file).type(), kind);
    }
    fs::remove_all(dataDir);
    fs::create_directories(dataDir);
}

TEST_F(SettingsTest, AReadErrorKeepsTheStoreWhereItIsAndTheRunReadOnly) {
    const std::string progress = R"({"key": 3, "openlevel": 5})";
    const fs::path file = dataDir / "settings.json";
    writeFile(file, progress);
    // Builds a change to openat that fails with EIO for settings.json only. With forReading false
    // each open of it fails; with true, opens carrying O_PATH still succeed, so the failure comes
    // at the later open for reading.
    auto failOpen = [](bool forReading) {
        return [forReading](StoreSystemCalls& calls) {
            calls.openat = [real = calls.openat, forReading](int dir, const char* path, int flags, mode_t mode) {
                // Compares the text, not the pointer. Other names pass through to the real call.
                if (std::string_view(path) == "settings.json" && (!forReading || !(flags & O_PATH))) {
                    errno = EIO;
                    return -1;
                }
                return real(dir, path, flags, mode);
            };
        };
    };
    struct Case {
        const char* name;
        std::function<void(StoreSystemCalls&)> inject;
    };
    // Each case fails one step later than the one before. The comma expressions set errno and then
    // give -1, as a failing system call does.
    const Case cases[] = {
        {"looking it up", failOpen(false)},
        {"opening it to read", failOpen(true)},
        {"asking its size",
         [](StoreSystemCalls& calls) { calls.fstat = [](int, struct stat*) { return errno = EIO, -1; }; }},
        {"reading it",
         [](StoreSystemCalls& calls) { calls.read = [](int, void*, size_t) -> ssize_t { return errno = EIO, -1; }; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        Settings s;
        // Put in place before open, which is where the reading happens.
        c.inject(s.systemCalls());
        s.open(dataDir);
        EXPECT_FALSE(s.hasKey("openlevel"));
        EXPECT_TRUE(log.contains("settings: cannot read " + file.string() +
                                 ": Input/output error; the store is read-only for this run"))
            << log.dump();
        // The game goes on: first-run values are taken in memory but never written over the progress.
        s.setInt("openlevel", 1);
        s.setInt("key", 1);
        EXPECT_FALSE(s.save());
        // Ten more chances to save must neither write the file nor add a second error to the log.
        for (int frame = 0; frame < 10; ++frame) s.saveIfDue();
        EXPECT_EQ(s.getInt("openlevel"), 1);
        EXPECT_EQ(log.errors(), 1) << log.dump();
        EXPECT_EQ(filesIn(dataDir), std::vector<fs::path>{"settings.json"});
        EXPECT_EQ(readFile(file), progress);
        EXPECT_EQ(reopened().getInt("openlevel"), 5);  // the next start reads it again
    }
}

TEST_F(SettingsTest, AStoreThatCannotBeSetAsideIsNeverWrittenOver) {
    const fs::path file = dataDir / "settings.json";
    writeFile(file, "{\"openlevel\": 3");
    Settings s;
    // The text above is cut off, so open tries to move it aside and this makes the move fail. With
    // the only copy still under the store's name, saving has to be refused.
    s.systemCalls().renameat2 = [](int, const char*, const char*, unsigned) { return errno = EROFS, -1; };
    s.open(dataDir);
    EXPECT_TRUE(log.contains("settings: could not set " + file.string() +
                             " aside: Read-only file system; the store is read-only for this run"))
        << log.dump();
    s.setInt("openlevel", 1);
    EXPECT_FALSE(s.save());
    EXPECT_EQ(readFile(file), "{\"openlevel\": 3");
}

// ---------------------------------------------------------------- a data folder it cannot write

TEST_F(SettingsTest, AFolderThatCannotBeWrittenIsLoggedOnceWithTheReason) {
    store().setInt("openlevel", 4);
    // Puts a file where the folder was. This fails with the same error for each user, whereas
    // removed permissions would not stop a test run as root.
    fs::remove_all(dataDir);
    writeFile(dataDir, "a file where the folder was");
    log.clear();
    steps(60);
    store().waitForWrites();
    EXPECT_EQ(log.errors(), 1) << log.dump();
    EXPECT_TRUE(log.contains("Not a directory")) << log.dump();
    EXPECT_EQ(store().getInt("openlevel"), 4);
    // A failed save must leave the change marked as unsaved, or nothing would write it once the
    // folder is back.
    EXPECT_TRUE(store().dirty());

    fs::remove(dataDir);
    fs::create_directories(dataDir);
    EXPECT_TRUE(store().save());
    EXPECT_EQ(reopened().getInt("openlevel"), 4);
}

TEST_F(SettingsTest, AFailedSaveIsRetriedLaterAndLoggedOncePerKindOfFailure) {
    // Time moves only when the test changes this variable, so the waits between retries are exact
    // and cost no real time.
    double now = 0;
    int writes = 0, failWith = ENOSPC;
    store().clock = [&] { return now; };
    store().systemCalls().write = [&, real = store().systemCalls().write](int fd, const void* data, size_t size) {
        ++writes;
        if (failWith == 0) return real(fd, data, size);
        errno = failWith;
        // The cast gives both returns one type, as the deduced return type of a lambda requires.
        return ssize_t(-1);
    };
    store().setInt("openlevel", 4);
    // 480 frames, the last at 479 / 60, about 7.98 s. Waits of 1, 2 and 4 s put the attempts at 0,
    // 1, 3 and 7 s, each stopped at its first write call.
    for (int frame = 0; frame < 8 * 60; ++frame) {
        now = frame / 60.0;
        // Waiting for the writer in each frame lets its attempt finish before the test changes the
        // time or the error that the attempt uses.
        stepAndWrite();
    }
    EXPECT_EQ(writes, 4);  // at 0 s, then 1, 2 and 4 s after each failure
    EXPECT_EQ(log.errors(), 1) << log.dump();
    EXPECT_TRUE(log.contains("settings: cannot save " + store().file().string() +
                             ": writing the temporary file: No space left on device"))
        << log.dump();
    EXPECT_EQ(store().getInt("openlevel"), 4);
    EXPECT_FALSE(fs::exists(store().file()));

    // Another kind of failure gets its own line, once.
    failWith = EIO;
    // Steps of 60 s go past the pending wait, so a retry is due each time; three failures of the
    // new kind still add only one line.
    for (int i = 0; i < 3; ++i) {
        now += 60;
        stepAndWrite();
    }
    EXPECT_EQ(log.errors(), 2) << log.dump();
    EXPECT_TRUE(log.contains("writing the temporary file: Input/output error")) << log.dump();

    // The disk has room again: the next retry saves what was kept in memory.
    failWith = 0;
    now += 60;
    stepAndWrite();
    EXPECT_FALSE(store().dirty());
    EXPECT_TRUE(log.contains("settings: saved " + store().file().string() + " again")) << log.dump();
    EXPECT_EQ(reopened().getInt("openlevel"), 4);
    EXPECT_EQ(filesIn(dataDir), std::vector<fs::path>{"settings.json"});  // no temporary file left behind
}

}  // namespace
}  // namespace truant
