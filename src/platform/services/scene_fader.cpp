/*
 * A fade is a pending scene name and a cover value. fadeTo sets the name, update raises the cover,
 * and finish loads the scene and clears the name, which ends the fade.
 */
#include "platform/services/scene_fader.h"

#include <algorithm>

#include "platform/core/registration.h"
#include "platform/engine/engine.h"
#include "platform/scene/scene_manager.h"

namespace truant {

void SceneFader::changeScene(const std::string& scene) {
    Ref<SceneFader> fader = engine().findObjectOfType<SceneFader>();
    if (!fader) fader = engine().createObject("SceneFader").addComponent<SceneFader>();
    fader->fadeTo(scene);
}

void SceneFader::fadeTo(const std::string& scene) {
    target_ = scene;
    engine().trace("scene-fade \"" + scene + "\"");
    if (fadeSeconds <= 0.0f) finish();
}

void SceneFader::update() {
    if (!fading()) return;
    // With fadeSeconds 0.5, a frame of 0.1 s adds 0.2 to the cover.
    cover_ = std::min(1.0f, cover_ + static_cast<float>(engine().clock().unscaledDeltaTime) / fadeSeconds);
    if (cover_ >= 1.0f) finish();
}

void SceneFader::finish() {
    cover_ = 1.0f;
    engine().scenes().load(target_);
    target_.clear();
}

REGISTER_COMPONENT(SceneFader) {
    FIELDS(fadeSeconds, color);
    OPS(fadeTo);
}

}  // namespace truant
