#include "platform/engine/engine.h"
#include "platform/ui/widgets.h"

namespace truant {

REGISTER_COMPONENT(Text) {
    field("text", &Text::text);
    field("fontSize", &Text::fontSize);
    field("color", &Text::color);
    field("alignment", &Text::alignment);
    field("font", &Text::font);
}

}  // namespace truant
