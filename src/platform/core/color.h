#pragma once
#include <cstdint>

namespace truant {

// 8-bit RGBA, as scene files and the UI use it.
struct Color {
    uint8_t r = 255, g = 255, b = 255, a = 255;
    friend bool operator==(const Color&, const Color&) = default;
};

}  // namespace truant
