/*
 * Copies the vehicle's speed to the dashboard on each update, converted from m/s to km/h.
 */
#include "platform/vehicle/dashboard.h"

#include <cmath>

#include "platform/core/registration.h"
#include "platform/ui/widgets.h"
#include "platform/vehicle/vehicle_controller.h"

namespace truant {

void Dashboard::update() {
    VehicleController* v = vehicle.get();
    if (!v) return;  // shown before it has a vehicle
    speedKmh = v->speed() * 3.6f;
    // Rounded to the nearest whole number for display: 49.6 shows as 50.
    if (Text* t = speedText.get()) t->text = std::to_string(static_cast<int>(std::lround(speedKmh)));
}

REGISTER_COMPONENT(Dashboard) { FIELDS(vehicle, speedText, speedKmh); }

}  // namespace truant
