// The player on foot: walks relative to the camera rig, turns to face the way it walks,
// falls under gravity, stops at walls, and holds still while the joystick is frozen.
#include "platform/character/character_motor.h"

#include "platform/character/follow_camera.h"
#include "platform/physics/collider.h"
#include "platform/ui/joystick.h"
#include "platform/ui/widgets.h"
#include "support/harness.h"

namespace truant {
namespace {

// A flat floor, one wall and a player steered by keys or an on-screen joystick. The floor's top is
// at y = 0. The wall is centred at z = 5 and 1 m thick, so its near face is at z = 4.5.
class CharacterMotorTest : public testing::EngineTest {
protected:
    CharacterMotorTest() {
        GameObject& ground = make("Ground");
        ground.transform().setPosition({0, -0.5f, 0});
        ground.addComponent<BoxCollider>().size = {100, 1, 100};
        GameObject& wall = make("Wall");
        wall.transform().setPosition({0, 1, 5});
        wall.addComponent<BoxCollider>().size = {10, 2, 1};

        GameObject& player = make("Player");
        auto& capsule = player.addComponent<CapsuleCollider>();
        // Half the height of 1.8, which puts the capsule's bottom at the object's position: a
        // standing player has y = 0.
        capsule.center = {0, 0.9f, 0};
        capsule.radius = 0.4f;
        capsule.height = 1.8f;
        motor = &player.addComponent<CharacterMotor>();
        GameObject& canvasObject = make("Controls");
        canvas = &canvasObject.addComponent<Canvas>();
        // A child of the canvas object, so that disabling the canvas also takes the joystick out
        // of use.
        stick = &make("Knob", &canvasObject).addComponent<Joystick>();
        motor->joystick = Ref<Joystick>(stick);
        rig = &make("Rig");
        motor->cameraRig = Ref<Transform>(rig->transform());
    }
    glm::vec3 at() const { return motor->transform().position(); }

    CharacterMotor* motor;
    Canvas* canvas;
    Joystick* stick;
    GameObject* rig;
};

TEST_F(CharacterMotorTest, FallsToTheGroundAndStopsAtAWall) {
    motor->transform().setPosition({0, 3, 0});
    runFor(1.5);
    EXPECT_NEAR(at().y, 0.0f, 0.01f);
    EXPECT_TRUE(motor->isGrounded);
    press(Key::W);
    runFor(0.5);
    EXPECT_NEAR(at().z, 2.0f, 0.1f);  // four metres a second
    EXPECT_NEAR(at().y, 0.0f, 0.01f);
    // At 4 m/s these two seconds would carry the player to z = 10 if the wall did not stop it at 5
    // - 0.5 - 0.4 = 4.1.
    runFor(2.0);
    EXPECT_NEAR(at().z, 5.0f - 0.5f - 0.4f, 0.05f);  // its radius from the wall's face
    EXPECT_NEAR(motor->velocity.z, 0.0f, 0.01f);
    // Sideways along the wall.
    press(Key::D);
    // W is still held, so the player pushes into the wall while moving sideways. It has to slide
    // along x and keep its distance in z.
    runFor(0.5);
    EXPECT_GT(at().x, 1.0f);
    EXPECT_NEAR(at().z, 4.1f, 0.05f);
}

TEST_F(CharacterMotorTest, WalksRelativeToTheRigAndTurnsToFaceTheWay) {
    // The pitch of 20 must not count: the walk stays level and the player does not tilt. The yaw
    // of 90 turns forward from +z to +x, so one second at full stick ends at x = 4.
    rig->transform().setEulerAngles({20, 90, 0});  // the camera looks along +x
    stick->drag({0, 1});                           // full forward
    runFor(1.0);
    EXPECT_NEAR(at().x, 4.0f, 0.1f);
    EXPECT_NEAR(at().z, 0.0f, 0.01f);
    EXPECT_NEAR(motor->transform().eulerAngles().y, 90.0f, 0.5f);
    EXPECT_NEAR(motor->transform().eulerAngles().x, 0.0f, 1e-3f);
}

TEST_F(CharacterMotorTest, AFrozenOrHiddenJoystickMovesNothing) {
    struct Case {
        const char* name;
        std::function<void()> freeze, thaw;
    };
    std::vector<Case> cases = {
        {"domove", [&] { stick->domove = true; }, [&] { stick->domove = false; }},
        {"canvas off", [&] { canvas->setEnabled(false); }, [&] { canvas->setEnabled(true); }},
        {"joystick hidden", [&] { stick->gameObject().setActive(false); },
         [&] { stick->gameObject().setActive(true); }},
    };
    // Lets the player settle on the ground first, so that falling is not taken for movement in the
    // cases below.
    runFor(0.2);
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Stick and key are both in use before the freeze, so there is live input to cut off.
        stick->drag({1, 0});
        press(Key::W);
        c.freeze();
        stick->drag({0, -1});  // ignored while frozen
        glm::vec3 before = at();
        runFor(0.5);
        EXPECT_NEAR(glm::length(at() - before), 0.0f, 1e-3f);
        // Released before the thaw so that the held key does not move the player again. After the
        // thaw, abc() and one step, the input must read zero, with nothing left of the earlier
        // drags.
        release(Key::W);
        c.thaw();
        stick->abc();
        step();
        EXPECT_EQ(motor->input(), glm::vec2(0.0f));
    }
}

TEST_F(CharacterMotorTest, TheFollowCameraStaysBehindAndLooksAtTheTarget) {
    auto& follow = rig->addComponent<FollowCamera>();
    follow.target = Ref<Transform>(motor->transform());
    // With no smoothing a single step puts the camera in its final place. The target faces +x, so
    // 5 m behind and 2.5 m above it is (-5, 2.5, 0).
    follow.smoothing = 0.0f;
    motor->transform().setEulerAngles({0, 90, 0});
    step();
    EXPECT_NEAR(glm::length(rig->transform().position() - glm::vec3(-5, 2.5f, 0)), 0.0f, 1e-3f);
    EXPECT_GT(rig->transform().forward().x, 0.9f);
    // With time stopped, the target moves to x = 10. A camera that still followed would go to x =
    // 5, so staying at -5 shows that it holds.
    engine.setTimeScale(0.0);
    motor->transform().setPosition({10, 0, 0});
    step();
    EXPECT_NEAR(rig->transform().position().x, -5.0f, 1e-3f);  // paused: it holds still
}

}  // namespace
}  // namespace truant
