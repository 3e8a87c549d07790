#pragma once
// A finger on the screen, the window's mouse or touch or a playtest's, pressing the
// canvases' widgets as a player does, between frames:
// - a press and a release on the same button clicks it, refused when the button cannot be
//   clicked (as a playtest's `click` is);
// - a press in a joystick's circle drags its knob until the finger lifts: the knob follows
//   the finger within the circle and springs back when it lifts;
// - a press on a vehicle pedal holds the pedal until the finger lifts, wherever it moved;
// - a press and a release on a dropdown's box opens or closes its list; on an option of an
//   open list, selects that option and closes the list;
// - a press anywhere but on an open list closes it.
#include <glm/vec2.hpp>

#include "truant/screen_widgets.h"

namespace truant::app {

// What lifting the finger does.
struct Release {
    ComponentId clicked;     // the button clicked
    ComponentId toggled;     // the dropdown whose list opened or closed
    ComponentId selectedIn;  // the dropdown an option was selected in
    int option = -1;
    bool operator==(const Release&) const = default;
};

class Finger {
public:
    Finger(Engine& engine, glm::vec2 screen) : engine_(engine), screen_(screen) {}

    // The screen the finger is on, in pixels; the layout is worked out for it.
    glm::vec2 screen() const { return screen_; }
    void setScreen(glm::vec2 screen) { screen_ = screen; }

    bool isDown() const { return down_; }
    glm::vec2 position() const { return position_; }
    // What the finger went down on; nothing while it is up.
    const Hit& pressed() const { return pressed_; }

    // What is at `point` on this screen.
    Hit hitAt(glm::vec2 point) const { return hitTest(engine_, screen_, point); }
    // Whether a press on `hit` closes an open dropdown list.
    bool closesLists(const Hit& hit) const;
    // Puts the finger down at `point`; returns what it pressed.
    Hit down(glm::vec2 point);
    void moveTo(glm::vec2 point);
    // A finger holding a joystick, moved to `offset` reference pixels from the centre of
    // its circle (x right, y down the screen): the knob gets exactly this offset, on any
    // screen.
    void moveOnJoystick(glm::vec2 offset);
    // Where a point is from the held joystick's centre, in reference pixels.
    glm::vec2 joystickOffsetAt(glm::vec2 point) const;
    glm::vec2 joystickOffset() const { return joystickOffset_; }
    // Lifts the finger where it is.
    Release up();
    // What lifting it at `point` would do, without lifting it.
    Release releaseAt(glm::vec2 point) const {
        return down_ ? releaseOf(engine_, pressed_, screen_, point) : Release{};
    }
    // What lifting a finger that went down on `pressed` does at `point` on `screen`.
    static Release releaseOf(Engine& engine, const Hit& pressed, glm::vec2 screen, glm::vec2 point);

private:
    void dragJoystick(glm::vec2 offset);

    Engine& engine_;
    glm::vec2 screen_;
    bool down_ = false;
    glm::vec2 position_{0.0f};
    Hit pressed_;
    glm::vec2 joystickOffset_{0.0f};
};

}  // namespace truant::app
