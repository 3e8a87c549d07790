/*
 * Turns a pointer going down, moving and lifting into calls on the widgets under it. down()
 * hit-tests the point and keeps the result in pressed_, which moves and the lift then refer to, so
 * a held joystick or pedal stays held wherever the finger goes. up() compares what was pressed
 * with what lies under the release point and clicks, toggles or selects. Widgets are kept as ids
 * and looked up again at each use, with a null check, because the game may remove them between
 * calls.
 */
#include "truant/finger.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/ui/joystick.h"
#include "platform/vehicle/vehicle_pedal.h"

namespace truant::app {

namespace {

// The radius of a joystick's circle in reference pixels, from the scene's own sizes, so
// that the same offset gives the same knob position on every screen.
float joystickRadius(const Joystick& joystick) {
    // The knob's parent gives the circle when it has a RectTransform: 200 by 160 gives a radius of
    // 80. Otherwise the circle is taken as twice the knob's own size.
    const GameObject& knob = joystick.gameObject();
    Transform* up = knob.transform().parent();
    glm::vec2 size(0.0f);
    if (auto area = up ? up->gameObject().getComponent<RectTransform>() : Ref<RectTransform>())
        size = area->size;
    else if (auto own = knob.getComponent<RectTransform>())
        size = own->size * 2.0f;
    // At least 1, because dragJoystick divides by it and the size stays zero when neither object
    // has a RectTransform.
    return std::max(1.0f, std::min(size.x, size.y) * 0.5f);
}

}  // namespace

// Answers in advance what down() would do, so its condition must stay the same as the one there.
bool Finger::closesLists(const Hit& hit) const {
    if (hit.dropdownList) return false;
    bool closes = false;
    engine_.forEachObject([&](GameObject& o) {
        for (auto& d : o.getComponents<Dropdown>()) closes = closes || (d->isExpanded() && d->id() != hit.dropdown);
        return !closes;
    });
    return closes;
}

Hit Finger::down(glm::vec2 point) {
    position_ = point;
    down_ = true;
    engine_.input().setPointer(point);
    engine_.input().setPointerButton(true);
    Hit hit = hitAt(point);
    // A press anywhere but on an open list closes it, as a player expects.
    if (!hit.dropdownList) {
        // The dropdown whose own box was pressed is left open here. up() toggles it, and had it
        // been hidden already the release would open it again.
        engine_.forEachObject([&](GameObject& o) {
            for (auto& d : o.getComponents<Dropdown>())
                if (d->isExpanded() && d->id() != hit.dropdown) engine_.call(*d, "hide", [&] { d->hide(); });
            return true;
        });
    }
    // Must be set before dragJoystick and joystickOffsetAt, which read the held joystick, its area
    // and its scale from pressed_.
    pressed_ = hit;
    joystickOffset_ = glm::vec2(0.0f);
    if (auto* pedal = static_cast<VehiclePedal*>(engine_.component(hit.pedal)))
        engine_.call(*pedal, "press", [&] { pedal->press(); });
    if (hit.joystick) dragJoystick(joystickOffsetAt(point));
    return hit;
}

void Finger::moveTo(glm::vec2 point) {
    position_ = point;
    engine_.input().setPointer(point);
    if (down_ && pressed_.joystick) dragJoystick(joystickOffsetAt(point));
}

// The inverse of joystickOffsetAt. With the circle's centre at (200, 600) and a scale of 2, the
// offset (30, -40) puts the pointer at (260, 520). The offset is passed on as given, not worked
// out again from the position, so no rounding creeps in.
void Finger::moveOnJoystick(glm::vec2 offset) {
    if (!down_ || !pressed_.joystick) return;
    glm::vec2 centre = pressed_.joystickArea.min + pressed_.joystickArea.size * 0.5f;
    position_ = centre + offset * pressed_.scale;
    engine_.input().setPointer(position_);
    dragJoystick(offset);
}

glm::vec2 Finger::joystickOffsetAt(glm::vec2 point) const {
    glm::vec2 centre = pressed_.joystickArea.min + pressed_.joystickArea.size * 0.5f;
    // A scale of zero or less counts as 1, which avoids a division by zero.
    float scale = pressed_.scale > 0.0f ? pressed_.scale : 1.0f;
    return (point - centre) / scale;
}

void Finger::dragJoystick(glm::vec2 offset) {
    joystickOffset_ = offset;
    auto* joystick = static_cast<Joystick*>(engine_.component(pressed_.joystick));
    if (!joystick) return;
    // The knob is measured in radii: (30, -40) with a radius of 100 becomes (0.3, -0.4), then
    // (0.3, 0.4) once y is flipped. The length is not limited here.
    glm::vec2 knob = offset / joystickRadius(*joystick);
    knob.y = -knob.y;  // up the screen is forward
    engine_.call(*joystick, "drag", [&] { joystick->drag(knob); });
}

Release Finger::releaseOf(Engine& engine, const Hit& pressed, glm::vec2 screen, glm::vec2 point) {
    Release r;
    Hit hit = hitTest(engine, screen, point);
    // A press and a release on the same button is a click, refused as a playtest's click is.
    if (pressed.button && hit.button == pressed.button)
        if (auto* button = static_cast<Button*>(engine.component(hit.button)); button && button->canClick())
            r.clicked = hit.button;
    if (pressed.dropdown && hit.dropdown == pressed.dropdown && engine.component(hit.dropdown))
        r.toggled = hit.dropdown;
    // The option must match as well as the list, so sliding to another option before lifting
    // selects nothing. A negative option means the list was hit but no option was.
    if (pressed.dropdownList && hit.dropdownList == pressed.dropdownList && hit.option == pressed.option &&
        hit.option >= 0 && engine.component(hit.dropdownList)) {
        r.selectedIn = hit.dropdownList;
        r.option = hit.option;
    }
    return r;
}

Release Finger::up() {
    // Worked out first, since releaseAt returns an empty Release once down_ is false. pressed_ is
    // then cleared before any widget is called, so code run by those calls finds the finger
    // already up.
    Release r = releaseAt(position_);
    down_ = false;
    engine_.input().setPointerButton(false);
    Hit held = pressed_;
    pressed_ = {};
    if (auto* joystick = static_cast<Joystick*>(engine_.component(held.joystick)))
        engine_.call(*joystick, "endDrag", [&] { joystick->endDrag(); });
    if (auto* pedal = static_cast<VehiclePedal*>(engine_.component(held.pedal)))
        engine_.call(*pedal, "release", [&] { pedal->release(); });
    if (auto* button = static_cast<Button*>(engine_.component(r.clicked)))
        engine_.call(*button, "click", [&] { button->click(); });
    if (auto* d = static_cast<Dropdown*>(engine_.component(r.toggled)))
        engine_.call(*d, "show", [&] { d->isExpanded() ? d->hide() : d->show(); });
    if (auto* d = static_cast<Dropdown*>(engine_.component(r.selectedIn)))
        engine_.call(*d, "select", [&, option = r.option] {
            d->setValue(option);
            d->hide();
        });
    return r;
}

}  // namespace truant::app
