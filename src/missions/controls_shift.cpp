#include "missions/controls_shift.h"

#include "platform/ui/widgets.h"

namespace truant {

void ControlsShift::ShowButton() { SitIn->gameObject().setActive(true); }

void ControlsShift::HideButton() { SitIn->gameObject().setActive(false); }

REGISTER_COMPONENT(ControlsShift) {
    field("SitIn", &ControlsShift::SitIn);
    field("PersonControl", &ControlsShift::PersonControl);
    field("VehicleControl", &ControlsShift::VehicleControl);
    op("ShowButton", &ControlsShift::ShowButton);
    op("HideButton", &ControlsShift::HideButton);
}

}  // namespace truant
