#pragma once
// Enumerations that scene files, playtests and operations name by value:
//   template <> struct EnumTraits<PlayerState> {
//       static constexpr const char* name = "PlayerState";
//       static inline const std::vector<std::pair<std::string, int>> values = {{"onFoot", 0}, {"onRide", 1}};
//   };
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace truant {

template <class E>
struct EnumTraits;

template <class E>
concept RegisteredEnum = std::is_enum_v<E> && requires {
    EnumTraits<E>::values;
};

template <RegisteredEnum E>
std::optional<E> enumFromName(std::string_view name) {
    for (auto& [n, v] : EnumTraits<E>::values)
        if (n == name) return static_cast<E>(v);
    return std::nullopt;
}

template <RegisteredEnum E>
std::string enumName(E value) {
    for (auto& [n, v] : EnumTraits<E>::values)
        if (v == static_cast<int>(value)) return n;
    return std::to_string(static_cast<int>(value));
}

}  // namespace truant
