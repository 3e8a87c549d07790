#include <algorithm>

#include "platform/core/property_field.h"
#include "platform/engine/engine.h"
#include "platform/ui/widgets.h"

namespace truant {

void Dropdown::setValueWithoutNotify(int v) {
    if (options.empty()) return;
    value_ = std::clamp(v, 0, static_cast<int>(options.size()) - 1);
    refreshShownValue();
}

void Dropdown::setValue(int v) {
    int before = value_;
    setValueWithoutNotify(v);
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
    bool inRange = value_ >= 0 && static_cast<size_t>(value_) < options.size();
    caption->text = inRange ? options[static_cast<size_t>(value_)] : std::string();
}

void Dropdown::awake() {
    expanded_ = false;
    if (GameObject* list = templateObject.get()) list->setActive(false);
}

void Dropdown::start() { refreshShownValue(); }

REGISTER_COMPONENT(Dropdown) {
    field("options", &Dropdown::options);
    // New options keep the selection inside them, whichever field a scene file sets first.
    auto readOptions = fields.back().read;
    fields.back().read = [readOptions](void* o, const json& j, ReadContext& ctx, const std::string& path) {
        bool ok = readOptions(o, j, ctx, path);
        auto& self = *static_cast<Dropdown*>(o);
        self.setValueWithoutNotify(self.value());
        return ok;
    };
    fields.push_back(propertyField("value", &Dropdown::value, &Dropdown::setValueWithoutNotify));
    field("onValueChanged", &Dropdown::onValueChanged);
    field("captionText", &Dropdown::captionText);
    field("template", &Dropdown::templateObject);
    field("itemText", &Dropdown::itemText);
    field("itemImage", &Dropdown::itemImage);
    op("show", &Dropdown::show);
    op("hide", &Dropdown::hide);
    op("setValue", &Dropdown::setValue);
    op("refreshShownValue", &Dropdown::refreshShownValue);
}

}  // namespace truant
