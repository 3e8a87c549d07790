/*
 * Keeps a dropdown's selected index, caption and open list in step. setValue and scene data both
 * go through setValueWithoutNotify, which clamps the index and rewrites the caption; setValue then
 * adds the event. Opening and closing the list switches the template object on and off.
 */
#include <algorithm>

#include "platform/core/registration.h"
#include "platform/engine/engine.h"
#include "platform/ui/widgets.h"

namespace truant {

void Dropdown::setValueWithoutNotify(int v) {
    if (options.empty()) return;
    // With three options, 7 becomes 2 and -1 becomes 0. The return above matters: an empty list
    // would make the upper bound -1, below the lower one.
    value_ = std::clamp(v, 0, static_cast<int>(options.size()) - 1);
    refreshShownValue();
}

void Dropdown::setValue(int v) {
    int before = value_;
    setValueWithoutNotify(v);
    // Compared after clamping: with three options and 2 selected, asking for 5 raises nothing.
    if (value_ != before) onValueChanged.invoke();
}

void Dropdown::clearOptions() {
    options.clear();
    value_ = 0;
    refreshShownValue();
}

void Dropdown::addOptions(const std::vector<std::string>& more) {
    options.insert(options.end(), more.begin(), more.end());
    refreshShownValue();
}

void Dropdown::show() {
    templateObject->setActive(true);
    expanded_ = true;
}

void Dropdown::hide() {
    if (!expanded_) return;
    expanded_ = false;
    templateObject->setActive(false);
}

void Dropdown::refreshShownValue() {
    // The caption is optional: a dropdown without one shows nothing.
    Text* caption = captionText.get();
    if (!caption) return;
    // options is public and can shrink without the index following.
    bool inRange = value_ >= 0 && static_cast<size_t>(value_) < options.size();
    caption->text = inRange ? options[static_cast<size_t>(value_)] : std::string();
}

void Dropdown::awake() {
    expanded_ = false;
    if (GameObject* list = templateObject.get()) list->setActive(false);
}

void Dropdown::start() { refreshShownValue(); }

REGISTER_COMPONENT(Dropdown) {
    FIELDS(options);
    // New options keep the selection inside them, whichever field a scene file sets first.
    afterRead([](Dropdown& self) { self.setValueWithoutNotify(self.value()); });
    property("value", &Dropdown::value, &Dropdown::setValueWithoutNotify);
    FIELDS(onValueChanged, captionText);
    field("template", &Dropdown::templateObject);
    FIELDS(itemText, itemImage);
    OPS(show, hide, setValue, refreshShownValue);
}

}  // namespace truant
