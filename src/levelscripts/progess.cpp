#include "levelscripts/progess.h"

#include "platform/core/registration.h"
#include "platform/engine/engine.h"
#include "platform/ui/widgets.h"

namespace truant {

void progess::start() { mask->setFillAmount(0.3f); }

// The image holds it at 0. Something that raises the same image works against it.
void progess::update() { mask->setFillAmount(mask->fillAmount() - (engine().deltaTime() / 100.0f + 0.001f)); }

REGISTER_COMPONENT(progess) {
    FIELDS(max, current, mask);
    OPS(GetCurrentFill);
}

}  // namespace truant
