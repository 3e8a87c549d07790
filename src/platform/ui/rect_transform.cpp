/*
 * Computes where a UI rectangle lands on the screen, in pixels. screenRect first resolves the
 * nearest ancestor rectangle by recursion, then places its own pivot relative to it. The scale
 * comes from the canvas scaler found from the object upwards, or else from the default reference
 * resolution; both paths end in blendedScale.
 */
#include <algorithm>
#include <cmath>

#include "platform/core/registration.h"
#include "platform/engine/engine.h"
#include "platform/ui/widgets.h"

namespace truant {

namespace {
float blendedScale(glm::vec2 screenSize, glm::vec2 reference, float match) {
    float sx = screenSize.x / reference.x;
    float sy = screenSize.y / reference.y;
    // The negated comparisons also catch NaN, so the root and logarithms below see positive,
    // finite ratios.
    if (!(sx > 0.0f) || !(sy > 0.0f) || !std::isfinite(sx) || !std::isfinite(sy)) return 0.0f;
    // Blended in log space, so 0.5 is the geometric mean and shapes keep their proportions.
    float m = std::isfinite(match) ? std::clamp(match, 0.0f, 1.0f) : 0.5f;
    if (m == 0.5f) return std::sqrt(sx * sy);
    return std::exp2((1.0f - m) * std::log2(sx) + m * std::log2(sy));
}
}  // namespace

float RectTransform::scaleFactor(glm::vec2 screenSize) { return blendedScale(screenSize, kReferenceResolution, 0.5f); }

float CanvasScaler::scaleFactor(glm::vec2 screenSize) const {
    return blendedScale(screenSize, referenceResolution, matchWidthOrHeight);
}

ScreenRect RectTransform::screenRect(glm::vec2 screenSize) const {
    ScreenRect parent{{0.0f, 0.0f}, screenSize};
    // The search starts at the parent because one from this object would find this rectangle again
    // and recurse without end.
    Transform* up = transform().parent();
    if (up) {
        if (auto outer = up->gameObject().getComponentInParent<RectTransform>()) parent = outer->screenRect(screenSize);
    }
    auto scaler = gameObject().getComponentInParent<CanvasScaler>();
    float scale = scaler ? scaler->scaleFactor(screenSize) : scaleFactor(screenSize);
    glm::vec2 pixelSize = size * scale;
    // With the default anchor, pivot and size on a 1920x1080 screen, position (100, 0) puts the
    // pivot at (1060, 540) and the corner at (1010, 520).
    glm::vec2 pivotPoint = parent.min + anchor * parent.size + position * scale;
    return {pivotPoint - pivot * pixelSize, pixelSize};
}

REGISTER_COMPONENT(RectTransform) {
    objectKey("rect");  // an object's "rect" is its RectTransform
    FIELDS(anchor, pivot, position, size);
}

Canvas* Canvas::nearest(const GameObject& o) {
    if (auto c = o.getComponentInParent<Canvas>()) return c.get();
    return nullptr;
}

REGISTER_COMPONENT(Canvas) {}

REGISTER_COMPONENT(CanvasScaler) { FIELDS(referenceResolution, matchWidthOrHeight); }

}  // namespace truant
