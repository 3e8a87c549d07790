#include "levelscripts/spraymenu.h"

#include "platform/animation/animator.h"
#include "platform/core/registration.h"
#include "platform/engine/engine.h"
#include "platform/ui/widgets.h"

namespace truant {

bool fillStep(Image& mask) {
    // The image clamps the last step's excess, so the fill reads exactly 1 when full.
    mask.setFillAmount(mask.fillAmount() + 0.0005f);
    return mask.fillAmount() == 1.0f;
}

void spraymenu::start() { mask->setFillAmount(0.0f); }

void spraymenu::update() {
    if (fillStep(*mask)) anim->setTrigger("dance");
}

REGISTER_COMPONENT(spraymenu) { FIELDS(mask, anim); }

}  // namespace truant
