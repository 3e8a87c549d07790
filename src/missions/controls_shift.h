#pragma once
// Shows or hides the button for getting into the vehicle; events of the level data call it.
#include "platform/core/component.h"

namespace truant {

class Button;
class Canvas;

class ControlsShift : public Component {
public:
    Ref<Button> SitIn;
    Ref<Canvas> PersonControl;   // nothing reads it
    Ref<Canvas> VehicleControl;  // the vehicle controls; nothing reads it

    void ShowButton();
    void HideButton();
};

}  // namespace truant
