/*
 * Registers the fields of the vehicle settings record under their names.
 */
#include "platform/vehicle/vehicle_settings.h"

#include "platform/core/registration.h"

namespace truant {

REGISTER_RECORD(VehicleSettings) { FIELDS(enterExitKey, keepEnginesRunning); }

}  // namespace truant
