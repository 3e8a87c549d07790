#pragma once
// The canvases' widgets as they lie on a screen of a given size, in drawing order, and what
// is under a point. The window draws this layout; a finger, the window's pointer or a
// playtest's, presses what is drawn on top at its point.
//
// Every enabled Canvas active in hierarchy, in scene order; in each, its objects in scene
// order at the rects their RectTransforms give on this screen. An open dropdown's list
// lies over the rest of its canvas.
#include <vector>

#include <glm/vec2.hpp>

#include "platform/core/handle.h"
#include "platform/ui/widgets.h"

namespace truant {
class Engine;
}

namespace truant::app {

enum class WidgetKind { Image, Text, DropdownBox, DropdownList, Joystick, Minimap };

struct ScreenWidget {
    WidgetKind kind;
    ComponentId component;
    ScreenRect rect;
    ScreenRect area;  // joystick: the circle it moves in (its parent's rect)
    float scale;      // the canvas's scale on this screen
};

std::vector<ScreenWidget> layoutWidgets(Engine& engine, glm::vec2 screen);

// The rows of an open dropdown's list, below its box.
std::vector<ScreenRect> dropdownOptionRects(const ScreenWidget& list, size_t count);

// What is under a point, topmost first.
struct Hit {
    ComponentId widget;    // the topmost widget there
    ComponentId button;    // a Button on the widget or above it on its canvas
    ComponentId pedal;     // a vehicle pedal there: held while the finger is down on it
    ComponentId dropdown;  // a Dropdown's box
    ComponentId dropdownList;
    int option = -1;       // an option of an open dropdown's list
    ComponentId joystick;  // the joystick's area
    ScreenRect joystickArea;
    float scale = 1.0f;     // the scale of the canvas it is on
    bool anything = false;  // something drawn is there (it takes the press)

    // The same thing pressed: what a press there does to the game.
    bool sameTarget(const Hit& other) const {
        return button == other.button && pedal == other.pedal && dropdown == other.dropdown &&
               dropdownList == other.dropdownList && option == other.option && joystick == other.joystick;
    }
};

Hit hitTest(Engine& engine, const std::vector<ScreenWidget>& widgets, glm::vec2 point);
Hit hitTest(Engine& engine, glm::vec2 screen, glm::vec2 point);

// The centre of an object's rect on this screen (for a joystick, of the circle it moves
// in) and the scale of its canvas; false when it has no RectTransform.
bool centreOf(const GameObject& object, glm::vec2 screen, glm::vec2& centre, float& scale);

}  // namespace truant::app
