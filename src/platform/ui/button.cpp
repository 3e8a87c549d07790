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
    field("interactable", &Button::interactable);
    field("onClick", &Button::onClick);
    field("normalColor", &Button::normalColor);
    field("highlightedColor", &Button::highlightedColor);
    field("pressedColor", &Button::pressedColor);
    field("disabledColor", &Button::disabledColor);
}

}  // namespace truant
