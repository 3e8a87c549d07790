/*
 * Checks which camera counts as the main one: none in an empty scene, otherwise the first made
 * that has the tag and is switched on. Unfit cameras are added before the fitting ones, so a pick
 * that skipped a condition would return the wrong one.
 */
#include "platform/render/camera.h"

#include "support/harness.h"

namespace truant {
namespace {
using testing::EngineTest;
using CameraTest = EngineTest;

TEST_F(CameraTest, MainIsTheFirstActiveEnabledCameraTaggedMainCamera) {
    auto camera = [&](const char* name, const char* tag) -> Camera& {
        GameObject& o = make(name);
        o.setTag(tag);
        return o.addComponent<Camera>();
    };
    EXPECT_EQ(Camera::main(), nullptr);
    camera("Untagged", "Untagged");
    camera("Hidden", "MainCamera").gameObject().setActive(false);
    camera("Switched off", "MainCamera").setEnabled(false);
    Camera& player = camera("Player camera", "MainCamera");
    camera("Second", "MainCamera");
    EXPECT_EQ(Camera::main(), &player);
    player.gameObject().setActive(false);
    EXPECT_EQ(Camera::main()->gameObject().name(), "Second");
    EXPECT_FLOAT_EQ(player.fieldOfView, 60.0f);
}

}  // namespace
}  // namespace truant
