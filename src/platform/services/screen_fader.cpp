/*
 * Keeps a queue of fades and one coverage value that they move in turn. Requests only join the
 * queue; update plays the front one by linear interpolation and drops it when its time is up.
 * squareFill turns the coverage into the fill of one square.
 */
#include "platform/services/screen_fader.h"

#include <algorithm>
#include <cmath>

#include "platform/core/registration.h"
#include "platform/engine/engine.h"

namespace truant {

void ScreenFader::request(float target, float seconds, const char* word) {
    if (!(seconds > 0.0f) || !std::isfinite(seconds)) seconds = 0.0f;  // NaN, negative: at once
    engine().trace(std::string("fade ") + word + " " + formatNumber(seconds));
    queue_.push_back({target, seconds});
}

void ScreenFader::fadeCover(float seconds) { request(1.0f, seconds, "cover"); }
void ScreenFader::fadeReveal(float seconds) { request(0.0f, seconds, "reveal"); }

void ScreenFader::update() {
    double dt = engine().clock().unscaledDeltaTime;
    while (!queue_.empty()) {
        Request& r = queue_.front();
        if (!r.started) {
            r.started = true;
            // Read when the request starts playing, because requests ahead of it may still move
            // the coverage after it is queued.
            r.from = coverage_;
        }
        double left = r.seconds - r.elapsed;
        if (left <= dt) {
            // The time left over in this frame goes to the next request.
            coverage_ = r.target;
            // With 0.1 s left and a frame of 0.3 s, the next request gets 0.2 s.
            dt -= std::max(0.0, left);
            queue_.pop_front();
            continue;
        }
        r.elapsed += dt;
        float t = static_cast<float>(r.elapsed / r.seconds);
        coverage_ = r.from + (r.target - r.from) * t;
        break;
    }
}

float ScreenFader::squareFill(glm::vec2 cell) const {
    float diagonal = std::clamp((cell.x + cell.y) * 0.5f, 0.0f, 1.0f);
    // At coverage 0.5 the top-left corner gives 1, the centre 0.5 and the bottom-right corner 0.
    return std::clamp(coverage_ * 2.0f - diagonal, 0.0f, 1.0f);
}

REGISTER_COMPONENT(ScreenFader) {
    FIELDS(color);
    READ_ONLY_PROPERTIES(coverage);
    readOnlyProperty("queueLength", &ScreenFader::queuedRequests);
    OPS(fadeCover, fadeReveal);
}

}  // namespace truant
