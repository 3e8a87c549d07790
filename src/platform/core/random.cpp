/*
 * Steps a 64-bit state to draw 32 random bits at a time and shapes them into whole numbers or
 * floats; each draw moves the state on, so the order of calls matters.
 */
#include "platform/core/random.h"

namespace truant {

void Random::setSeed(uint64_t seed) {
    seed_ = seed;
    state_ = 0;
    next();
    state_ += seed;
    next();
}

uint32_t Random::next() {
    uint64_t old = state_;
    state_ = old * 6364136223846793005ull + kIncrement;
    auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    auto rot = static_cast<uint32_t>(old >> 59u);
    // The mask keeps the left shift at 0 when rot is 0; a shift by 32 would be undefined.
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

int Random::range(int min, int max) {
    if (max <= min) return min;
    // Lemire's multiply-and-reject: every value in the span is equally likely.
    auto span = static_cast<uint32_t>(static_cast<int64_t>(max) - static_cast<int64_t>(min));
    uint64_t m = static_cast<uint64_t>(next()) * span;
    auto low = static_cast<uint32_t>(m);
    if (low < span) {
        // This is 2^32 mod span: for a span of 6 it is 4, so low values 0 to 3 are drawn again.
        uint32_t threshold = (0u - span) % span;
        while (low < threshold) {
            m = static_cast<uint64_t>(next()) * span;
            low = static_cast<uint32_t>(m);
        }
    }
    return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(m >> 32));
}

float Random::value() {
    // 24 bits: every result is a float exactly, from 0 to 1 inclusive.
    return static_cast<float>(next() >> 8) / static_cast<float>((1u << 24) - 1u);
}

float Random::range(float min, float max) { return min + (max - min) * value(); }

}  // namespace truant
