/*
 * Switches the whole object that holds the SitIn button on or off, so everything beneath that
 * object goes with it.
 */
#include "missions/controls_shift.h"

#include "platform/core/registration.h"
#include "platform/ui/widgets.h"

namespace truant {

void ControlsShift::ShowButton() { SitIn->gameObject().setActive(true); }

void ControlsShift::HideButton() { SitIn->gameObject().setActive(false); }

REGISTER_COMPONENT(ControlsShift) {
    FIELDS(SitIn, PersonControl, VehicleControl);
    OPS(ShowButton, HideButton);
}

}  // namespace truant
