#pragma once
// An on-screen vehicle control (on the vehicle canvas): held while the player's finger is
// on it. The front end presses and releases it; playtests call `press` and `release`.
// Only pedals a player could reach count: active, enabled, on an enabled canvas.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/engine_module.h"
#include "platform/core/enum_traits.h"

namespace truant {

enum class PedalControl { throttle, brake, left, right };

template <>
struct EnumTraits<PedalControl> {
    static constexpr const char* name = "PedalControl";
    static inline const std::vector<std::pair<std::string, int>> values = {
        {"throttle", 0}, {"brake", 1}, {"left", 2}, {"right", 3}};
};

class VehiclePedal : public Component {
public:
    PedalControl control = PedalControl::throttle;
    bool held = false;

    void press() { held = true; }
    void release() { held = false; }
    void onEnable() override;
    void onDisable() override;

    // Whether any reachable pedal of this control is held.
    static bool anyHeld(PedalControl control);
};

// The pedals of the current engine.
struct VehiclePedals : EngineModule {
    static constexpr int kStepOrder = 0;
    std::vector<ComponentId> pedals;
    void fixedStep(double) override {}
};

}  // namespace truant
