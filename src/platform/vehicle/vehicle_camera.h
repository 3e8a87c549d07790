#pragma once
// The vehicle camera: follows its target vehicle, from behind (third person), from the
// driver's seat (first person) or from above.
#include "platform/core/component.h"
#include "platform/core/enum_traits.h"

namespace truant {

class VehicleController;

enum class VehicleCameraMode { TPS, FPS, TOP };

template <>
struct EnumTraits<VehicleCameraMode> {
    static constexpr const char* name = "VehicleCameraMode";
    static inline const std::vector<std::pair<std::string, int>> values = {{"TPS", 0}, {"FPS", 1}, {"TOP", 2}};
};

class VehicleCamera : public Component {
public:
    Ref<VehicleController> target;
    VehicleCameraMode cameraMode = VehicleCameraMode::TPS;
    float distance = 6.5f;    // third person: behind the vehicle
    float height = 2.5f;      // third person: above its origin
    float seatHeight = 1.3f;  // first person: eye height
    float topHeight = 18.0f;  // from above
    float smoothing = 5.0f;   // how fast it catches up (per second); 0 snaps

    void setMode(VehicleCameraMode mode) { cameraMode = mode; }
    void lateUpdate() override;
};

}  // namespace truant
