#pragma once
// Keys as an enumeration of scene fields and operation arguments: by their names
// ("f", "space", "escape", ...) or their numbers.
#include <string>
#include <utility>
#include <vector>

#include "platform/core/enum_traits.h"
#include "platform/input/input.h"

namespace truant {

template <>
struct EnumTraits<Key> {
    static constexpr const char* name = "Key";
    static inline const std::vector<std::pair<std::string, int>> values = [] {
        std::vector<std::pair<std::string, int>> v;
        for (int k = static_cast<int>(Key::Alpha0); k <= static_cast<int>(Key::Right); ++k)
            v.emplace_back(keyName(static_cast<Key>(k)), k);
        return v;
    }();
};

}  // namespace truant
