#include "frontend/levelmanager.h"

#include "platform/animation/animator.h"
#include "platform/core/registration.h"
#include "platform/engine/engine.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/widgets.h"

namespace truant {

void levelmanager::start() {
    engine().setTimeScale(1.0);
    engine().device().setOrientation(ScreenOrientation::LandscapeLeft);

    Settings& store = engine().settings();
    // First run is told by "openlevel" alone; a missing "key" beside it is left alone.
    if (!store.hasKey("openlevel")) {
        store.setInt("openlevel", 1);
        store.setInt("key", 1);
        Log::info("doesnt have key");
    } else if (store.getInt("openlevel", 0) < 1) {
        Log::warning("levelmanager: the stored \"openlevel\" is not a level number; showing level 1 unlocked");
    }

    level = GetLevel();
    Log::info(std::to_string(level));

    highlightChosen();
    showLocks();
}

// The button after the chosen level gets its animation. After the last level was
// chosen (or with a "key" that names no button) there is none, and nothing is lit.
void levelmanager::highlightChosen() {
    Transform& buttons = container->transform();
    if (level < 0 || level >= buttons.childCount()) return;
    if (auto animator = buttons.child(level).gameObject().getComponent<Animator>()) animator->setEnabled(true);
}

namespace {
Image& buttonImage(GameObject& button) {
    Ref<Image> image = button.getComponent<Image>();
    if (!image) throwMissing("the Image of level button \"" + button.path() + "\"");
    return *image;
}
}  // namespace

void levelmanager::showLocks() {
    Transform& buttons = container->transform();
    const int openLevel = storedOpenLevel();
    for (int i = 0; i < buttons.childCount(); ++i) {
        GameObject& button = buttons.child(i).gameObject();
        if (i < openLevel) {
            // An unlocked button without an icon keeps the image the scene gave it.
            if (i < static_cast<int>(levelIcons.size())) buttonImage(button).sprite = levelIcons[i];
        } else {
            buttonImage(button).sprite = lockImage;
            button.transform().child(0).gameObject().setActive(false);
        }
    }
}

void levelmanager::setupLevel(int selectedLevel) { setLevel(selectedLevel); }

void levelmanager::update() {
    // The back key counts while held, not only in the frame it went down.
    if (engine().input().key(Key::Escape)) engine().scenes().load("Menu");
}

REGISTER_COMPONENT(levelmanager) {
    FIELDS(level, levelIcons, container, lockImage);
    OPS(setupLevel);
}

}  // namespace truant
