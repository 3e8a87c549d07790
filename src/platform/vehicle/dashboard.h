#pragma once
// The vehicle's dashboard: shows the speed of the vehicle it is given.
#include "platform/core/component.h"

namespace truant {

class Text;
class VehicleController;

class Dashboard : public Component {
public:
    Ref<VehicleController> vehicle;
    Ref<Text> speedText;    // the speed in km/h, whole numbers
    float speedKmh = 0.0f;  // at run time

    void update() override;
};

}  // namespace truant
