#include <cmath>

#include "platform/core/engine.h"
#include "platform/ui/widgets.h"

namespace truant {

float RectTransform::scaleFactor(glm::vec2 screenSize) {
    float sx = screenSize.x / kReferenceResolution.x;
    float sy = screenSize.y / kReferenceResolution.y;
    if (!(sx > 0.0f) || !(sy > 0.0f)) return 0.0f;
    return std::sqrt(sx * sy);
}

ScreenRect RectTransform::screenRect(glm::vec2 screenSize) const {
    ScreenRect parent{{0.0f, 0.0f}, screenSize};
    Transform* up = transform().parent();
    if (up) {
        if (auto outer = up->gameObject().getComponentInParent<RectTransform>()) parent = outer->screenRect(screenSize);
    }
    float scale = scaleFactor(screenSize);
    glm::vec2 pixelSize = size * scale;
    glm::vec2 pivotPoint = parent.min + anchor * parent.size + position * scale;
    return {pivotPoint - pivot * pixelSize, pixelSize};
}

REGISTER_COMPONENT(RectTransform) {
    field("anchor", &RectTransform::anchor);
    field("pivot", &RectTransform::pivot);
    field("position", &RectTransform::position);
    field("size", &RectTransform::size);
}

Canvas* Canvas::nearest(const GameObject& o) {
    if (auto c = o.getComponentInParent<Canvas>()) return c.get();
    return nullptr;
}

REGISTER_COMPONENT(Canvas) {}

}  // namespace truant
