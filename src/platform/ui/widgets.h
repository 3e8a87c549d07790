#pragma once
// UI widgets as headless models; the window front end draws them. Positions are in a
// 1920x1080 reference resolution, scaled to the screen.
#include <glm/vec2.hpp>
#include <string>
#include <vector>

#include "platform/core/color.h"
#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/scene/assets.h"

namespace truant {

struct ScreenRect {
    glm::vec2 min{0.0f};
    glm::vec2 size{0.0f};
    bool contains(glm::vec2 p) const { return p.x >= min.x && p.y >= min.y && p.x < min.x + size.x && p.y < min.y + size.y; }
};

inline constexpr glm::vec2 kReferenceResolution{1920.0f, 1080.0f};

// Added by the scene loader to objects that have a "rect".
class RectTransform : public Component {
public:
    glm::vec2 anchor{0.5f, 0.5f};  // in the parent's rectangle, 0..1
    glm::vec2 pivot{0.5f, 0.5f};   // in its own rectangle, 0..1
    glm::vec2 position{0.0f};      // offset of the pivot from the anchor, reference pixels
    glm::vec2 size{100.0f, 40.0f};
    // The rectangle on a screen of the given size (the parent's rectangle, or the screen).
    ScreenRect screenRect(glm::vec2 screenSize) const;
};

// Its enabled flag switches drawing and input on and off without touching its object.
class Canvas : public Component {
public:
    static Canvas* nearest(const GameObject& o);  // on the object or its nearest ancestor
};

class Button : public Component {
public:
    bool interactable = true;
    Event onClick;
    // Active in hierarchy, its nearest canvas enabled, and interactable.
    bool canClick() const;
    // Runs onClick when the button can be clicked; false (nothing runs) otherwise.
    bool click();
};

enum class TextAlignment { left, center, right };

class Text : public Component {
public:
    std::string text;
    int fontSize = 14;
    Color color{0, 0, 0, 255};
    TextAlignment alignment = TextAlignment::center;
};

enum class FillMethod { none, horizontal, vertical, radial };

class Image : public Component {
public:
    Asset<Sprite> sprite;
    Color color{255, 255, 255, 255};
    FillMethod fillMethod = FillMethod::none;
    float fillAmount() const { return fillAmount_; }
    void setFillAmount(float amount);  // clamped to [0, 1]

private:
    float fillAmount_ = 1.0f;
};

class Dropdown : public Component {
public:
    std::vector<std::string> options;
    Event onValueChanged;
    Ref<Text> captionText;
    Ref<GameObject> templateObject;  // "template": shown as the open list
    Ref<Text> itemText;
    Ref<Image> itemImage;

    int value() const { return value_; }
    // Clamped to the options (left unchanged when there are none); onValueChanged
    // runs only when the value changes.
    void setValue(int v);
    void clearOptions();
    void addOptions(const std::vector<std::string>& more);
    void show();  // opens the list
    void hide();  // closes it
    bool isExpanded() const { return expanded_; }
    void refreshShownValue();  // caption text shows the selected option

private:
    int value_ = 0;
    bool expanded_ = false;
};

// The immediate-mode label: components draw it from onGUI.
namespace gui {
struct Label {
    ScreenRect rect;
    std::string text;
};
void label(ScreenRect rect, const std::string& text);
const std::vector<Label>& drawnThisFrame();
void beginFrame();
}  // namespace gui

}  // namespace truant
