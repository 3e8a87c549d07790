// Placing templates with overrides: the placed scene is the one written out by hand, and
// every override that does not fit its template is an error naming where it is written.
#include "platform/scene/placement.h"

#include <gmock/gmock.h>

#include <fstream>

#include "platform/scene/scene_files.h"
#include "platform/scene/scene_probe.h"
#include "platform/scene/variant_writer.h"
#include "support/harness.h"
#include "support/scene_dump.h"

namespace truant {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class PlacementTest : public testing::EngineTest {
protected:
    std::filesystem::path write(const std::string& name, const std::string& text) {
        auto path = dataDir / "files" / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // The scene a file describes, object by object (it is loaded, then left).
    nlohmann::json built(const std::filesystem::path& file) {
        std::string name;
        // These checks are EXPECT because ASSERT returns without a value, which a function
        // returning json does not allow. A failed load therefore still yields a dump, of whatever
        // scene the engine has at that point.
        EXPECT_EQ(scenefiles::registerSceneFile(engine, file, &name), std::vector<std::string>{});
        EXPECT_TRUE(engine.scenes().loadNow(name)) << log.dump();
        return testing::dumpScene(engine);
    }
    std::vector<std::string> errorsOf(const std::string& text) {
        // "bad.json" names no file on disk; it is the prefix the errors carry, and the expected
        // texts below rely on it.
        auto job = scenefiles::makeTextJob("bad.json", text);
        // step does a part of the work and returns true once the job is finished, so the errors
        // are read after the loop. They are copied before discard drops what the job built.
        while (!job->step(engine)) {
        }
        auto errors = job->errors();
        job->discard(engine);
        return errors;
    }
};

// A lamp (with a bulb it points at), a post that places a lamp on top, and two posts.
const char* kPlaced = R"({"name": "placed",
 "assets": {
  "lamp": {"kind": "template", "object": {"name": "Lamp", "id": "lamp",
    "components": [{"type": "SceneProbe", "fields": {"label": "lamp", "count": 1, "target": {"ref": "bulb"},
      "peer": {"ref": "lamp"}, "list": [{"ref": "bulb"}, {"ref": "world"}],
      "steps": [{"label": "on", "where": {"ref": "bulb"}}],
      "onFire": [{"target": "bulb", "component": "SceneProbe", "operation": "Fire"}]}}],
    "children": [{"name": "Bulb", "id": "bulb", "position": [0, 2, 0],
                  "components": [{"type": "SceneProbe", "fields": {"label": "bulb"}}]},
                 {"name": "Cable"}]}},
  "post": {"kind": "template", "object": {"name": "Post", "id": "post", "children": [
    {"place": "lamp", "id": "top", "position": [0, 3, 0],
     "overrides": {"Bulb": {"components": {"SceneProbe": {"fields": {"count": 5, "target": {"ref": "post"}}}}}}},
    {"name": "Base", "components": [{"type": "SceneProbe", "fields": {"target": {"ref": "top/bulb"}}}]}]}}
 },
 "objects": [
  {"name": "World", "id": "world"},
  {"place": "post", "id": "p1", "name": "Post A", "position": [1, 0, 0]},
  {"place": "post", "id": "p2", "name": "Post B", "active": false, "tag": "Finish",
   "overrides": {
    "Lamp": {"rotation": [0, 90, 0], "scale": [2, 2, 2],
             "components": {"SceneProbe": {"enabled": false, "fields": {"label": "dim", "target": {"ref": "world"}}}},
             "children": [{"name": "Shade", "id": "shade",
                           "components": [{"type": "SceneProbe", "fields": {"target": {"ref": "p2/top/bulb"}}}]}]},
    "Base": {"addComponents": [{"type": "SceneProbe", "fields": {"label": "extra", "peer": {"ref": "shade"}}}]}},
   "remove": ["Lamp/Cable"]},
  {"place": "lamp", "name": "Spare", "removeComponents": ["SceneProbe"]},
  {"name": "Watcher", "components": [{"type": "SceneProbe",
    "fields": {"target": {"ref": "p1/top/bulb"}, "peer": {"ref": "p2/top"}}}]}
 ]})";

// The same scene written out by hand (with ids of its own).
const char* kExpanded = R"({"name": "expanded", "objects": [
  {"name": "World", "id": "w"},
  {"name": "Post A", "id": "a", "position": [1, 0, 0], "children": [
    {"name": "Lamp", "id": "a-lamp", "position": [0, 3, 0],
     "components": [{"type": "SceneProbe", "fields": {"label": "lamp", "count": 1, "target": {"ref": "a-bulb"},
       "peer": {"ref": "a-lamp"}, "list": [{"ref": "a-bulb"}, {"ref": "w"}],
       "steps": [{"label": "on", "where": {"ref": "a-bulb"}}],
       "onFire": [{"target": "a-bulb", "component": "SceneProbe", "operation": "Fire"}]}}],
     "children": [{"name": "Bulb", "id": "a-bulb", "position": [0, 2, 0],
                   "components": [{"type": "SceneProbe", "fields": {"label": "bulb", "count": 5, "target": {"ref": "a"}}}]},
                  {"name": "Cable"}]},
    {"name": "Base", "components": [{"type": "SceneProbe", "fields": {"target": {"ref": "a-bulb"}}}]}]},
  {"name": "Post B", "id": "b", "active": false, "tag": "Finish", "children": [
    {"name": "Lamp", "id": "b-lamp", "position": [0, 3, 0], "rotation": [0, 90, 0], "scale": [2, 2, 2],
     "components": [{"type": "SceneProbe", "enabled": false, "fields": {"label": "dim", "count": 1, "target": {"ref": "w"},
       "peer": {"ref": "b-lamp"}, "list": [{"ref": "b-bulb"}, {"ref": "w"}],
       "steps": [{"label": "on", "where": {"ref": "b-bulb"}}],
       "onFire": [{"target": "b-bulb", "component": "SceneProbe", "operation": "Fire"}]}}],
     "children": [{"name": "Bulb", "id": "b-bulb", "position": [0, 2, 0],
                   "components": [{"type": "SceneProbe", "fields": {"label": "bulb", "count": 5, "target": {"ref": "b"}}}]},
                  {"name": "Shade", "id": "b-shade",
                   "components": [{"type": "SceneProbe", "fields": {"target": {"ref": "b-bulb"}}}]}]},
    {"name": "Base", "components": [{"type": "SceneProbe", "fields": {"target": {"ref": "b-bulb"}}},
                                    {"type": "SceneProbe", "fields": {"label": "extra", "peer": {"ref": "b-shade"}}}]}]},
  {"name": "Spare", "children": [{"name": "Bulb", "position": [0, 2, 0],
                                  "components": [{"type": "SceneProbe", "fields": {"label": "bulb"}}]},
                                 {"name": "Cable"}]},
  {"name": "Watcher", "components": [{"type": "SceneProbe",
    "fields": {"target": {"ref": "a-bulb"}, "peer": {"ref": "b-lamp"}}}]}
 ]})";

// The two files use different ids ("p2/top/bulb" against "b-bulb"), so this works because the dump
// shows a reference by the path of its object. Slashes in an id go through placements: p2 is the
// scene's placement of post, top is post's placement of lamp, bulb is the id inside lamp, and
// together they reach Post B/Lamp/Bulb.
TEST_F(PlacementTest, APlacedSceneIsTheSceneWrittenOutByHand) {
    // Overrides stack from the inside out. The template's bulb has no count, post's own placement
    // sets it to 5 and points it at the post, and the scene then changes Post B's lamp further:
    // label "dim", target World, the Cable gone and a Shade added. That lamp's count stays 1
    // because an override replaces just the fields it names.
    nlohmann::json placed = built(write("placed.json", kPlaced));
    nlohmann::json expanded = built(write("expanded.json", kExpanded));
    // Sizes come first: a root missing from one side ends the test here, before the loop indexes
    // past the end. Comparing root by root names the one that differs, from 0 for World to 4 for
    // Watcher.
    ASSERT_EQ(placed.size(), expanded.size());
    for (size_t i = 0; i < placed.size(); ++i) EXPECT_EQ(placed[i], expanded[i]) << "root " << i;
    EXPECT_EQ(log.errors(), 0) << log.dump();
}

TEST_F(PlacementTest, TemplatesComeFromTheLibraryAndFromOtherFiles) {
    // The folder has to be set before store.json is built, because a "from" file must lie inside
    // the assets folder.
    engine.assets().setFolder(dataDir / "files");
    // The crate points at its own id. Since a placement copies the template, the reference has to
    // end at the copy it sits in, which the three expected targets below check.
    write("library.json", R"({"assets": {"crate": {"kind": "template", "object": {"name": "Crate", "id": "crate",
        "components": [{"type": "SceneProbe", "fields": {"label": "library", "target": {"ref": "crate"}}}]}}}})");
    // The shelf names no "from" for its crates, so both come from the library even though the
    // shelf itself lies in another file. The second has no id, just a new name.
    write("parts/shelf.json", R"({"name": "parts", "assets": {"shelf": {"kind": "template", "object": {"name": "Shelf",
        "children": [{"place": "crate", "id": "c"}, {"place": "crate", "name": "Crate 2"}]}}}})");
    // The library goes in first; without it "crate" would have no template when the scene is
    // built.
    ASSERT_EQ(scenefiles::loadLibrary(engine, dataDir / "files" / "library.json"), std::vector<std::string>{});
    nlohmann::json scene = built(write("store.json", R"({"name": "store", "objects": [
        {"place": "shelf", "from": "parts/shelf.json", "overrides": {"Crate 2": {"components": {"SceneProbe": {"fields": {"label": "second"}}}}}},
        {"place": "crate", "position": [0, 1, 0]}]})"));
    ASSERT_EQ(scene.size(), 2u) << scene.dump(1);
    EXPECT_EQ(scene[0]["name"], "Shelf");
    EXPECT_EQ(scene[0]["children"][0]["components"][0]["fields"]["label"], "library");
    EXPECT_EQ(scene[0]["children"][0]["components"][0]["fields"]["target"], "Shelf/Crate");
    // The override's key "Crate 2" is the name the placement gives the copy, not the template's
    // "Crate". It leaves the first child alone, which keeps "library".
    EXPECT_EQ(scene[0]["children"][1]["components"][0]["fields"]["label"], "second");
    EXPECT_EQ(scene[0]["children"][1]["components"][0]["fields"]["target"], "Shelf/Crate 2");
    EXPECT_EQ(scene[1]["components"][0]["fields"]["target"], "Crate");
    EXPECT_EQ(log.errors(), 0) << log.dump();
}

TEST_F(PlacementTest, OverridesThatDoNotFitTheirTemplateNameWhereTheyAreWritten) {
    // assets is put in just before "lamp", so what a case passes must end with a comma. placement
    // is the whole first entry of "objects", which is why errors in it start with /objects/0.
    auto scene = [](const std::string& placement, const std::string& assets = "") {
        return std::string(R"({"name": "t", "assets": {"boom": {"kind": "sound"},)") + assets +
               R"("lamp": {"kind": "template", "object": {"name": "Lamp", "components": [{"type": "SceneProbe"}],
                 "children": [{"name": "Bulb"}, {"name": "Cable"}]}}}, "objects": [)" +
               placement + "]}";
    };
    struct Case {
        std::string text;
        std::string error;
    };
    // A location escapes a slash in a key as ~1, so the key "Bulb/Glass" shows as Bulb~1Glass
    // there and unchanged in the message. A suggestion appears for a near miss such as "Bulp", and
    // not for "Bulb/Glass". A template that places itself is reported at the placement that closes
    // the circle: for a → b → a that is the one inside b.
    const std::vector<Case> cases = {
        {scene(R"({"place": "lamp", "overrides": {"Bulp": {"active": false}}})"),
         R"(bad.json: /objects/0/overrides/Bulp: template "lamp" has no object "Bulp" (did you mean "Bulb"?))"},
        {scene(R"({"place": "lamp", "overrides": {"Bulb/Glass": {"active": false}}})"),
         R"(bad.json: /objects/0/overrides/Bulb~1Glass: template "lamp" has no object "Bulb/Glass")"},
        {scene(R"({"place": "lamp", "components": {"SceneProbes": {"fields": {"count": 2}}}})"),
         R"(bad.json: /objects/0/components/SceneProbes: the root of template "lamp" has no SceneProbes component (did you mean "SceneProbe"?))"},
        {scene(R"({"place": "lamp", "overrides": {"Bulb": {"components": {"SceneProbe": {}}}}})"),
         R"(bad.json: /objects/0/overrides/Bulb/components/SceneProbe: "Bulb" in template "lamp" has no SceneProbe component)"},
        {scene(R"({"place": "lamp", "components": {"SceneProbe": {"fields": {"cont": 2}}}})"),
         R"(bad.json: /objects/0/components/SceneProbe/fields/cont: SceneProbe has no field "cont" (did you mean "count"?))"},
        {scene(R"({"place": "lamp", "components": {"SceneProbe": {"fields": {"count": "many"}}}})"),
         R"(bad.json: /objects/0/components/SceneProbe/fields/count: expected an integer, found a string)"},
        {scene(R"({"place": "lamp", "components": {"SceneProbe": {"fields": {"target": {"ref": "nobody"}}}}})"),
         R"(bad.json: /objects/0/components/SceneProbe/fields/target/ref: no object has the id "nobody")"},
        {scene(R"({"place": "lamp", "removeComponents": ["Text"]})"),
         R"(bad.json: /objects/0/removeComponents/0: the root of template "lamp" has no Text component)"},
        {scene(R"({"place": "lamp", "remove": ["Bulb/Glass"]})"),
         R"(bad.json: /objects/0/remove/0: template "lamp" has no object "Bulb/Glass")"},
        {scene(R"({"place": "lamp", "postion": [0, 1, 0]})"),
         R"(bad.json: /objects/0/postion: unknown key "postion" of a placement (did you mean "position"?))"},
        {scene(R"({"place": "lamp", "overrides": {"Bulb": {"id": "b"}}})"),
         R"(bad.json: /objects/0/overrides/Bulb/id: an object inside a placement keeps its id; others reach it as "<placement id>/<its id>")"},
        {scene(R"({"place": "lamq"})"),
         R"(bad.json: /objects/0/place: no template named "lamq" (did you mean "lamp"?))"},
        {scene(R"({"place": "boom"})"), R"(bad.json: /objects/0/place: asset "boom" is a sound, not a template)"},
        {scene(R"({"place": "lamp", "from": "../elsewhere.json"})"),
         R"(bad.json: /objects/0/from: "../elsewhere.json" leads out of the assets folder)"},
        {scene(R"({"place": "a"})",
               R"("a": {"kind": "template", "object": {"name": "A", "children": [{"place": "a"}]}},)"),
         R"(bad.json: /assets/a/object/children/0/place: template "a" places itself: "a" → "a")"},
        {scene(R"({"place": "a"})",
               R"("a": {"kind": "template", "object": {"name": "A", "children": [{"place": "b"}]}},
                  "b": {"kind": "template", "object": {"name": "B", "children": [{"place": "a"}]}},)"),
         R"(bad.json: /assets/b/object/children/0/place: template "a" places itself: "a" → "b" → "a")"},
        // Templates that place each other twice, twenty deep: a million copies, refused.
        {[] {
             std::string assets;
             // t0 to t19 each hold two placements of the next and t20 is a single leaf, so level i
             // has 2^i copies: 1,048,576 leaves and 2,097,151 objects in all. Expansion has to
             // stop at 100000, well before memory or time run out. The expected text below gives
             // just the end of the location.
             for (int i = 0; i < 20; ++i)
                 assets += "\"t" + std::to_string(i) + "\": {\"kind\": \"template\", \"object\": {\"name\": \"T\", " +
                           "\"children\": [{\"place\": \"t" + std::to_string(i + 1) + "\"}, {\"place\": \"t" +
                           std::to_string(i + 1) + "\"}]}},";
             return std::string(R"({"name": "t", "assets": {)") + assets +
                    R"("t20": {"kind": "template", "object": {"name": "Leaf"}}}, "objects": [{"place": "t0"}]})";
         }(),
         "/place: the placements stand for more than 100000 objects; stopped expanding"},
        // A problem inside the template is where the template says it.
        {scene(
             R"({"place": "t"})",
             R"("t": {"kind": "template", "object": {"name": "T", "components": [{"type": "SceneProbe", "fields": {"count": true}}]}},)"),
         R"(bad.json: /assets/t/object/components/0/fields/count: expected an integer, found a boolean)"},
    };
    // Contains lets a case report further errors next to the expected one, and HasSubstr lets the
    // limit case leave out the start of its location.
    for (const Case& c : cases) EXPECT_THAT(errorsOf(c.text), ::testing::Contains(HasSubstr(c.error))) << c.text;
}

TEST_F(PlacementTest, CheckReportsAnOverrideInTheLibraryWithItsFile) {
    // No scene places post and the library is not loaded, yet the override inside post's own
    // object is checked.
    auto library = write("library.json", R"({"assets": {"lamp": {"kind": "template", "object": {"name": "Lamp"}},
        "post": {"kind": "template", "object": {"name": "Post", "children": [
          {"place": "lamp", "overrides": {"Bulb": {"active": false}}}]}}}})");
    // ElementsAre asks for exactly this one error, and the location begins with the library's path
    // as check was given it.
    EXPECT_THAT(
        scenefiles::check(engine, library),
        ElementsAre(library.string() +
                    R"(: /assets/post/object/children/0/overrides/Bulb: template "lamp" has no object "Bulb")"));
}

TEST_F(PlacementTest, ChangedFieldsAreSavedAsOverridesOfThePlacementTheyComeFrom) {
    auto file = write("placed.json", kPlaced);
    built(file);
    // A change names its object by scene path. The first part picks the entry of "objects" and the
    // rest becomes the override's key: "Post B/Lamp/Bulb" is entry 2 with the key "Lamp/Bulb". The
    // value then wins over the template's side, as 9 does over the 5 that post sets.
    const std::vector<scenefiles::FieldChange> changes = {
        {"Post B/Lamp/Bulb", "SceneProbe", "count", 9},  // inside a placement: an override of its path
        {"Spare", "SceneProbe", "label", "spare"},       // the copy's root: the placement's own
        {"Spare/Bulb", "SceneProbe", "target", {{"ref", "world"}}},
        {"Watcher", "SceneProbe", "label", "watching"},  // written out in the file: the object itself
    };
    // The changes go into placed.json itself, although it inherits from no other file.
    ASSERT_EQ(scenefiles::saveAsVariant(engine, file, changes), std::vector<std::string>{});
    auto saved = nlohmann::json::parse(std::ifstream(file));
    EXPECT_EQ(saved["objects"][2]["overrides"]["Lamp/Bulb"]["components"]["SceneProbe"]["fields"]["count"], 9);
    // A placement's "components" is an object keyed by type, while an object written out has an
    // array, hence ["SceneProbe"] here and [0] for Watcher in the next line.
    EXPECT_EQ(saved["objects"][3]["components"]["SceneProbe"]["fields"]["label"], "spare");
    EXPECT_EQ(saved["objects"][4]["components"][0]["fields"]["label"], "watching");
    // Spare's placement removes the root's probe: that override does not fit, and the check says so.
    EXPECT_THAT(
        scenefiles::check(engine, file),
        ElementsAre(file.string() +
                    R"(: /objects/3/components/SceneProbe: the root of template "lamp" has no SceneProbe component)"));
    // Taking out the override that does not fit makes the file loadable again, as built expects a
    // load without errors. The empty "components" object left behind is accepted.
    saved["objects"][3]["components"].erase("SceneProbe");
    std::ofstream(file) << saved.dump(1);

    nlohmann::json scene = built(file);
    EXPECT_EQ(scene[2]["children"][0]["children"][0]["components"][0]["fields"]["count"], 9);
    // Post A's bulb still has the 5 that post's own placement sets: the saved 9 belongs to Post
    // B's placement and does not reach the template.
    EXPECT_EQ(scene[1]["children"][0]["children"][0]["components"][0]["fields"]["count"], 5);
    EXPECT_EQ(scene[3]["children"][0]["components"][0]["fields"]["target"], "World");
    EXPECT_EQ(scene[4]["components"][0]["fields"]["label"], "watching");
}

TEST_F(PlacementTest, AChangeOfAnInheritedObjectIsAnOverrideOfTheVariant) {
    write("base.json", R"({"name": "base", "objects": [{"name": "A", "children": [{"name": "B",
        "components": [{"type": "SceneProbe", "fields": {"count": 1}}]}]}, {"name": "Goal", "id": "goal"}]})");
    // The variant has no objects itself, so "A/B" is found through base.json and the change has to
    // become an override in variant.json.
    auto variant = write("variant.json", R"({"name": "variant", "inherits": "base.json"})");
    // A reference picked in the scene names its target by the id the inherited file gives it.
    const std::vector<scenefiles::FieldChange> changes = {{"A/B", "SceneProbe", "count", 4},
                                                          {"A/B", "SceneProbe", "target", nullptr, "Goal"}};
    // "Goal" is saved as a reference to the id "goal" that base.json declares; the dump below
    // turns it back into the path "Goal".
    ASSERT_EQ(scenefiles::saveAsVariant(engine, variant, changes), std::vector<std::string>{});
    nlohmann::json b = built(variant)[0]["children"][0]["components"][0]["fields"];
    EXPECT_EQ(b["count"], 4);
    EXPECT_EQ(b["target"], "Goal");

    // A target without an id cannot be named: nothing is written.
    std::ifstream before(variant);
    // The extra parentheses around the first iterator keep this from being read as a function
    // declaration.
    std::string text((std::istreambuf_iterator<char>(before)), std::istreambuf_iterator<char>());
    // The list mixes a good change with a bad one: count 7 could be written, but A has no id. One
    // bad change has to hold back the whole list.
    EXPECT_THAT(
        scenefiles::saveAsVariant(engine, variant,
                                  {{"A/B", "SceneProbe", "count", 7}, {"A/B", "SceneProbe", "target", nullptr, "A"}}),
        ElementsAre(HasSubstr(R"(variant.json: "A" has no id in the file for SceneProbe.target to name it by)")));
    std::ifstream after(variant);
    // The raw text is compared, not parsed JSON, so even a rewrite with the same content in
    // another layout would fail here.
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>()), text);

    EXPECT_THAT(scenefiles::saveAsVariant(engine, write("plain.json", R"({"name": "plain", "objects": []})"),
                                          {{"Nobody", "SceneProbe", "count", 4}}),
                ElementsAre(HasSubstr(R"(plain.json: the file has no object "Nobody")")));
}

}  // namespace
}  // namespace truant
