/*
 * Checks how renderers share materials or come to own them, how faulty scene data is refused, and
 * which camera and light settings are in force. The material tests load a small scene through a
 * real file and look renderers up by object path. They then change a material on one side and read
 * it on the other. The refusal tests run a load job from text and compare its errors, while the
 * last two build their objects directly in code.
 */
#include "platform/render/mesh_renderer.h"

#include <gmock/gmock.h>

#include <fstream>

#include "platform/render/camera.h"
#include "platform/scene/scene_files.h"
#include "support/harness.h"

namespace truant {
namespace {

using ::testing::HasSubstr;

class MeshRendererTest : public testing::EngineTest {
protected:
    // The scene goes through a file on disk, and registering it yields the name that loadNow
    // needs. A failed ASSERT only leaves this helper, not the test that called it.
    void load(const std::string& text) {
        auto path = dataDir / "scene.json";
        std::ofstream(path, std::ios::binary) << text;
        std::string name;
        ASSERT_TRUE(scenefiles::registerSceneFile(engine, path, &name).empty());
        ASSERT_TRUE(engine.scenes().loadNow(name)) << log.dump();
    }
    // The path must name an object with a MeshRenderer, as neither lookup is checked.
    MeshRenderer& renderer(const char* path) { return *engine.findByPath(path)->getComponent<MeshRenderer>(); }
    json field(const char* path, const char* name) {
        const TypeInfo& type = Registry::of<MeshRenderer>();
        // Reads the value through the type's registered fields, so the tests see the field as JSON
        // and not just the C++ member. The name must be a registered field.
        return type.field(name)->write(type.self(renderer(path)));
    }
};

constexpr const char* kTwoBricks = R"({"name": "Yard", "assets": {
    "wall": {"kind": "texture", "file": "wall.png"}, "moss": {"kind": "texture", "file": "moss.png"},
    "brick": {"kind": "material", "color": [200, 80, 60, 255], "texture": {"asset": "wall"}},
    "block": {"kind": "mesh", "primitive": "cube"}, "car": {"kind": "mesh", "file": "meshes/car.obj"}},
  "objects": [
    {"name": "A", "components": [{"type": "MeshRenderer", "fields": {"mesh": {"asset": "block"}, "material": {"asset": "brick"}}}]},
    {"name": "B", "components": [{"type": "MeshRenderer", "fields": {"mesh": {"asset": "car"}, "material": {"asset": "brick"}}}]}]})";

TEST_F(MeshRendererTest, TheSharedMaterialIsOneAssetEveryRendererSees) {
    load(kTwoBricks);
    EXPECT_EQ(renderer("A").mesh->primitive, MeshPrimitive::cube);
    EXPECT_EQ(renderer("B").mesh->file, "meshes/car.obj");
    // A new main texture on the material itself shows on both.
    Material& brick = *engine.assets().findAs<Material>("brick");
    brick.mainTexture = Asset<Texture>(engine.assets().find("moss"));
    EXPECT_EQ(renderer("A").drawnMaterial()->mainTexture->file, "moss.png");
    EXPECT_EQ(renderer("B").drawnMaterial()->mainTexture->file, "moss.png");
    EXPECT_EQ(field("A", "material"), "brick");
    EXPECT_FALSE(renderer("A").hasOwnMaterial());
}

TEST_F(MeshRendererTest, ItsOwnMaterialIsACopyMadeOnTheFirstWrite) {
    load(kTwoBricks);
    MeshRenderer& a = renderer("A");
    Material& own = a.material();
    EXPECT_EQ(&a.material(), &own) << "one copy, made once";
    own.color = Color{0, 255, 0, 255};
    EXPECT_EQ(field("A", "material"), "brick (Instance)");
    EXPECT_EQ(field("A", "hasOwnMaterial"), true);
    EXPECT_EQ(field("B", "hasOwnMaterial"), false);
    EXPECT_EQ(renderer("B").drawnMaterial()->color, (Color{200, 80, 60, 255})) << "B still shares the asset";
    EXPECT_EQ(a.sharedMaterial->color, (Color{200, 80, 60, 255}));
    // From now on the shared material's changes no longer reach A.
    a.sharedMaterial->mainTexture = Asset<Texture>(engine.assets().find("moss"));
    EXPECT_EQ(a.drawnMaterial()->mainTexture->file, "wall.png");

    // Assigning a material gives a copy of it, not the material itself.
    renderer("B").setMaterial(*engine.assets().findAs<Material>("brick"));
    renderer("B").material().color = Color{9, 9, 9, 255};
    EXPECT_EQ(engine.assets().findAs<Material>("brick")->color, (Color{200, 80, 60, 255}));

    // The copy goes with its renderer.
    AssetId ownId = a.drawnMaterial()->id();
    engine.destroy(a.gameObject());
    step();
    EXPECT_EQ(engine.assets().get(ownId), nullptr);
}

TEST_F(MeshRendererTest, ACopiedRendererGetsItsOwnCopyOfTheOwnMaterial) {
    load(kTwoBricks);
    renderer("A").material().color = Color{0, 0, 255, 255};
    GameObject& copy = engine.instantiate(*engine.findByPath("A"));
    MeshRenderer& c = *copy.getComponent<MeshRenderer>();
    ASSERT_TRUE(c.hasOwnMaterial());
    // Different addresses with equal colours show a second copy, so the two renderers do not share
    // one owned material.
    EXPECT_NE(c.drawnMaterial(), renderer("A").drawnMaterial());
    EXPECT_EQ(c.drawnMaterial()->color, (Color{0, 0, 255, 255}));
    // The plain renderer's copy shares the asset.
    GameObject& plain = engine.instantiate(*engine.findByPath("B"));
    EXPECT_EQ(plain.getComponent<MeshRenderer>()->drawnMaterial(), engine.assets().findAs<Material>("brick"));
}

TEST_F(MeshRendererTest, WhetherItHasItsOwnMaterialIsReadNotSet) {
    auto job = scenefiles::makeTextJob("own.json", R"({"name": "t", "objects": [{"name": "A", "components": [
        {"type": "MeshRenderer", "fields": {"hasOwnMaterial": true}}]}]})");
    // Each call does part of the load, and the empty loop drives it to the end. Errors are
    // collected in the job, so they are read only afterwards.
    while (!job->step(engine)) {
    }
    ASSERT_EQ(job->errors().size(), 1u);
    EXPECT_EQ(job->errors()[0],
              "own.json: /objects/0/components/0/fields/hasOwnMaterial: hasOwnMaterial is worked out at run time and "
              "cannot be set");
    job->discard(engine);
}

TEST_F(MeshRendererTest, BadMeshAssetsAreRefused) {
    struct Case {
        const char* mesh;
        const char* error;
    } cases[] = {
        {R"({"kind": "mesh"})", "a mesh needs a \"primitive\""},
        {R"({"kind": "mesh", "primitive": "cube", "file": "a.obj"})", "not both"},
        {R"({"kind": "mesh", "primitive": "cub"})", "did you mean \"cube\"?"},
        {R"({"kind": "mesh", "primitive": "none"})", "cannot be none"},
        {R"({"kind": "mesh", "file": "a.obj", "scale": 2})", "unknown key \"scale\""},
    };
    for (const Case& c : cases) {
        // The mesh text is set into a scene that is otherwise valid, so exactly one error is
        // expected, and its path must point at the asset m.
        auto job = scenefiles::makeTextJob(
            "bad.json", std::string(R"({"name": "t", "assets": {"m": )") + c.mesh + R"(}, "objects": []})");
        while (!job->step(engine)) {
        }
        ASSERT_EQ(job->errors().size(), 1u) << c.mesh;
        EXPECT_THAT(job->errors()[0], HasSubstr(c.error)) << c.mesh;
        EXPECT_THAT(job->errors()[0], HasSubstr("/assets/m")) << c.mesh;
        job->discard(engine);
    }
}

TEST_F(MeshRendererTest, TheScreenShowsTheEnabledCameraWithTheHighestDepth) {
    EXPECT_EQ(Camera::active(), nullptr);
    auto camera = [&](const char* name, int depth) -> Camera& {
        Camera& c = make(name).addComponent<Camera>();
        c.depth = depth;
        return c;
    };
    Camera& player = camera("Player", 0);
    EXPECT_EQ(Camera::active(), &player);
    Camera& cutscene = camera("Cutscene", 5);
    camera("Tie", 5);
    EXPECT_EQ(Camera::active(), &cutscene) << "the first of a tie";
    // With the winner off, the tied camera takes over; with that one's object inactive too, the
    // choice falls back to depth 0. Either switch is enough to rule a camera out.
    cutscene.setEnabled(false);
    EXPECT_EQ(Camera::active()->gameObject().name(), "Tie");
    engine.findByPath("Tie")->setActive(false);
    EXPECT_EQ(Camera::active(), &player);
}

TEST_F(MeshRendererTest, TheFirstActiveRenderSettingsLightTheScene) {
    EXPECT_EQ(RenderSettings::active(), nullptr);
    RenderSettings& off = make("Off").addComponent<RenderSettings>();
    off.setEnabled(false);
    RenderSettings& on = make("On").addComponent<RenderSettings>();
    // A turn of 90 degrees about x points the light straight down, so its direction has y -1.
    on.lightDirection = {90.0f, 0.0f, 0.0f};
    EXPECT_EQ(RenderSettings::active(), &on);
    glm::vec3 down = on.lightForward();
    EXPECT_NEAR(down.y, -1.0f, 1e-5f);
}

}  // namespace
}  // namespace truant
