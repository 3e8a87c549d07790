#include <algorithm>
#include <cmath>

#include "platform/core/property_field.h"
#include "platform/engine/engine.h"
#include "platform/ui/widgets.h"

namespace truant {

void Image::setFillAmount(float amount) { fillAmount_ = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f); }

REGISTER_COMPONENT(Image) {
    field("sprite", &Image::sprite);
    field("color", &Image::color);
    // Through the setter, so scene files and copies are clamped too.
    fields.push_back(propertyField("fillAmount", &Image::fillAmount, &Image::setFillAmount));
    field("fillMethod", &Image::fillMethod);
    op("setFillAmount", &Image::setFillAmount);
}

}  // namespace truant
