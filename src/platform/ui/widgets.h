#pragma once
// UI widgets as headless models; the window front end draws them. Positions are in a
// 1920x1080 reference resolution, scaled to the screen. Screen rectangles are in pixels
// with the origin at the top-left and y growing downwards, as immediate-mode labels are;
// anchors and pivots use the same orientation ((0, 0) is the top-left corner).
#include <glm/vec2.hpp>
#include <string>
#include <vector>

#include "platform/core/color.h"
#include "platform/core/component.h"
#include "platform/core/enum_traits.h"
#include "platform/core/event.h"
#include "platform/scene/assets.h"
#include "platform/ui/font.h"

namespace truant {

struct ScreenRect {
    glm::vec2 min{0.0f};
    glm::vec2 size{0.0f};
    bool contains(glm::vec2 p) const {
        return p.x >= min.x && p.y >= min.y && p.x < min.x + size.x && p.y < min.y + size.y;
    }
};

inline constexpr glm::vec2 kReferenceResolution{1920.0f, 1080.0f};

// Added by the scene loader to objects that have a "rect".
class RectTransform : public Component {
public:
    glm::vec2 anchor{0.5f, 0.5f};  // in the parent's rectangle, 0..1
    glm::vec2 pivot{0.5f, 0.5f};   // in its own rectangle, 0..1
    glm::vec2 position{0.0f};      // offset of the pivot from the anchor, reference pixels
    glm::vec2 size{100.0f, 40.0f};
    // The rectangle on a screen of the given size, placed in the parent's rectangle (the
    // nearest ancestor with a RectTransform), or in the whole screen. Sizes and offsets
    // scale uniformly by the geometric mean of the two axis ratios to the reference
    // resolution, so shapes keep their proportions; anchors adapt to the aspect ratio.
    // The canvas scaler of the nearest canvas above (CanvasScaler) sets the reference
    // resolution and the blend between the two ratios.
    ScreenRect screenRect(glm::vec2 screenSize) const;
    static float scaleFactor(glm::vec2 screenSize);
};

// Its enabled flag switches drawing and input on and off without touching its object.
// Canvases are drawn over the 3D view in scene order, each one's widgets in scene order.
class Canvas : public Component {
public:
    static Canvas* nearest(const GameObject& o);  // on the object or its nearest ancestor
};

// How a canvas scales its rects to the screen: by the screen's width over the reference
// width, its height over the reference height, or a blend (0 width, 1 height, 0.5 the
// geometric mean of the two). On the canvas's object; without one: 1920x1080 and 0.5.
class CanvasScaler : public Component {
public:
    glm::vec2 referenceResolution = kReferenceResolution;
    float matchWidthOrHeight = 0.5f;
    float scaleFactor(glm::vec2 screenSize) const;
};

class Button : public Component {
public:
    bool interactable = true;
    Event onClick;
    // Multiplied into its Image's colour as the pointer moves over, presses or leaves it.
    Color normalColor{255, 255, 255, 255};
    Color highlightedColor{245, 245, 245, 255};
    Color pressedColor{200, 200, 200, 255};
    Color disabledColor{200, 200, 200, 128};
    // Active in hierarchy, the button component enabled, its nearest canvas enabled (a
    // button under no canvas is not drawn and cannot be clicked), and interactable.
    bool canClick() const;
    // Runs onClick when the button can be clicked; false (nothing runs) otherwise.
    bool click();
};

enum class TextAlignment { left, center, right };
template <>
struct EnumTraits<TextAlignment> {
    static constexpr const char* name = "TextAlignment";
    static inline const std::vector<std::pair<std::string, int>> values = {{"left", 0}, {"center", 1}, {"right", 2}};
};

class Text : public Component {
public:
    std::string text;
    int fontSize = 14;
    Color color{0, 0, 0, 255};
    TextAlignment alignment = TextAlignment::center;
    Asset<Font> font;  // none: the game's own font
};

enum class FillMethod { none, horizontal, vertical, radial };
template <>
struct EnumTraits<FillMethod> {
    static constexpr const char* name = "FillMethod";
    static inline const std::vector<std::pair<std::string, int>> values = {
        {"none", 0}, {"horizontal", 1}, {"vertical", 2}, {"radial", 3}};
};

class Image : public Component {
public:
    Asset<Sprite> sprite;
    Color color{255, 255, 255, 255};
    FillMethod fillMethod = FillMethod::none;
    float fillAmount() const { return fillAmount_; }
    void setFillAmount(float amount);  // clamped to [0, 1]; not a number counts as 0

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
    // The same clamp, without onValueChanged (scene data, copies).
    void setValueWithoutNotify(int v);
    // Removes every option and selects entry 0, without onValueChanged.
    void clearOptions();
    void addOptions(const std::vector<std::string>& more);
    void show();  // opens the list
    void hide();  // closes it
    bool isExpanded() const { return expanded_; }
    void refreshShownValue();  // caption text shows the selected option

    void awake() override;  // the list starts closed
    void start() override;  // the caption shows the selected option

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
// Labels start afresh at the GUI calls of every frame.
void label(ScreenRect rect, const std::string& text);
const std::vector<Label>& drawnThisFrame();
}  // namespace gui

}  // namespace truant
