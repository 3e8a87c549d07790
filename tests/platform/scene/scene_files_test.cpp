/*
 * Runs scene files through the engine from text to live objects, and checks both what gets built
 * and the errors for what does not. Bad text mostly goes through errorsOf, which steps a job to
 * its end, copies its errors and discards it. Good files are written under dataDir, registered,
 * and loaded by the name they declare; their objects are then looked up by path and their fields
 * compared. Tests share no scene, but the sightings list is global: awake fills it, and the test
 * that reads it empties it before each load.
 */
#include "platform/scene/scene_files.h"

#include <gmock/gmock.h>

#include <fstream>
#include <set>

#include "platform/core/registration.h"
#include "platform/render/material.h"
#include "platform/scene/scene_probe.h"
#include "support/harness.h"

namespace truant {
namespace {

// What the look-ups find when a component is created: a vehicle looking for its camera.
std::vector<std::string> sightings;
// An empty type with one use: findObjectOfType can look for it by type on an object that is
// inactive.
struct SpareMark : Component {};
// Looks things up from inside awake, while the scene is being created, and records what it found.
// The words are added in a fixed order, so "Vehicle sees camera wheel spare path" means that all
// four look-ups hit, and a missing word tells which one failed.
struct CreationLookup : Component {
    void awake() override {
        Engine& e = Engine::current();
        std::string seen = gameObject().name() + " sees";
        if (e.findWithTag("VehicleCamera")) seen += " camera";
        if (e.findWithTag("Wheel")) seen += " wheel";
        if (e.findObjectOfType<SpareMark>(true)) seen += " spare";
        if (e.findByPath("Cameras/Spare")) seen += " path";
        sightings.push_back(seen);
    }
};

}  // namespace

// Registration is what lets a scene file name these types under "type". The bodies are empty
// because the types have no fields. They also take part in the schema test below, which goes
// through the whole registry.
REGISTER_COMPONENT(SpareMark) {}
REGISTER_COMPONENT(CreationLookup) {}

namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

class SceneFilesTest : public testing::EngineTest {
protected:
    std::filesystem::path write(const std::string& name, const std::string& text) {
        auto path = dataDir / "files" / name;
        std::filesystem::create_directories(path.parent_path());
        // Opening the stream replaces the old content, so a test may reuse a name, as the build
        // list cases do with bad-build.json. The stream closes at the end of the statement, before
        // the file is read.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Registers a scene file and loads it now; false (errors logged) if it fails.
    bool loadFile(const std::string& name, const std::string& text) {
        // The scene is loaded by the name in its text, not by its file name: plain.json declares
        // "Plain".
        std::string declared;
        auto errors = scenefiles::registerSceneFile(engine, write(name, text), &declared);
        if (!errors.empty()) return false;
        return engine.scenes().loadNow(declared);
    }
    // Builds a scene from text, discards it, and returns the errors.
    std::vector<std::string> errorsOf(const std::string& text) {
        auto job = scenefiles::makeTextJob("bad.json", text);
        // step returns true when the job is finished; until then the list of errors may be
        // incomplete. The list is copied before discard takes away what the job built.
        while (!job->step(engine)) {
        }
        auto errors = job->errors();
        job->discard(engine);
        return errors;
    }
    SceneProbe& probeOn(const std::string& path) {
        GameObject* o = engine.findByPath(path);
        // Throwing ends the calling test with a message, which ASSERT could not do in a helper
        // that returns a reference. The reference is good while its scene is loaded, so tests call
        // probeOn again after another load.
        if (!o) throw std::runtime_error("no object " + path);
        auto p = o->getComponent<SceneProbe>();
        if (!p) throw std::runtime_error("no probe on " + path);
        return *p;
    }
};

// A scene with one probe whose fields are `fields`, plus a target object.
std::string probeScene(const std::string& fields, const std::string& extraAssets = "") {
    // "A" carries the probe and "B" has no components, so a reference to "b" finds an object but
    // no SceneProbe. extraAssets lands straight after "tex" and has to bring its own leading
    // comma.
    return R"({"name": "t", "assets": {"boom": {"kind": "sound"}, "tex": {"kind": "texture"})" + extraAssets +
           R"(}, "objects": [{"name": "A", "id": "a", "components": [{"type": "SceneProbe", "fields": )" + fields +
           R"(}]}, {"name": "B", "id": "b"}]})";
}

TEST_F(SceneFilesTest, BadFilesAreRefusedWithOneClearErrorEach) {
    struct Case {
        const char* what;
        std::string text;
        std::string error;
    };
    // A mistake in a field of the first object's first component has this start in its location:
    // "Sped" is reported at /objects/0/components/0/fields/Sped.
    const std::string f = "bad.json: /objects/0/components/0/fields";
    // The file's 18446744073709551615 is expected back with 616 at its end: the error shows the
    // number as a double, and 2^64 - 1 has no exact double, the nearest being 2^64. A slash in a
    // key is escaped as ~1 in the location. Control and direction characters in a name come out as
    // escapes, so they cannot disturb the line they are printed on.
    const std::vector<Case> cases = {
        {"malformed JSON", "{\"name\": \"t\",\n  \"objects\": [tru]}",
         "bad.json: line 2, column 15: malformed JSON: invalid literal; expected true"},
        {"nesting too deep", std::string(1000, '['),
         "bad.json: line 1, column 257: malformed JSON: nested deeper than 256 levels"},
        {"number too large for the format", "{\"name\": \"t\",\n \"x\": 1e999}",
         "bad.json: line 2, column 7: malformed JSON: number overflow: 1e999 is too large"},
        {"repeated key", "{\"name\": \"t\", \"name\": \"u\"}",
         "bad.json: line 1, column 15: malformed JSON: the key \"name\" appears twice"},
        {"unterminated string", "{\"name\": \"t}", "bad.json: line 1, column 10: malformed JSON: unterminated string"},
        {"invalid UTF-8", "{\"name\": \"\xff\"}",
         "bad.json: line 1, column 11: malformed JSON: invalid UTF-8 in a string"},
        {"text after the end", "{\"name\": \"t\"} x",
         "bad.json: line 1, column 15: malformed JSON: unexpected text after the end of the document"},
        {"not a scene", "[1, 2]",
         "bad.json: /: expected a scene (an object with \"name\", \"assets\" and \"objects\"), found an array"},
        {"scene without a name", R"({"objects": []})", "bad.json: /: a scene needs a \"name\" (a string)"},
        {"unknown key of a scene", R"({"name": "t", "object": []})",
         "bad.json: /object: unknown key \"object\" of a scene (did you mean \"objects\"?)"},
        {"object without a name", R"({"name": "t", "objects": [{"id": "x"}]})",
         "bad.json: /objects/0: an object needs a \"name\" (a string)"},
        {"unknown key of an object", R"({"name": "t", "objects": [{"name": "x", "postion": [0,0,0]}]})",
         "bad.json: /objects/0/postion: unknown key \"postion\" of an object (did you mean \"position\"?)"},
        {"unknown component type", R"({"name": "t", "objects": [{"name": "a"}, {"name": "b"}, {"name": "c",
             "components": [{"type": "SceneProbr"}]}]})",
         "bad.json: /objects/2/components/0/type: unknown component type \"SceneProbr\" (did you mean "
         "\"SceneProbe\"?)"},
        {"unknown field", probeScene(R"({"Sped": 2})"),
         f + "/Sped: SceneProbe has no field \"Sped\" (did you mean \"speed\"?)"},
        {"wrong value type", probeScene(R"({"speed": "fast"})"), f + "/speed: expected a number, found a string"},
        {"float out of range", probeScene(R"({"speed": 1e300})"), f + "/speed: number 1e+300 is out of range"},
        {"integer out of range", probeScene(R"({"count": 99999999999})"),
         f + "/count: integer 99999999999 is out of range"},
        {"vector of the wrong size", probeScene(R"({"offset": [1, 2]})"),
         f + "/offset: expected an array of 3 numbers, found an array"},
        {"colour channel out of range", probeScene(R"({"tint": [0, 0, 256, 0]})"),
         f + "/tint/2: expected a channel from 0 to 255, found 256"},
        {"unknown enumeration value", probeScene(R"({"mode": "chace"})"),
         f + "/mode: unknown ProbeMode value \"chace\" (did you mean \"chase\"?)"},
        {"reference to an unknown id", probeScene(R"({"target": {"ref": "nobody"}})"),
         f + "/target/ref: no object has the id \"nobody\""},
        {"component reference to an object without it", probeScene(R"({"peer": {"ref": "b"}})"),
         f + "/peer: object \"b\" has no SceneProbe component"},
        {"reference inside a record", probeScene(R"({"steps": [{"label": "x"}, {"where": {"ref": "c"}}]})"),
         f + "/steps/1/where/ref: no object has the id \"c\""},
        {"duplicate id",
         R"({"name": "t", "objects": [{"name": "x", "id": "d", "children": [{"name": "y", "id": "d"}]}]})",
         "bad.json: /objects/0/children/0/id: duplicate id \"d\" (also used by the object at /objects/0)"},
        {"asset missing", probeScene(R"({"clip": {"asset": "bang"}})"), f + "/clip/asset: no asset named \"bang\""},
        {"template missing", probeScene(R"({"spawn": {"asset": "bullet"}})"),
         f + "/spawn/asset: no asset named \"bullet\""},
        {"asset of the wrong kind", probeScene(R"({"spawn": {"asset": "boom"}})"),
         f + "/spawn/asset: asset \"boom\" is a sound, not a template"},
        {"event target missing",
         probeScene(R"({"onFire": [{"target": "zz", "component": "SceneProbe", "operation": "Fire"}]})"),
         f + "/onFire/0/target: no object has the id \"zz\""},
        {"event operation missing",
         probeScene(R"({"onFire": [{"target": "a", "component": "SceneProbe", "operation": "Fir"}]})"),
         f + "/onFire/0/operation: SceneProbe has no operation \"Fir\" (did you mean \"Fire\"?)"},
        {"event argument out of the operation's range",
         probeScene(R"({"onFire": [{"target": "a", "component": "SceneProbe", "operation": "Add", "arg": 1e300}]})"),
         f + "/onFire/0/arg: SceneProbe.Add expects an integer from -2147483648 to 2147483647, got the number 1e+300"},
        {"event argument of the wrong type",
         probeScene(R"({"onFire": [{"target": "a", "component": "SceneProbe", "operation": "Add", "arg": "many"}]})"),
         f + "/onFire/0/arg: SceneProbe.Add expects an integer, got the string \"many\""},
        {"event argument too large for any integer",
         probeScene(
             R"({"onFire": [{"target": "a", "component": "SceneProbe", "operation": "Add", "arg": 18446744073709551615}]})"),
         f + "/onFire/0/arg: SceneProbe.Add expects an integer from -2147483648 to 2147483647, got the number "
             "18446744073709551616"},
        {"unknown asset kind", R"({"name": "t", "assets": {"s": {"kind": "sprit"}}})",
         "bad.json: /assets/s/kind: unknown asset kind \"sprit\" (did you mean \"sprite\"?)"},
        {"material texture missing",
         R"({"name": "t", "assets": {"m": {"kind": "material", "texture": {"asset": "t"}}}})",
         "bad.json: /assets/m/texture/asset: no asset named \"t\""},
        {"template without its object", R"({"name": "t", "assets": {"p": {"kind": "template"}}})",
         "bad.json: /assets/p: a template needs an \"object\""},
        {"bad animation parameter", R"({"name": "t", "assets": {"c": {"kind": "animation-controller",
             "parameters": {"Run": "boolean"}}}})",
         "bad.json: /assets/c/parameters/Run: expected \"bool\", \"int\", \"float\" or \"trigger\", found \"boolean\""},
        {"a scene object cannot reach into a template", R"({"name": "t", "assets": {"p": {"kind": "template",
             "object": {"name": "P", "id": "inside"}}}, "objects": [{"name": "A",
             "components": [{"type": "SceneProbe", "fields": {"target": {"ref": "inside"}}}]}]})",
         f + "/target/ref: no object has the id \"inside\""},
        {"enabled not a boolean",
         R"({"name": "t", "objects": [{"name": "A", "components": [{"type": "SceneProbe", "enabled": 1}]}]})",
         "bad.json: /objects/0/components/0/enabled: expected true or false, found an integer"},
        {"key that needs escaping", probeScene(R"({"a/b": 1})"), f + "/a~1b: SceneProbe has no field \"a/b\""},
        {"names with control characters and overrides", R"({"name": "t", "objects": [{"name": "a",
             "components": [{"type": "Scene\u001bProbe\u0000\u202e"}]}]})",
         "bad.json: /objects/0/components/0/type: unknown component type \"Scene\\u001bProbe\\u0000\\u202e\" (did you "
         "mean \"SceneProbe\"?)"},
    };
    // Taken before the first case and compared after each one: objects that a build made before it
    // failed must be gone after discard.
    size_t baseline = engine.objectCount();
    for (const Case& c : cases) {
        auto errors = errorsOf(c.text);
        // The full error must be there, and with the size check below there must be no other: one
        // mistake may not draw a trail of follow-up errors.
        EXPECT_THAT(errors, Contains(c.error)) << c.what << ":\n" << ::testing::PrintToString(errors);
        EXPECT_EQ(errors.size(), 1u) << c.what << ":\n" << ::testing::PrintToString(errors);
        EXPECT_EQ(engine.objectCount(), baseline) << c.what << ": a failed build left objects behind";
    }
}

TEST_F(SceneFilesTest, WrongTypesEverywhereGiveAnErrorEachAndNothingCrashes) {
    // A number stands where an object belongs, and the object after it has ten wrong keys. The
    // reader has to go on after each mistake for all of them to be reported.
    auto errors = errorsOf(R"({"name": 5, "assets": [], "objects": [7, {"name": [], "id": 3, "tag": false,
        "active": "yes", "position": {}, "rotation": [1, "2", 3], "scale": null, "rect": 1, "components": {},
        "children": "none"}, {"name": "ok", "components": [1, {"type": 2}, {"type": "SceneProbe", "fields": []}]}]})");
    std::set<std::string> paths;
    // The search for ": " starts at 10, the length of "bad.json: ", to skip the colon after the
    // file name. An error at /name is thus cut to "bad.json: /name". The set drops repeats, and
    // further errors are allowed.
    for (auto& e : errors) paths.insert(e.substr(0, e.find(": ", 10)));
    for (const char* p : {"/name", "/assets", "/objects/0", "/objects/1/name", "/objects/1/id", "/objects/1/tag",
                          "/objects/1/active", "/objects/1/position", "/objects/1/rotation/1", "/objects/1/scale",
                          "/objects/1/rect", "/objects/1/components", "/objects/1/children", "/objects/2/components/0",
                          "/objects/2/components/1/type", "/objects/2/components/2/fields"})
        EXPECT_TRUE(paths.count(std::string("bad.json: ") + p)) << p << "\n" << ::testing::PrintToString(errors);
}

TEST_F(SceneFilesTest, ManyProblemsStopAtTheLimit) {
    std::string objects;
    // A comma goes before each entry but the first. 500 entries with one unknown key each give 500
    // possible errors, five times the limit.
    for (int i = 0; i < 500; ++i) objects += std::string(i ? "," : "") + R"({"name": "x", "bogus": 1})";
    auto errors = errorsOf(R"({"name": "t", "objects": [)" + objects + "]}");
    // 100 errors and the closing line that says the search stopped.
    ASSERT_EQ(errors.size(), 101u);
    EXPECT_EQ(errors.back(), "bad.json: too many errors; stopped looking after 100");
}

TEST_F(SceneFilesTest, ObjectsGetTheirDefaultsAndTheValuesGiven) {
    ASSERT_TRUE(loadFile("plain.json", R"({"name": "Plain", "objects": [
        {"name": "Bare"},
        {"name": "Set", "tag": "Player", "active": false, "position": [1, 2, 3], "rotation": [0, 90, 0],
         "scale": [2, 2, 2], "components": [{"type": "SceneProbe", "enabled": false,
           "fields": {"flag": true, "count": 3, "speed": 2.5, "label": "hi", "mode": 2, "offset": [1, 0, -1],
                      "tint": [1, 2, 3, 4]}}],
         "children": [{"name": "Kid", "position": [0, 1, 0]}, {"name": "Kid2"}]}]})"))
        << log.dump();
    EXPECT_EQ(engine.scenes().activeName(), "Plain");
    GameObject& bare = *engine.findByPath("Bare");
    EXPECT_EQ(bare.tag(), "Untagged");
    EXPECT_TRUE(bare.activeInHierarchy());
    EXPECT_EQ(bare.transform().localPosition(), glm::vec3(0));
    EXPECT_EQ(bare.transform().localScale(), glm::vec3(1));
    // Bare has a transform, used just above, yet the count is 0: the transform is not counted as a
    // component.
    EXPECT_EQ(bare.componentCount(), 0u);

    GameObject& set = *engine.findByPath("Set");
    EXPECT_EQ(set.tag(), "Player");
    EXPECT_FALSE(set.activeSelf());
    EXPECT_EQ(set.transform().localPosition(), glm::vec3(1, 2, 3));
    EXPECT_NEAR(set.transform().localEulerAngles().y, 90.0f, 1e-3f);
    EXPECT_EQ(set.transform().localScale(), glm::vec3(2));
    ASSERT_EQ(set.transform().childCount(), 2);
    EXPECT_EQ(set.transform().child(0).gameObject().name(), "Kid");
    EXPECT_EQ(set.transform().child(1).gameObject().name(), "Kid2");
    // Set scales the kid's offset (0, 1, 0) to (0, 2, 0); the turn of 90 degrees about y leaves
    // that as it is; adding Set's position (1, 2, 3) gives (1, 4, 3). This holds although Set is
    // inactive, and findByPath finds both of them all the same.
    glm::vec3 kid = engine.findByPath("Set/Kid")->transform().position();
    EXPECT_NEAR(glm::distance(kid, glm::vec3(1, 4, 3)), 0.0f, 1e-4f);

    SceneProbe& p = probeOn("Set");
    EXPECT_FALSE(p.enabled());
    EXPECT_TRUE(p.flag);
    EXPECT_EQ(p.count, 3);
    EXPECT_EQ(p.speed, 2.5f);
    EXPECT_EQ(p.label, "hi");
    // The file gives "mode" as the number 2, so an enumeration field takes a number as well as a
    // name.
    EXPECT_EQ(p.mode, ProbeMode::flee);
    EXPECT_EQ(p.offset, glm::vec3(1, 0, -1));
    EXPECT_EQ(p.tint, (Color{1, 2, 3, 4}));
}

TEST_F(SceneFilesTest, ReferencesResolveToTheRightObjectsAndComponents) {
    ASSERT_TRUE(loadFile("refs.json", R"({"name": "Refs", "objects": [
        {"name": "A", "id": "a", "components": [{"type": "SceneProbe", "fields": {
            "target": {"ref": "c"}, "anchor": {"ref": "deep"}, "peer": {"ref": "b"},
            "list": [{"ref": "b"}, null, {"ref": "a"}],
            "steps": [{"label": "one", "count": 1, "where": {"ref": "deep"}}],
            "onFire": [{"target": "b", "component": "SceneProbe", "operation": "Add", "arg": 5},
                       {"target": "b", "component": "SceneProbeDerived", "operation": "Ping"}]}}]},
        {"name": "B", "id": "b", "components": [{"type": "SceneProbe"}, {"type": "SceneProbeDerived"}],
         "children": [{"name": "C", "id": "c", "children": [{"name": "Deep", "id": "deep"}]}]},
        {"name": "D", "components": [{"type": "SceneProbe", "fields": {
            "peer": {"ref": "b", "component": "SceneProbeDerived"}, "target": null}}]}]})"))
        << log.dump();
    // A points at objects that come later in the file, C and Deep below B, so its references
    // cannot be settled while reading from top to bottom; the objects have to exist first.
    SceneProbe& a = probeOn("A");
    GameObject& b = *engine.findByPath("B");
    EXPECT_EQ(a.target.get(), engine.findByPath("B/C"));
    EXPECT_EQ(a.anchor.get(), &engine.findByPath("B/C/Deep")->transform());
    // A plain component reference picks the first component of the field's type.
    EXPECT_EQ(a.peer.get(), &b.component(0));
    ASSERT_EQ(a.list.size(), 3u);
    // The null between the two references keeps its place as an empty one, so the list stays three
    // long and "a" does not move up.
    EXPECT_EQ(a.list[0].get(), &b);
    EXPECT_FALSE(a.list[1]);
    EXPECT_EQ(a.list[2].get(), engine.findByPath("A"));
    ASSERT_EQ(a.steps.size(), 1u);
    EXPECT_EQ(a.steps[0].label, "one");
    EXPECT_EQ(a.steps[0].where.get(), engine.findByPath("B/C/Deep"));

    SceneProbe& d = probeOn("D");
    // "component" in the reference asks for the second of B's two probes; without it D would get
    // component 0, as A does.
    EXPECT_EQ(d.peer.get(), &b.component(1));
    EXPECT_NE(dynamic_cast<SceneProbeDerived*>(d.peer.get()), nullptr);
    EXPECT_FALSE(d.target);

    // One invoke runs both entries of onFire: Add with 5 goes to B's first probe and Ping to the
    // derived one. The fired counts show that Ping did not land on the wrong probe: 1 on the
    // second and 0 on the first.
    a.onFire.invoke();
    EXPECT_EQ(static_cast<SceneProbe&>(b.component(0)).count, 5);
    EXPECT_EQ(static_cast<SceneProbe&>(b.component(1)).fired, 1);
    EXPECT_EQ(static_cast<SceneProbe&>(b.component(0)).fired, 0);
}

TEST_F(SceneFilesTest, TemplatesAreCopiedWithReferencesIntoTheCopy) {
    // The template mixes both kinds of reference: "spark" and "bullet" lie inside it, while "gun"
    // is in the scene around it.
    ASSERT_TRUE(loadFile("tpl.json", R"({"name": "Tpl",
        "assets": {"bullet": {"kind": "template", "object": {"name": "Bullet", "id": "bullet",
            "components": [{"type": "SceneProbe", "fields": {"target": {"ref": "spark"}, "anchor": {"ref": "gun"},
                "peer": {"ref": "bullet"}}}],
            "children": [{"name": "Spark", "id": "spark"}]}}},
        "objects": [{"name": "Gun", "id": "gun", "components": [{"type": "SceneProbe",
            "fields": {"spawn": {"asset": "bullet"}}}]}]})"))
        << log.dump();
    // The prototype is not part of the scene.
    EXPECT_EQ(engine.findByPath("Bullet"), nullptr);
    SceneProbe& gun = probeOn("Gun");
    ASSERT_TRUE(gun.spawn);
    GameObject& first = instantiateTemplate(*gun.spawn);
    // The second copy goes under Gun while the first becomes a root, so the path Gun/Bullet/Spark
    // further down means the second.
    GameObject& second = instantiateTemplate(*gun.spawn, &engine.findByPath("Gun")->transform());
    for (GameObject* copy : {&first, &second}) {
        auto probe = copy->getComponent<SceneProbe>();
        ASSERT_TRUE(probe);
        EXPECT_TRUE(copy->inScene());
        EXPECT_EQ(probe->target.get(), &copy->transform().child(0).gameObject()) << "points into the copy";
        // peer names the template's own root, so in each copy the probe ends up pointing at
        // itself.
        EXPECT_EQ(probe->peer.get(), probe.get());
        EXPECT_EQ(probe->anchor.get(), &engine.findByPath("Gun")->transform()) << "scene references stay";
    }
    EXPECT_NE(&first, &second);
    EXPECT_EQ(engine.findByPath("Gun/Bullet/Spark"), &second.transform().child(0).gameObject());

    // Leaving the scene removes its templates' prototypes with the scene's assets.
    engine.scenes().registerBuilder("Empty", [](SceneBuilder&) {});
    size_t before = engine.objectCount();
    // From here on gun, first and second refer to objects that are gone. The count of 0 takes in
    // the prototype too, so leaving must clear it along with the two copies and the Gun.
    ASSERT_TRUE(engine.scenes().loadNow("Empty"));
    EXPECT_EQ(engine.objectCount(), 0u) << "of " << before;
}

TEST_F(SceneFilesTest, LibraryAssetsServeEveryScene) {
    auto lib = write("library.json", R"({"assets": {
        "boom": {"kind": "sound", "file": "boom.wav"},
        "wall": {"kind": "texture", "file": "wall.png", "color": [10, 20, 30, 255]},
        "brick": {"kind": "material", "color": [1, 1, 1, 1], "texture": {"asset": "wall"}},
        "hero": {"kind": "animation-controller", "parameters": {"Run": "bool", "Jump": "trigger"},
                 "layers": [["Idle", "Run"], ["Wave"]]},
        "puff": {"kind": "template", "object": {"name": "Puff"}}}})");
    ASSERT_EQ(scenefiles::loadLibrary(engine, lib), std::vector<std::string>{});
    // The material holds its texture as a resolved link to "wall", not as a name, so the file and
    // colour can be read through brick.
    auto* brick = engine.assets().findAs<Material>("brick");
    ASSERT_TRUE(brick);
    EXPECT_EQ(brick->mainTexture->file, "wall.png");
    EXPECT_EQ(brick->mainTexture->color, (Color{10, 20, 30, 255}));
    auto* hero = engine.assets().findAs<AnimationControllerAsset>("hero");
    ASSERT_TRUE(hero);
    ASSERT_EQ(hero->layers.size(), 2u);
    EXPECT_EQ(hero->layers[0], (std::vector<std::string>{"Idle", "Run"}));
    ASSERT_EQ(hero->parameters.size(), 2u);

    // A scene's own asset of the same name comes first; the library's stay for the next scene.
    ASSERT_TRUE(loadFile("one.json", R"({"name": "One", "assets": {"boom": {"kind": "sound", "file": "own.wav"}},
        "objects": [{"name": "A", "components": [{"type": "SceneProbe", "fields": {"clip": {"asset": "boom"},
        "spawn": {"asset": "puff"}}}]}]})"))
        << log.dump();
    EXPECT_EQ(probeOn("A").clip->file, "own.wav");
    // "puff" is not among this scene's own assets: the spawn field reaches the library's template.
    instantiateTemplate(*probeOn("A").spawn);
    EXPECT_TRUE(engine.findByPath("Puff"));
    ASSERT_TRUE(loadFile("two.json", R"({"name": "Two", "objects": [{"name": "A", "components": [
        {"type": "SceneProbe", "fields": {"clip": {"asset": "boom"}}}]}]})"))
        << log.dump();
    // The "boom" of one.json went with its scene, so the same name now means the library's.
    EXPECT_EQ(probeOn("A").clip->file, "boom.wav");
    EXPECT_TRUE(engine.assets().findAs<TemplateAsset>("puff"));

    // A bad library adds nothing.
    auto bad = write("bad-library.json", R"({"assets": {"new": {"kind": "sound"}, "odd": {"kind": "material",
        "texture": {"asset": "none-such"}}}})");
    // "new" is fine and stands before the bad "odd", so adding assets one by one while reading
    // would leave it behind.
    auto errors = scenefiles::loadLibrary(engine, bad);
    EXPECT_THAT(errors, Contains(bad.string() + ": /assets/odd/texture/asset: no asset named \"none-such\""));
    EXPECT_FALSE(engine.assets().find("new"));
    // A library file that does not exist counts as no library and gives no errors here, whereas
    // check reports a file it cannot read.
    EXPECT_TRUE(scenefiles::loadLibrary(engine, dataDir / "no-such-library.json").empty());
}

TEST_F(SceneFilesTest, AsyncLoadRisesInSeveralStepsOverFrames) {
    std::string objects;
    // 3000 objects are enough work to spread the load over several frames. Each count equals its
    // index, so the look-up of O2999 at the end shows that even the last object got its own
    // fields.
    for (int i = 0; i < 3000; ++i)
        objects += std::string(i ? "," : "") + R"({"name": "O)" + std::to_string(i) +
                   R"(", "components": [{"type": "SceneProbe", "fields": {"count": )" + std::to_string(i) + "}}]}";
    std::string declared;
    ASSERT_TRUE(scenefiles::registerSceneFile(
                    engine, write("big.json", R"({"name": "Big", "objects": [)" + objects + "]}"), &declared)
                    .empty());
    auto op = engine.scenes().loadAsync("Big");
    // A set keeps distinct values, so a progress that stands still for several frames counts once.
    // 0 and 1 themselves are left out, and at least five different values must show in between.
    std::set<float> seen;
    // The cap makes a load that does not finish fail the test rather than hang it.
    for (int frame = 0; frame < 100 && !op->isDone(); ++frame) {
        step();
        if (op->progress() > 0.0f && op->progress() < 1.0f) seen.insert(op->progress());
        if (!op->isDone()) {
            EXPECT_EQ(engine.findByPath("O0"), nullptr) << "nothing joins the scene before it is built";
        }
    }
    EXPECT_TRUE(op->isDone());
    EXPECT_GE(seen.size(), 5u);
    EXPECT_EQ(engine.scenes().activeName(), "Big");
    EXPECT_EQ(probeOn("O2999").count, 2999);
}

TEST_F(SceneFilesTest, AFailedLoadLeavesTheCurrentSceneUntouched) {
    ASSERT_TRUE(loadFile("good.json", R"({"name": "Good", "assets": {"boom": {"kind": "sound"}},
        "objects": [{"name": "Keep", "components": [{"type": "SceneProbe", "fields": {"clip": {"asset": "boom"}}}]}]})"));
    size_t objects = engine.objectCount();
    std::string bad;
    // The returned errors are not looked at, as the load attempts below are what is tested. The
    // template with its child and the object "Half" come before the broken one, so there is
    // something that a failed attempt could leave behind.
    scenefiles::registerSceneFile(engine, write("bad.json", R"({"name": "Bad",
        "assets": {"p": {"kind": "template", "object": {"name": "P", "children": [{"name": "Q"}]}}},
        "objects": [{"name": "Half"}, {"name": "Broken", "components": [{"type": "Nope"}]}]})"),
                                  &bad);
    for (int way = 0; way < 3; ++way) {
        // Without this the messages of one round would satisfy the checks of the next.
        log.clear();
        if (way == 0) {
            EXPECT_FALSE(engine.scenes().loadNow("Bad"));
        } else if (way == 1) {
            // load waits for the end of the frame, so a step has to follow before anything can be
            // checked. loadNow needs none, and loadAsync is given up to 20.
            engine.scenes().load("Bad");
            step();
        } else {
            auto op = engine.scenes().loadAsync("Bad");
            for (int i = 0; i < 20 && !op->isDone(); ++i) step();
            // A failed load also ends as done; otherwise code that waits for it would wait
            // forever.
            EXPECT_TRUE(op->isDone());
        }
        EXPECT_EQ(engine.scenes().activeName(), "Good");
        EXPECT_TRUE(log.contains("scene \"Bad\" could not be loaded; staying on \"Good\"")) << log.dump();
        EXPECT_TRUE(log.contains("bad.json: /objects/1/components/0/type: unknown component type \"Nope\""))
            << log.dump();
        EXPECT_EQ(engine.findByPath("Half"), nullptr);
        EXPECT_EQ(engine.objectCount(), objects) << "nothing of the failed scene stays";
        ASSERT_TRUE(engine.findByPath("Keep"));
        EXPECT_TRUE(probeOn("Keep").clip) << "the current scene keeps its assets";
    }
}

TEST_F(SceneFilesTest, EveryObjectOfASceneIsFoundFromTheFirstCreation) {
    // The vehicle comes first in the file, its camera later; the spare camera is inactive.
    std::string name;
    ASSERT_TRUE(scenefiles::registerSceneFile(engine, write("two.json", R"({"name": "Two", "objects": [
        {"name": "Vehicle", "components": [{"type": "CreationLookup"}], "children": [{"name": "Wheel", "tag": "Wheel"}]},
        {"name": "Cameras", "tag": "VehicleCamera", "components": [{"type": "CreationLookup"}],
         "children": [{"name": "Spare", "active": false, "components": [{"type": "SpareMark"}]}]}]})"),
                                              &name)
                    .empty());
    // Vehicle's awake has to find the camera, which comes after it in the file, and the wheel, its
    // own child. That needs the scene's objects to be in place before the first awake runs; making
    // and waking them one by one would leave words out.
    const std::vector<std::string> expected = {"Vehicle sees camera wheel spare path",
                                               "Cameras sees camera wheel spare path"};
    const char* ways[] = {"now", "at the end of the frame", "asynchronously"};
    for (int way = 0; way < 3; ++way) {
        // The list is global and keeps its lines from one load to the next, so without this the
        // second round would compare four lines with two.
        sightings.clear();
        if (way == 0) {
            ASSERT_TRUE(engine.scenes().loadNow(name));
        } else if (way == 1) {
            engine.scenes().load(name);
            step();
        } else {
            auto op = engine.scenes().loadAsync(name);
            for (int i = 0; i < 20 && !op->isDone(); ++i) step();
            ASSERT_TRUE(op->isDone());
        }
        EXPECT_EQ(sightings, expected) << ways[way] << "\n" << log.dump();  // and created in scene order
    }
}

TEST_F(SceneFilesTest, TheBuildListRegistersTheScenesInOrder) {
    write("scenes/menu.json", R"({"name": "Menu", "objects": [{"name": "Title"}]})");
    // The scene's name "1" has nothing to do with the file name level.json. The build list has to
    // give the name that the file declares, and loadNow below uses it.
    write("scenes/level.json", R"({"name": "1", "objects": [{"name": "Level"}]})");
    auto list = write("build.json", R"({"scenes": [{"name": "Menu", "file": "scenes/menu.json"},
        {"name": "1", "file": "scenes/level.json"}]})");
    ASSERT_EQ(scenefiles::loadBuildList(engine, list), std::vector<std::string>{});
    EXPECT_EQ(engine.scenes().buildOrder(), (std::vector<std::string>{"Menu", "1"}));
    ASSERT_TRUE(engine.scenes().loadNow("1"));
    EXPECT_TRUE(engine.findByPath("Level"));
    EXPECT_TRUE(scenefiles::check(engine, list).empty());

    struct Case {
        std::string text, error;
    };
    // The temporary vector lives for the whole loop, being the range of the for statement itself.
    // The missing file is expected with its full path, since entries are looked up beside the
    // build list.
    for (
        const Case& c : std::vector<Case>{
            {R"({"scenes": []})",
             "/scenes: the build list names no scene; its first scene is the one the app opens with"},
            {R"({"scenes": [{"name": "Menu", "file": "scenes/gone.json"}]})",
             "/scenes/0/file: no scene file at " + (list.parent_path() / "scenes/gone.json").string()},
            {R"({"scenes": [{"name": "Menu", "file": "scenes/menu.json"}, {"name": "Menu", "file": "scenes/level.json"}]})",
             "/scenes/1/name: the scene \"Menu\" is listed twice"},
            {R"({"scenes": [{"file": "scenes/menu.json"}]})",
             "/scenes/0/name: a build entry needs a \"name\" (a non-empty string)"},
        }) {
        auto bad = write("bad-build.json", c.text);
        auto errors = scenefiles::loadBuildList(engine, bad);
        EXPECT_THAT(errors, Contains(bad.string() + ": " + c.error)) << ::testing::PrintToString(errors);
    }
    EXPECT_EQ(engine.scenes().buildOrder(), (std::vector<std::string>{"Menu", "1"})) << "a bad list changes nothing";
}

TEST_F(SceneFilesTest, CheckValidatesWithoutTouchingTheGame) {
    ASSERT_TRUE(loadFile("live.json", R"({"name": "Live", "objects": [{"name": "Here"}]})"));
    size_t objects = engine.objectCount();
    auto scene = write("scenes/s.json", R"({"name": "S", "assets": {"p": {"kind": "template", "object": {"name": "P"}}},
        "objects": [{"name": "A", "components": [{"type": "SceneProbe", "fields": {"speed": true}}]}]})");
    EXPECT_EQ(scenefiles::check(engine, scene),
              std::vector<std::string>{scene.string() +
                                       ": /objects/0/components/0/fields/speed: expected a number, found a boolean"});
    // The list calls the scene "Other" while the file calls itself "S", and the file also has the
    // bad speed. Checking the list must report both, so it has to look into the scenes behind it.
    auto list = write("build.json", R"({"scenes": [{"name": "Other", "file": "scenes/s.json"}]})");
    auto errors = scenefiles::check(engine, list);
    EXPECT_THAT(errors, Contains(list.string() + ": /scenes/0/name: the build list calls the scene \"Other\" but " +
                                 (list.parent_path() / "scenes/s.json").string() + " names itself \"S\""));
    EXPECT_THAT(errors, Contains(HasSubstr("fields/speed: expected a number")));
    auto lib = write("library.json", R"({"assets": {"x": {"kind": "sound", "file": 3}}})");
    EXPECT_EQ(scenefiles::check(engine, lib),
              std::vector<std::string>{lib.string() + ": /assets/x/file: expected a string, found an integer"});
    EXPECT_FALSE(engine.assets().find("x"));
    EXPECT_EQ(scenefiles::check(engine, dataDir / "missing.json"),
              std::vector<std::string>{(dataDir / "missing.json").string() +
                                       ": cannot read the file: No such file or directory"});
    // s.json holds a template and an object, so a check that built them and did not clean up would
    // change the count below, and one that switched scenes would change the name.
    EXPECT_EQ(engine.scenes().activeName(), "Live");
    EXPECT_EQ(engine.objectCount(), objects);
}

TEST_F(SceneFilesTest, AssetFilesStayInsideTheAssetsFolder) {
    const auto folder = dataDir / "files" / "assets";
    write("assets/sounds/click.ogg", "sound");
    write("outside/secret.ogg", "not ours");
    // The link lies inside the assets folder and leads out of it, so a path can look fine by its
    // text and still end elsewhere. The folder sounds must exist first, which writing click.ogg
    // takes care of.
    std::filesystem::create_directory_symlink(dataDir / "files" / "outside", folder / "sounds" / "elsewhere");
    engine.assets().setFolder(folder);
    auto sceneNaming = [](const std::string& kind, const std::string& file) {
        return R"({"name": "t", "assets": {"s": {"kind": ")" + kind + R"(", "file": ")" + file + R"("}}})";
    };
    struct Case {
        const char* kind;
        std::string file, error;  // no error: accepted
    };
    // A ".." is allowed while the path stays inside: "./sounds/../sounds/click.ogg" comes back to
    // sounds, whereas "sounds/../../outside" climbs one level too far. A file that does not exist
    // is accepted at this point. The rows go through sounds, textures, sprites, meshes and fonts,
    // as the rule has to hold for all of these kinds.
    const std::vector<Case> cases = {
        {"sound", "sounds/click.ogg", ""},
        {"sound", "./sounds/../sounds/click.ogg", ""},
        {"sound", "sounds/not-yet-made.ogg", ""},  // loads; check reports it (below)
        {"sound", "/etc/passwd",
         "\"/etc/passwd\" is an absolute path; asset files are named relative to the assets folder"},
        {"texture", "../outside/secret.ogg", "\"../outside/secret.ogg\" leads out of the assets folder"},
        {"sprite", "sounds/../../outside/secret.ogg",
         "\"sounds/../../outside/secret.ogg\" leads out of the assets folder"},
        {"sound", "sounds/elsewhere/secret.ogg",
         "\"sounds/elsewhere/secret.ogg\" leads out of the assets folder through a symbolic link"},
        {"sound", "", "an asset file name cannot be empty"},
        {"mesh", "../outside/car.obj", "\"../outside/car.obj\" leads out of the assets folder"},
        {"font", "/usr/share/fonts/a.ttf",
         "\"/usr/share/fonts/a.ttf\" is an absolute path; asset files are named relative to the assets folder"},
    };
    for (const Case& c : cases) {
        auto errors = errorsOf(sceneNaming(c.kind, c.file));
        if (c.error.empty()) {
            EXPECT_TRUE(errors.empty()) << c.file << ": " << ::testing::PrintToString(errors);
        } else {
            EXPECT_EQ(errors, std::vector<std::string>{"bad.json: /assets/s/file: " + c.error}) << c.file;
        }
    }

    // Checking also wants every file to be there, in scenes and in the library alike.
    const std::string missing = R"(no file "sounds/gone.ogg" in the assets folder )" + folder.string();
    // The name is a good one inside the folder, of the sort errorsOf accepts above; what check
    // adds is looking for the file itself.
    auto scene = write("assets/scenes/s.json", sceneNaming("sound", "sounds/gone.ogg"));
    EXPECT_EQ(scenefiles::check(engine, scene),
              std::vector<std::string>{scene.string() + ": /assets/s/file: " + missing});
    auto lib = write("assets/library.json", R"({"assets": {"x": {"kind": "sound", "file": "sounds/gone.ogg"},
        "y": {"kind": "sound", "file": "sounds/click.ogg"}}})");
    // "y" names a file that is there, so the single error for "x" shows that a missing file does
    // not spoil its neighbours.
    EXPECT_EQ(scenefiles::check(engine, lib), std::vector<std::string>{lib.string() + ": /assets/x/file: " + missing});
    // "sounds" exists but is a folder, so being there is not enough; the name has to lead to a
    // file.
    EXPECT_EQ(
        scenefiles::check(engine, write("assets/scenes/d.json", sceneNaming("sound", "sounds"))),
        std::vector<std::string>{(folder / "scenes/d.json").string() +
                                 R"(: /assets/s/file: no file "sounds" in the assets folder )" + folder.string()});
}

TEST_F(SceneFilesTest, TheGameShipsEveryFileItsScenesAndLibraryName) {
    const auto assets = std::filesystem::path(TRUANT_SOURCE_DIR) / "assets";
    engine.assets().setFolder(assets);
    EXPECT_EQ(scenefiles::check(engine, assets / "library.json"), std::vector<std::string>{});
    // Scenes may name library assets, so the library has to be in the engine before the build list
    // and the scenes are checked.
    ASSERT_EQ(scenefiles::loadLibrary(engine, assets / "library.json"), std::vector<std::string>{});
    EXPECT_EQ(scenefiles::check(engine, assets / "build.json"), std::vector<std::string>{});
    // The walk also reaches scenes in subfolders and scenes that the build list leaves out. Files
    // without the .json ending are passed over.
    for (auto& entry : std::filesystem::recursive_directory_iterator(assets / "scenes")) {
        if (entry.path().extension() == ".json") {
            EXPECT_EQ(scenefiles::check(engine, entry.path()), std::vector<std::string>{}) << entry.path();
        }
    }
}

TEST_F(SceneFilesTest, TheSchemaDescribesEveryRegisteredComponentType) {
    json s = scenefiles::schema();
    EXPECT_EQ(s["$schema"], "https://json-schema.org/draft/2020-12/schema");
    const json& defs = s["$defs"];
    for (auto& name : Registry::instance().names()) {
        // A scene file gives this type through an object's "rect" key, so it is not looked for
        // among the component definitions.
        if (name == "RectTransform") continue;
        // This is ASSERT because the next line indexes a const json, which must not be done with a
        // key that is not there.
        ASSERT_TRUE(defs.contains("component." + name)) << name;
        const json& fields = defs["component." + name]["properties"]["fields"]["properties"];
        for (auto& f : Registry::instance().find(name)->fields)
            EXPECT_TRUE(fields.contains(f.name)) << name << "." << f.name;
    }
    const json& probe = defs["component.SceneProbe"]["properties"];
    EXPECT_EQ(probe["type"]["const"], "SceneProbe");
    EXPECT_EQ(probe["fields"]["properties"]["speed"]["type"], "number");
    // With false here the schema rejects a misspelled field instead of letting it through as an
    // extra one.
    EXPECT_EQ(probe["fields"]["additionalProperties"], false);
    // An object entry is a plain object or a placement of a template.
    EXPECT_EQ(defs["object"]["oneOf"],
              json::array({{{"$ref", "#/$defs/plainObject"}}, {{"$ref", "#/$defs/placement"}}}));
    // Children lead back to "object", not to "plainObject", so a placement may stand at any depth.
    EXPECT_EQ(defs["plainObject"]["properties"]["children"]["items"]["$ref"], "#/$defs/object");
    EXPECT_EQ(defs["plainObject"]["required"], json::array({"name"}));
    EXPECT_EQ(defs["placement"]["required"], json::array({"place"}));
    EXPECT_EQ(defs["placement"]["properties"]["overrides"]["additionalProperties"]["$ref"], "#/$defs/override");
}

TEST_F(SceneFilesTest, RectAddsARectTransform) {
    const TypeInfo* rect = Registry::instance().find("RectTransform");
    if (!rect) GTEST_SKIP() << "RectTransform is not registered in this build";
    ASSERT_TRUE(loadFile("ui.json", R"({"name": "UI", "objects": [{"name": "HUD",
        "rect": {"anchor": [0, 1], "pivot": [0, 0], "position": [10, -20], "size": [300, 40]}}]})"))
        << log.dump();
    Component* c = engine.findByPath("HUD")->findComponent(*rect);
    ASSERT_TRUE(c);
    // The field functions work on an untyped pointer to the registered type, so self has to turn
    // the Component into one first.
    void* self = rect->self(*c);
    // write gives the field's value out as JSON; it does not set it. Reading through the registry
    // this way lets the test do without the type's own header.
    EXPECT_EQ(rect->field("anchor")->write(self), json::array({0.0, 1.0}));
    EXPECT_EQ(rect->field("position")->write(self), json::array({10.0, -20.0}));
    EXPECT_EQ(rect->field("size")->write(self), json::array({300.0, 40.0}));
    auto errors = errorsOf(R"({"name": "t", "objects": [{"name": "x", "rect": {"anchr": [0, 0]}}]})");
    EXPECT_THAT(errors, Contains(HasSubstr("bad.json: /objects/0/rect/anchr: RectTransform has no field \"anchr\"")));
}

}  // namespace
}  // namespace truant
