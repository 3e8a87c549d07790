#include "levelscripts/rotate.h"

#include <algorithm>
#include <cmath>

#include "levelscripts/spraymenu.h"
#include "platform/animation/animator.h"
#include "platform/core/registration.h"
#include "platform/engine/engine.h"
#include "platform/ui/widgets.h"

namespace truant {

namespace {
// The turn ends facing -90 degrees about the vertical: 270 as headings read, in [0, 360).
constexpr float kStopHeading = 270.0f;
constexpr float kStopTolerance = 0.5f;

float heading(const Transform& t) { return t.eulerAngles().y; }

// How far a turn in the negative sense still has to go from `h` to the stop heading, in
// [0, 360); a heading just past it (within the tolerance) counts as there.
float turnLeft(float h) {
    float left = std::fmod(h - kStopHeading + 360.0f, 360.0f);
    return left > 360.0f - kStopTolerance ? 0.0f : left;
}
}  // namespace

void rotate::start() {
    a = true;
    mask->setFillAmount(0.0f);
    y = -90.0f;
}

void rotate::update() {
    if (!fillStep(*mask)) return;
    if (a) turn();
    if (facesStopHeading()) a = false;
    anim->setTrigger("dance");
}

// A turn of y x frame time about its own vertical axis. The last step stops at the heading
// instead of stepping over it, so the turn always ends (a frame is 1.5 degrees at 60 fps,
// wider than the tolerance).
void rotate::turn() {
    float step = y * engine().deltaTime();
    if (step < 0.0f) step = -std::min(-step, turnLeft(heading(transform())));
    transform().rotate(glm::vec3(0.0f, step, 0.0f), Space::Self);
}

bool rotate::facesStopHeading() const {
    float off = std::fmod(std::abs(heading(transform()) - kStopHeading), 360.0f);
    return std::min(off, 360.0f - off) <= kStopTolerance;
}

REGISTER_COMPONENT(rotate) {
    FIELDS(mask, anim);
    WORKING_FIELDS(y, a);
}

}  // namespace truant
