#pragma once
// The level-start cutscene camera. The level manager switches its object on and off and
// reads IsSkipAble; the camera's own movement is added with the camera work.
#include <glm/vec3.hpp>

#include "platform/core/component.h"
#include "platform/core/registry.h"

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
};

}  // namespace truant
