// The start cutscene's spherical path and the level-end camera at a standstill.
#include <glm/geometric.hpp>

#include "levelcontrol/event_camera.h"
#include "levelcontrol/level_start_cutscene.h"
#include "support/harness.h"

namespace truant::testing {
namespace {

TEST(SlerpPositions, TurnsAlongTheGreatCircleAndScalesTheLengthLinearly) {
    struct Case {
        glm::vec3 from, to;
        float t;
        glm::vec3 want;
    };
    const float h = std::sqrt(0.5f);
    const Case cases[] = {
        {{10, 0, 0}, {0, 0, 20}, 0.0f, {10, 0, 0}},
        {{10, 0, 0}, {0, 0, 20}, 1.0f, {0, 0, 20}},
        {{10, 0, 0}, {0, 0, 20}, 0.5f, {15 * h, 0, 15 * h}},
        // Opposite sides of the origin: about the vertical, never through the origin.
        {{10, 0, 0}, {-10, 0, 0}, 0.5f, {0, 0, -10}},
        // Straight above and below: about x.
        {{0, 4, 0}, {0, -4, 0}, 0.5f, {0, 0, 4}},
        // The same direction, and a zero vector: a straight line.
        {{2, 0, 0}, {6, 0, 0}, 0.25f, {3, 0, 0}},
        {{0, 0, 0}, {6, 0, 0}, 0.5f, {3, 0, 0}},
    };
    for (const Case& c : cases) {
        glm::vec3 got = slerpPositions(c.from, c.to, c.t);
        EXPECT_NEAR(glm::distance(got, c.want), 0.0f, 1e-4f)
            << "from (" << c.from.x << ", " << c.from.y << ", " << c.from.z << ") at " << c.t << ": got (" << got.x
            << ", " << got.y << ", " << got.z << ")";
    }
}

class CameraMovesTest : public EngineTest {};

TEST_F(CameraMovesTest, TheLevelEndCameraStandsStillWhilePaused) {
    GameObject& target = make("Target");
    GameObject& camera = make("EndCamera");
    camera.transform().setPosition({0, 2, -10});
    auto& orbit = camera.addComponent<EventCamera>();
    orbit.Target = Ref<Transform>(target.transform());
    orbit.RotateSpeed = 3.0f;
    step();
    glm::vec3 turned = camera.transform().position();
    EXPECT_NEAR(turned.x, -10.0f * std::sin(glm::radians(3.0f)), 1e-4f);
    engine.setTimeScale(0.0);
    steps(10);
    EXPECT_NEAR(glm::distance(camera.transform().position(), turned), 0.0f, 1e-5f);
    engine.setTimeScale(2.0);
    step();
    EXPECT_NEAR(camera.transform().position().x, -10.0f * std::sin(glm::radians(9.0f)), 1e-4f);
}

}  // namespace
}  // namespace truant::testing
