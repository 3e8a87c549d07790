#include "frontend/LoadingBarScript.h"

#include "platform/core/registration.h"
#include "platform/engine/engine.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/widgets.h"

namespace truant {

void LoadingBarScript::start() {
    engine().setTimeScale(1.0);
    startRoutine(LoadScene());
}

void LoadingBarScript::LoadButton() { startRoutine(LoadScene()); }

// Scene "1" holds every level; which one opens is decided by "key" alone.
Routine LoadingBarScript::LoadScene() {
    co_await waitNextFrame();  // the loading screen is drawn once before the work starts
    std::shared_ptr<AsyncOperation> loading = engine().scenes().loadAsync("1");
    loading->allowSceneActivation = true;
    Log::info("Pro :" + formatNumber(loading->progress()));
    // The frame that reports done does not draw: the last value shown may be below 1.
    while (!loading->isDone()) {
        loadingbar->setFillAmount(loading->progress());
        co_await waitNextFrame();
    }
}

REGISTER_COMPONENT(LoadingBarScript) {
    FIELDS(loadingbar);
    OPS(LoadButton, LoadScene);
}

}  // namespace truant
