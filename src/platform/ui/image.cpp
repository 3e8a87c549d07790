#include <algorithm>
#include <cmath>

#include "platform/core/registration.h"
#include "platform/engine/engine.h"
#include "platform/ui/widgets.h"

namespace truant {

void Image::setFillAmount(float amount) { fillAmount_ = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f); }

REGISTER_COMPONENT(Image) {
    FIELDS(sprite, color);
    // Through the setter, so scene files and copies are clamped too.
    property("fillAmount", &Image::fillAmount, &Image::setFillAmount);
    FIELDS(fillMethod);
    OPS(setFillAmount);
}

}  // namespace truant
