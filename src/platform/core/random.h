#pragma once
// The engine's random numbers: one seeded generator (PCG32), so the same seed and the same
// inputs play the same game. Draws are exact and the same on every machine: no library
// distribution (whose results differ between standard libraries) is used.
#include <cstdint>

namespace truant {

class Random {
public:
    // The seed a run starts with unless it is given one.
    static constexpr uint64_t kDefaultSeed = 20240611;

    explicit Random(uint64_t seed = kDefaultSeed) { setSeed(seed); }

    // Starts the sequence again from `seed`.
    void setSeed(uint64_t seed);
    uint64_t seed() const { return seed_; }

    // 32 random bits.
    uint32_t next();
    // A whole number from `min` up to but excluding `max`, each as likely; `min` when
    // `max` is not above it (so range(0, 0) is 0).
    int range(int min, int max);
    // A number from `min` to `max`, both included.
    float range(float min, float max);
    // A number from 0 to 1, both included.
    float value();

private:
    uint64_t seed_ = 0;
    uint64_t state_ = 0;
    static constexpr uint64_t kIncrement = 1442695040888963407ull;  // odd: the stream
};

}  // namespace truant
