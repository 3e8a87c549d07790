#pragma once
// The vehicle package's settings, carried by the components that need them.
#include "platform/core/record.h"
#include "platform/input/key_enum.h"

namespace truant {

struct VehicleSettings {
    Key enterExitKey = Key::F;        // getting in and out from the keyboard
    bool keepEnginesRunning = false;  // engines run on when the driver gets out

    static constexpr const char* kRecordName = "VehicleSettings";
    static void describe(FieldListBuilder<VehicleSettings>& b);
};

}  // namespace truant
