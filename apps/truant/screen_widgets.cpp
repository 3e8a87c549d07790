/*
 * Flattens the scene's canvases into one list of widgets, in drawing order, and finds what a point
 * touches by reading that list backwards. layoutWidgets looks for the outermost canvases from the
 * scene's roots and hands each to addCanvas, which walks its objects. hitTest then turns the first
 * widget under the point into the control that takes the press. Nothing is kept between calls: a
 * list holds component ids and rects for one screen size, so it must be laid out again once the
 * scene or the screen changes.
 */
#include "truant/screen_widgets.h"

#include <algorithm>
#include <functional>

#include "platform/engine/engine.h"
#include "platform/ui/joystick.h"
#include "platform/ui/minimap.h"
#include "platform/vehicle/vehicle_pedal.h"

namespace truant::app {

namespace {

// A joystick moves in its parent's rect; without one, in a circle twice its own size.
ScreenRect joystickArea(const GameObject& knob, ScreenRect rect, glm::vec2 screen) {
    Transform* up = knob.transform().parent();
    // A parent without a RectTransform counts as no parent, so the knob then gets the doubled rect
    // below.
    if (auto area = up ? up->gameObject().getComponent<RectTransform>() : Ref<RectTransform>())
        return area->screenRect(screen);
    // Doubled about the same centre: a knob at (100, 100) of size (50, 50) gets an area at (75,
    // 75) of size (100, 100).
    return {rect.min - rect.size * 0.5f, rect.size * 2.0f};
}

// Lists an object before its children, so that a child lies over its parent and a later sibling
// over an earlier one. An inactive object or a disabled canvas cuts off everything below it. An
// enabled canvas nested in this one joins the same list and keeps the outer canvas's scale.
void addCanvas(Engine& engine, GameObject& o, glm::vec2 screen, float scale, std::vector<ScreenWidget>& out,
               std::vector<ScreenWidget>& popups) {
    if (!o.activeInHierarchy()) return;
    if (auto canvas = o.getComponent<Canvas>(); canvas && !canvas->enabled()) return;
    if (auto rectTransform = o.getComponent<RectTransform>()) {
        ScreenRect rect = rectTransform->screenRect(screen);
        // For these kinds the area is simply the rect; only a joystick has one of its own.
        auto add = [&](WidgetKind kind, Component& c) { out.push_back({kind, c.id(), rect, rect, scale}); };
        auto joystick = o.getComponent<Joystick>();
        if (auto dropdown = o.getComponent<Dropdown>(); dropdown && dropdown->enabled()) {
            add(WidgetKind::DropdownBox, *dropdown);
            // Kept apart until the whole canvas is walked; added here, the list would be covered
            // by objects that come later.
            if (dropdown->isExpanded()) popups.push_back({WidgetKind::DropdownList, dropdown->id(), rect, rect, scale});
        }
        // A knob's picture gets no entry of its own, because the joystick's entry stands for the
        // object; this holds for a disabled joystick too.
        if (auto image = o.getComponent<Image>(); image && image->enabled() && !joystick)
            add(WidgetKind::Image, *image);
        if (auto minimap = o.getComponent<Minimap>(); minimap && minimap->enabled()) add(WidgetKind::Minimap, *minimap);
        if (joystick && joystick->enabled())
            out.push_back({WidgetKind::Joystick, joystick->id(), rect, joystickArea(o, rect, screen), scale});
        if (auto text = o.getComponent<Text>(); text && text->enabled() && !text->text.empty())
            add(WidgetKind::Text, *text);
    }
    // Reached even when this object has no RectTransform: it adds no widget itself, but its
    // children may.
    for (ObjectId child : o.transform().children())
        if (GameObject* c = engine.object(child)) addCanvas(engine, *c, screen, scale, out, popups);
}

}  // namespace

std::vector<ScreenWidget> layoutWidgets(Engine& engine, glm::vec2 screen) {
    std::vector<ScreenWidget> out;
    std::function<void(GameObject&)> find = [&](GameObject& o) {
        if (!o.activeInHierarchy()) return;
        if (auto canvas = o.getComponent<Canvas>()) {
            // Returns without looking at the children, so a canvas nested in a disabled one is not
            // listed either.
            if (!canvas->enabled()) return;
            auto scaler = o.getComponent<CanvasScaler>();
            float scale = scaler ? scaler->scaleFactor(screen) : RectTransform::scaleFactor(screen);
            std::vector<ScreenWidget> popups;
            addCanvas(engine, o, screen, scale, out, popups);
            // An open list is drawn over the rest of its canvas.
            out.insert(out.end(), popups.begin(), popups.end());
            return;
        }
        for (ObjectId child : o.transform().children())
            if (GameObject* c = engine.object(child)) find(*c);
    };
    for (ObjectId root : engine.roots())
        if (GameObject* o = engine.object(root)) find(*o);
    return out;
}

std::vector<ScreenRect> dropdownOptionRects(const ScreenWidget& list, size_t count) {
    std::vector<ScreenRect> rows;
    // Rows are four fifths of the box's height and at least 1: a box at y 100 and 50 high gives
    // rows 40 high at y 150, 190, 230 and so on.
    float height = std::max(list.rect.size.y * 0.8f, 1.0f);
    for (size_t i = 0; i < count; ++i)
        rows.push_back({{list.rect.min.x, list.rect.min.y + list.rect.size.y + height * static_cast<float>(i)},
                        {list.rect.size.x, height}});
    return rows;
}

// Walks the list from its end, since the last widget drawn is the topmost, and stops at the first
// one that contains the point.
Hit hitTest(Engine& engine, const std::vector<ScreenWidget>& widgets, glm::vec2 point) {
    Hit hit;
    for (auto w = widgets.rbegin(); w != widgets.rend(); ++w) {
        Component* c = engine.component(w->component);
        // The list holds ids, not pointers, so a component removed since the layout is passed
        // over.
        if (!c) continue;
        if (w->kind == WidgetKind::DropdownList) {
            // The cast relies on addCanvas giving this kind only to the ids of Dropdown
            // components.
            auto& dropdown = static_cast<Dropdown&>(*c);
            auto rows = dropdownOptionRects(*w, dropdown.options.size());
            for (size_t i = 0; i < rows.size(); ++i)
                if (rows[i].contains(point)) {
                    hit.anything = true;
                    hit.widget = dropdown.id();
                    hit.scale = w->scale;
                    hit.dropdownList = dropdown.id();
                    hit.option = static_cast<int>(i);
                    return hit;
                }
            // A point outside the rows goes on to the widgets beneath; the dropdown's box has an
            // entry of its own.
            continue;
        }
        // A joystick answers in its whole area, not just on the knob.
        const ScreenRect& area = w->kind == WidgetKind::Joystick ? w->area : w->rect;
        if (!area.contains(point)) continue;
        hit.anything = true;
        hit.widget = c->id();
        hit.scale = w->scale;
        if (w->kind == WidgetKind::Joystick) {
            hit.joystick = c->id();
            hit.joystickArea = w->area;
            return hit;
        }
        // The nearest button or dropdown on the widget's object or above it, within its canvas.
        for (GameObject* o = &c->gameObject(); o;) {
            // The button is asked for first, so it wins over a dropdown on the same object. A
            // pedal counts only on the button's own object.
            if (auto button = o->getComponent<Button>()) {
                hit.button = button->id();
                if (auto pedal = o->getComponent<VehiclePedal>()) hit.pedal = pedal->id();
                return hit;
            }
            if (auto dropdown = o->getComponent<Dropdown>()) {
                hit.dropdown = dropdown->id();
                return hit;
            }
            // Tested after the button and dropdown, so one that sits on the canvas object itself
            // is still found.
            if (o->getComponent<Canvas>()) break;
            Transform* up = o->transform().parent();
            o = up ? &up->gameObject() : nullptr;
        }
        // A plain picture or text still takes the press, which keeps it from reaching a button it
        // covers.
        return hit;
    }
    return hit;
}

Hit hitTest(Engine& engine, glm::vec2 screen, glm::vec2 point) {
    return hitTest(engine, layoutWidgets(engine, screen), point);
}

bool centreOf(const GameObject& object, glm::vec2 screen, glm::vec2& centre, float& scale) {
    auto rectTransform = object.getComponent<RectTransform>();
    // The two results are left as they were in this case, so the caller must look at the return
    // value first.
    if (!rectTransform) return false;
    ScreenRect rect = rectTransform->screenRect(screen);
    if (object.getComponent<Joystick>()) rect = joystickArea(object, rect, screen);
    centre = rect.min + rect.size * 0.5f;
    auto scaler = object.getComponentInParent<CanvasScaler>();
    scale = scaler ? scaler->scaleFactor(screen) : RectTransform::scaleFactor(screen);
    return true;
}

}  // namespace truant::app
