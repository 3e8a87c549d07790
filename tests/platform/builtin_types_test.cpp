// The engine's own component types as scene files and playtests name them.
#include "platform/animation/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/render/camera.h"
#include "platform/ui/widgets.h"
#include "support/harness.h"

namespace truant {
namespace {
using testing::EngineTest;
using BuiltinTypesTest = EngineTest;

// Holds the registered fields of the listed types to this table: their number, order, names and
// default values. Adding, removing, renaming or reordering a field, or changing a default, needs
// the same change here.
TEST_F(BuiltinTypesTest, TypesHaveTheirSceneFieldsAndDefaults) {
    struct Case {
        const char* type;
        std::vector<std::pair<std::string, json>> fields;  // name and default value
    };
    // Defaults are written as the JSON a field produces: an empty reference is "none", and a
    // colour is four numbers from 0 to 255. 0.3f has to be a float literal, since JSON numbers are
    // held as doubles and 0.3f widened to double differs from 0.3.
    const Case cases[] = {
        {"Camera",
         {{"fieldOfView", 60.0},
          {"depth", 0},
          {"nearClipPlane", 0.3f},
          {"farClipPlane", 1000.0},
          {"backgroundColor", {49, 77, 121, 255}}}},
        {"Canvas", {}},
        {"CanvasScaler", {{"referenceResolution", {1920.0, 1080.0}}, {"matchWidthOrHeight", 0.5}}},
        {"MeshRenderer", {{"mesh", "none"}, {"material", "none"}, {"hasOwnMaterial", false}}},
        {"RenderSettings",
         {{"lightDirection", {50.0, -30.0, 0.0}},
          {"lightColor", {255, 244, 214, 255}},
          {"lightIntensity", 1.0},
          {"ambientColor", {110, 118, 135, 255}}}},
        {"RectTransform",
         {{"anchor", {0.5, 0.5}}, {"pivot", {0.5, 0.5}}, {"position", {0.0, 0.0}}, {"size", {100.0, 40.0}}}},
        {"Button",
         {{"interactable", true},
          {"onClick", json::array()},
          {"normalColor", {255, 255, 255, 255}},
          {"highlightedColor", {245, 245, 245, 255}},
          {"pressedColor", {200, 200, 200, 255}},
          {"disabledColor", {200, 200, 200, 128}}}},
        {"Text",
         {{"text", ""}, {"fontSize", 14}, {"color", {0, 0, 0, 255}}, {"alignment", "center"}, {"font", "none"}}},
        {"Image", {{"sprite", "none"}, {"color", {255, 255, 255, 255}}, {"fillAmount", 1.0}, {"fillMethod", "none"}}},
        {"Dropdown",
         {{"options", json::array()},
          {"value", 0},
          {"onValueChanged", json::array()},
          {"captionText", "none"},
          {"template", "none"},
          {"itemText", "none"},
          {"itemImage", "none"}}},
        {"Animator", {{"controller", "none"}}},
        {"AudioSource", {{"clip", "none"}, {"volume", 1.0}, {"playOnEnable", false}, {"loop", false}}},
    };
    GameObject& o = make("Everything");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const TypeInfo* type = Registry::instance().find(c.type);
        // Fatal, because the pointer is used next; a failure here ends the test and leaves the
        // later types unchecked.
        ASSERT_NE(type, nullptr);
        // Also fatal: the loop below indexes both lists with the same i.
        ASSERT_EQ(type->fields.size(), c.fields.size());
        Component& component = o.addComponent(*type);
        for (size_t i = 0; i < c.fields.size(); ++i) {
            EXPECT_EQ(type->fields[i].name, c.fields[i].first);
            // Reads the value from a freshly added component, so it is the default as a scene
            // would get it.
            EXPECT_EQ(type->fields[i].write(type->self(component)), c.fields[i].second) << c.fields[i].first;
        }
    }
}

}  // namespace
}  // namespace truant
