// Loading a scene file again: what reading and expanding it made the first time is used
// again only while every file it came from and the engine's library are as they were.
#include "platform/scene/kept_docs.h"

#include <gmock/gmock.h>

#include <fstream>

#include "platform/scene/scene_files.h"
#include "platform/scene/scene_probe.h"
#include "support/harness.h"
#include "support/scene_dump.h"

namespace truant {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// A street with its own sign, and a lamp from another file whose bulb comes from a third.
const char* kStreet = R"({"name": "street", "objects": [
  {"name": "Sign", "components": [{"type": "SceneProbe", "fields": {"label": "street"}}]},
  {"place": "lamp", "from": "parts/lamp.json", "id": "lamp"}]})";
// "from" is looked up beside the file that names it: kStreet says "parts/lamp.json", and the plain
// "bulb.json" here is the file writeStreet puts at parts/bulb.json. Moving one of them means
// changing the other.
const char* kLamp = R"({"name": "parts", "assets": {"lamp": {"kind": "template", "object": {"name": "Lamp",
  "components": [{"type": "SceneProbe", "fields": {"label": "lamp"}}],
  "children": [{"place": "bulb", "from": "bulb.json", "id": "bulb"}]}}}})";
// Bulb declares no id itself; the id "bulb" its target names is the one kLamp gives the placement.
const char* kBulb = R"({"name": "bulbs", "assets": {"bulb": {"kind": "template", "object": {"name": "Bulb",
  "components": [{"type": "SceneProbe", "fields": {"label": "bulb", "target": {"ref": "bulb"}}}]}}}})";

class KeptDocsTest : public testing::EngineTest {
protected:
    KeptDocsTest() { engine.assets().setFolder(files()); }
    fs::path files() const { return dataDir / "files"; }
    // Written long enough ago that its time tells it apart from a later change.
    fs::path write(const std::string& name, const std::string& text,
                   fs::file_time_type time = fs::file_time_type::clock::now() - std::chrono::hours(1)) {
        auto path = files() / name;
        fs::create_directories(path.parent_path());
        // The unnamed stream closes at the end of this statement. It has to be closed before the
        // time is set, since a later flush would move the file's time to now.
        std::ofstream(path, std::ios::binary) << text;
        fs::last_write_time(path, time);
        return path;
    }
    void writeStreet() {
        write("street.json", kStreet);
        write("parts/lamp.json", kLamp);
        write("parts/bulb.json", kBulb);
    }
    nlohmann::json load(Engine& in, const fs::path& file) {
        std::string name;
        EXPECT_EQ(scenefiles::registerSceneFile(in, file, &name), std::vector<std::string>{});
        EXPECT_TRUE(in.scenes().loadNow(name)) << log.dump();
        return testing::dumpScene(in);
    }
    std::string labelAt(Engine& in, const std::string& path) {
        GameObject* o = in.findByPath(path);
        // A missing object comes back as text, so a comparison fails with the path in its message.
        // An object that is there is expected to carry a SceneProbe.
        return o ? o->getComponent<SceneProbe>()->label : "no object " + path;
    }
    std::vector<std::string> errorsOf(const fs::path& file) {
        auto job = scenefiles::makeFileJob(file);
        while (!job->step(engine)) {
        }
        auto errors = job->errors();
        job->discard(engine);
        return errors;
    }
};

TEST_F(KeptDocsTest, ASecondLoadBuildsTheSameObjectsAndFields) {
    writeStreet();
    nlohmann::json first = load(engine, files() / "street.json");
    ASSERT_EQ(first.size(), 2u) << first.dump(1);
    EXPECT_EQ(labelAt(engine, "Lamp/Bulb"), "bulb");
    // Nothing is written between the two loads, so what the first one kept may be used here. The
    // comparison sees the built objects, not whether the file was read again.
    EXPECT_EQ(load(engine, files() / "street.json"), first);
    EXPECT_EQ(log.errors(), 0) << log.dump();
}

TEST_F(KeptDocsTest, AnEditOfAnyFileTheSceneCameFromShowsAtTheNextLoad) {
    struct Case {
        const char* file;
        const char* text;  // the file's first text
        const char* label;
        const char* edited;
        const char* path;  // the object that shows it
        bool sameTime;     // written back with its old time: only its size tells
    };
    // The rows give their edits away in different ways. "avenue" is as long as "street", six
    // letters each, so of size and time just the time differs; "glow lamp" keeps the old time and
    // is five bytes longer than "bulb".
    const Case cases[] = {
        {"street.json", kStreet, "street", "avenue", "Sign", false},
        {"parts/lamp.json", kLamp, "lamp", "torch", "Lamp", false},
        {"parts/bulb.json", kBulb, "bulb", "spark", "Lamp/Bulb", false},
        {"parts/bulb.json", kBulb, "bulb", "glow lamp", "Lamp/Bulb", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " -> " + c.edited);
        writeStreet();
        load(engine, files() / "street.json");
        ASSERT_EQ(labelAt(engine, c.path), c.label);
        std::string text = c.text;
        // The search takes the key along with the value, since "street" is also the scene's name
        // and "bulb" also names an asset. The one space after the colon must match the raw strings
        // above; a text that is not found makes replace throw.
        std::string from = "\"label\": \"" + std::string(c.label) + "\"";
        text.replace(text.find(from), from.size(), "\"label\": \"" + std::string(c.edited) + "\"");
        fs::file_time_type before = fs::last_write_time(files() / c.file);
        write(c.file, text, c.sameTime ? before : before + std::chrono::minutes(30));
        load(engine, files() / "street.json");
        EXPECT_EQ(labelAt(engine, c.path), c.edited);
        // Just written, with the time it has now.
        write(c.file, c.text, fs::file_time_type::clock::now());
        load(engine, files() / "street.json");
        EXPECT_EQ(labelAt(engine, c.path), c.label);
    }
    EXPECT_EQ(log.errors(), 0) << log.dump();
}

TEST_F(KeptDocsTest, AFileWithErrorsReportsThemAtEveryLoad) {
    write("broken.json", R"({"name": "broken", "objects": [{"place": "lamp", "from": "parts/lamp.json"},
        {"place": "lantern", "from": "parts/lamp.json"}]})");
    write("parts/lamp.json", kLamp);
    write("parts/bulb.json", kBulb);
    // The first placement is fine, so "lantern" is the one error. The second job below reads the
    // unchanged file and must report it again, not take the earlier failure for a finished result.
    std::vector<std::string> first = errorsOf(files() / "broken.json");
    ASSERT_EQ(first.size(), 1u);
    EXPECT_THAT(first[0], HasSubstr("has no template named \"lantern\""));
    EXPECT_EQ(errorsOf(files() / "broken.json"), first);
}

// The same file places "crate" from each engine's own library.
TEST_F(KeptDocsTest, TwoEnginesWithTheirOwnLibrariesEachGetTheirOwnTemplate) {
    auto crate = [](const std::string& label) {
        return R"({"assets": {"crate": {"kind": "template", "object": {"name": "Crate",
            "components": [{"type": "SceneProbe", "fields": {"label": ")" +
               label + R"("}}]}}}})";
    };
    // One file, written once, serves all three engines, so its path, size and time are the same
    // for them and the libraries alone can tell their results apart.
    fs::path yard = write("yard.json", R"({"name": "yard", "objects": [{"place": "crate"}]})");
    ASSERT_EQ(scenefiles::loadLibrary(engine, write("library-a.json", crate("a"))), std::vector<std::string>{});
    load(engine, yard);
    EXPECT_EQ(labelAt(engine, "Crate"), "a");
    {
        Engine other;
        other.assets().setFolder(files());
        ASSERT_EQ(scenefiles::loadLibrary(other, write("library-b.json", crate("b"))), std::vector<std::string>{});
        load(other, yard);
        EXPECT_EQ(labelAt(other, "Crate"), "b");
    }
    {
        Engine bare;  // no library: the file fails as it would the first time
        bare.assets().setFolder(files());
        std::string name;
        // Registering succeeds although "crate" is nowhere to be found; the failure shows at
        // loadNow.
        ASSERT_EQ(scenefiles::registerSceneFile(bare, yard, &name), std::vector<std::string>{});
        EXPECT_FALSE(bare.scenes().loadNow(name));
    }
    // The first engine loads the yard again after two others used the same file, and must get its
    // own crate, neither b's nor a failure.
    load(engine, yard);
    EXPECT_EQ(labelAt(engine, "Crate"), "a");
}

}  // namespace
}  // namespace truant
