/*
 * Moves the cutscene camera each frame in the way cutSceneType selects. start settles the target
 * or switches the animator on, and update then takes one step from the camera's present position,
 * so no path or progress is stored between frames. The slerp mode gets its step from
 * slerpPositions.
 */
#include "levelcontrol/level_start_cutscene.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/animation/animator.h"
#include "platform/core/registration.h"
#include "platform/engine/engine.h"

namespace truant {

namespace {
constexpr glm::vec3 kUp{0.0f, 1.0f, 0.0f};
}

glm::vec3 slerpPositions(glm::vec3 from, glm::vec3 to, float t) {
    float fromLength = glm::length(from);
    float toLength = glm::length(to);
    // A vector of almost no length has no direction to turn, so the points are joined by a
    // straight line.
    if (fromLength < 1e-6f || toLength < 1e-6f) return from + (to - from) * t;
    glm::vec3 a = from / fromLength;
    glm::vec3 b = to / toLength;
    // Rounding can push the dot product just past 1, where acos would give NaN; hence the clamp.
    float angle = std::acos(std::clamp(glm::dot(a, b), -1.0f, 1.0f));
    glm::vec3 axis = glm::cross(a, b);
    if (glm::length(axis) < 1e-6f) {
        if (angle < 1e-3f) return from + (to - from) * t;  // the same direction
        // Opposite directions: turn about the part of the vertical square to them.
        glm::vec3 up = kUp - glm::dot(kUp, a) * a;
        axis = glm::length(up) > 1e-3f ? up : glm::vec3(1.0f, 0.0f, 0.0f);
    }
    glm::vec3 direction = glm::angleAxis(angle * t, glm::normalize(axis)) * a;
    // Halfway from (2, 0, 0) to (0, 0, 4) the direction has turned 45 degrees and the length is 3,
    // giving about (2.12, 0, 2.12).
    return direction * (fromLength + (toLength - fromLength) * t);
}

void LevelStartCutscene::start() {
    // A tagged player replaces the Target set in the scene; if none is found, that Target stays.
    if (UsePlayerTarget)
        if (GameObject* player = engine().findWithTag("Player")) Target = Ref<Transform>(player->transform());
    if (cutSceneType == CutSceneType::Animated) {
        Ref<Animator> animator = getComponent<Animator>();
        if (!animator) throwMissing("Animator on \"" + gameObject().name() + "\" (an Animated cutscene)");
        animator->setEnabled(true);
    }
}

void LevelStartCutscene::update() {
    float dt = engine().deltaTime();
    // Share of the remaining distance covered this frame: Speed 50 at 0.02 seconds gives 0.1.
    // Steps shrink as the goal nears, and the cap at 1 prevents overshooting after a long frame.
    float f = std::min(Speed * 0.1f * dt, 1.0f);
    Transform& camera = transform();
    // A mode without its target (or child) stands still this frame, without a word.
    switch (cutSceneType) {
        case CutSceneType::lerpFwd: {
            Transform* target = Target.get();
            if (!target) return;
            glm::vec3 goal = target->position();
            if (glm::distance(camera.position(), goal) <= StopDistance) return;
            camera.setPosition(f >= 1.0f ? goal : camera.position() + (goal - camera.position()) * f);
            return;
        }
        case CutSceneType::lerpBwd: {
            if (camera.childCount() == 0) return;
            // The child travels with the camera, so this goal keeps its lead and the motion does
            // not run out; StopDistance plays no part.
            glm::vec3 ahead = camera.child(0).position();
            camera.setPosition(f >= 1.0f ? ahead : camera.position() + (ahead - camera.position()) * f);
            return;
        }
        case CutSceneType::slerp: {
            Transform* target = Target.get();
            if (!target) return;
            glm::vec3 goal = target->position();
            if (glm::distance(camera.position(), goal) <= StopDistance) return;
            camera.setPosition(f >= 1.0f ? goal : slerpPositions(camera.position(), goal, f));
            return;
        }
        case CutSceneType::rotateAround: {
            Transform* target = Target.get();
            if (!target) return;
            camera.rotateAround(target->position(), kUp, Speed * 10.0f * dt);
            return;
        }
        case CutSceneType::none:
        case CutSceneType::Animated:
            return;
    }
}

REGISTER_COMPONENT(LevelStartCutscene) {
    FIELDS(cutSceneType, Target, Speed, StopDistance, UsePlayerTarget, UseLookAt, IsSkipAble, offset);
}

}  // namespace truant
