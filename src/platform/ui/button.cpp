/*
 * Decides whether a button accepts a click and runs its click event. canClick gates click, so a
 * refused click leaves the event alone.
 */
#include "platform/core/registration.h"
#include "platform/engine/engine.h"
#include "platform/ui/widgets.h"

namespace truant {

bool Button::canClick() const {
    if (!interactable || !isActiveAndEnabled()) return false;
    Canvas* canvas = Canvas::nearest(gameObject());
    return canvas && canvas->enabled();
}

bool Button::click() {
    if (!canClick()) return false;
    onClick.invoke();
    return true;
}

REGISTER_COMPONENT(Button) {
    FIELDS(interactable, onClick, normalColor, highlightedColor, pressedColor, disabledColor);
}

}  // namespace truant
