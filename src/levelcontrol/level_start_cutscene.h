#pragma once
// The level-start cutscene camera. The level manager switches its object on and off and
// reads IsSkipAble; while it is on, the camera moves toward, away from or around its
// target once per frame, in game time, or an animation on the object moves it.
#include <glm/vec3.hpp>

#include "platform/core/component.h"
#include "platform/core/enum_traits.h"

namespace truant {

enum class CutSceneType { none = 0, lerpFwd = 1, lerpBwd = 2, slerp = 3, rotateAround = 4, Animated = 5 };

template <>
struct EnumTraits<CutSceneType> {
    static constexpr const char* name = "CutSceneType";
    static inline const std::vector<std::pair<std::string, int>> values = {
        {"none", 0}, {"lerpFwd", 1}, {"lerpBwd", 2}, {"slerp", 3}, {"rotateAround", 4}, {"Animated", 5}};
};

class LevelStartCutscene : public Component {
public:
    CutSceneType cutSceneType = CutSceneType::none;
    Ref<Transform> Target;
    float Speed = 1.0f;
    float StopDistance = 0.0f;
    bool UsePlayerTarget = false;
    bool UseLookAt = false;
    bool IsSkipAble = false;
    glm::vec3 offset{0.0f};

    void start() override;
    void update() override;
};

// Spherical interpolation of two positions taken as vectors from the world origin: the
// direction turns along the great circle between them and the length changes linearly.
// Opposite directions turn about the vertical (its part square to them; for vertical ones, about x).
glm::vec3 slerpPositions(glm::vec3 from, glm::vec3 to, float t);

}  // namespace truant
