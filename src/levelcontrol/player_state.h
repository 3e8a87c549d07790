#pragma once
// Whether the player walks or drives; the level's current value is
// LevelManager::PlayerCurrentState.
#include <string>
#include <utility>
#include <vector>

#include "platform/core/enum_traits.h"

namespace truant {

enum class PlayerState { onFoot = 0, onRide = 1 };

template <>
struct EnumTraits<PlayerState> {
    static constexpr const char* name = "PlayerState";
    static inline const std::vector<std::pair<std::string, int>> values = {{"onFoot", 0}, {"onRide", 1}};
};

}  // namespace truant
