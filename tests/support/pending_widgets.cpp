// Stand-ins for the widget, animation, audio and camera components until their real
// implementations land on main. Delete this file when they do.
#include "platform/animation/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/render/camera.h"
#include "platform/ui/widgets.h"

namespace truant {

Canvas* Canvas::nearest(const GameObject& o) {
    // The search starts at the object itself, so its own Canvas wins over a parent's; past the
    // root it ends with null.
    for (const GameObject* p = &o; p; p = p->transform().parent() ? &p->transform().parent()->gameObject() : nullptr)
        if (auto c = p->getComponent<Canvas>()) return c.get();
    return nullptr;
}

bool Button::canClick() const {
    Canvas* c = Canvas::nearest(gameObject());
    // A button under no canvas can still be clicked; a disabled canvas blocks it even while its
    // object is active.
    return gameObject().activeInHierarchy() && interactable && (!c || c->enabled());
}

bool Button::click() {
    if (!canClick()) return false;
    onClick.invoke();
    return true;
}

void Dropdown::setValue(int v) {
    // With no options the upper bound below would be -1, under the lower one, which std::clamp
    // does not allow.
    if (options.empty()) return;
    v = std::clamp(v, 0, static_cast<int>(options.size()) - 1);
    // Compared after clamping: with three options, 7 becomes 2, and if 2 is already chosen no
    // event fires.
    if (v == value_) return;
    value_ = v;
    onValueChanged.invoke();
}
void Dropdown::clearOptions() { options.clear(); }
void Dropdown::addOptions(const std::vector<std::string>& more) {
    options.insert(options.end(), more.begin(), more.end());
}
void Dropdown::show() { expanded_ = true; }
void Dropdown::hide() { expanded_ = false; }
void Dropdown::refreshShownValue() {}

void AudioSource::play() {}
// Plays nothing and ignores the second argument; the trace line is the only sign that a sound was
// asked for.
void AudioSource::playOneShot(const Asset<SoundClip>& c, float) { engine().trace("sound " + c->name()); }
void AudioSource::onEnable() {}

void Animator::onEnable() {}
void Animator::onDisable() {}

Camera* Camera::main() { return nullptr; }

REGISTER_COMPONENT(Canvas) {}
REGISTER_COMPONENT(Button) { field("onClick", &Button::onClick); }
REGISTER_COMPONENT(Text) { field("text", &Text::text); }
REGISTER_COMPONENT(Dropdown) { field("options", &Dropdown::options); }
REGISTER_COMPONENT(AudioSource) {}
REGISTER_COMPONENT(Animator) {}
REGISTER_COMPONENT(Camera) {}

}  // namespace truant
