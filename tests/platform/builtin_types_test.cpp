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

TEST_F(BuiltinTypesTest, TypesHaveTheirSceneFieldsAndDefaults) {
    struct Case {
        const char* type;
        std::vector<std::pair<std::string, json>> fields;  // name and default value
    };
    const Case cases[] = {
        {"Camera", {{"fieldOfView", 60.0}, {"depth", 0}}},
        {"Canvas", {}},
        {"RectTransform",
         {{"anchor", {0.5, 0.5}}, {"pivot", {0.5, 0.5}}, {"position", {0.0, 0.0}}, {"size", {100.0, 40.0}}}},
        {"Button", {{"interactable", true}, {"onClick", json::array()}}},
        {"Text", {{"text", ""}, {"fontSize", 14}, {"color", {0, 0, 0, 255}}, {"alignment", "center"}}},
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
        {"AudioSource", {{"clip", "none"}, {"volume", 1.0}, {"playOnEnable", false}}},
    };
    GameObject& o = make("Everything");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const TypeInfo* type = Registry::instance().find(c.type);
        ASSERT_NE(type, nullptr);
        ASSERT_EQ(type->fields.size(), c.fields.size());
        Component& component = o.addComponent(*type);
        for (size_t i = 0; i < c.fields.size(); ++i) {
            EXPECT_EQ(type->fields[i].name, c.fields[i].first);
            EXPECT_EQ(type->fields[i].write(type->self(component)), c.fields[i].second) << c.fields[i].first;
        }
    }
}

}  // namespace
}  // namespace truant
