#include "frontend/menu.h"

#include "platform/core/registration.h"
#include "platform/engine/engine.h"
#include "platform/scene/scene_manager.h"
#include "platform/services/ads.h"
#include "platform/services/store_page.h"

namespace truant {

void menu::start() {
    engine().setTimeScale(1.0);
    engine().device().setOrientation(ScreenOrientation::LandscapeLeft);
}

// The advert is only asked for; the menu never waits for it.
void menu::play() {
    engine().ads().showInterstitial(3);
    engine().scenes().load("levelselecion");
}

void menu::rateus() { engine().device().openUrl(storePageAddress()); }

void menu::exit() {
    engine().ads().showInterstitial(0);
    exitpopup->setActive(true);
}

void menu::exityes() { engine().device().quit(); }

void menu::exitno() { startRoutine(closeexit()); }

// The popup and its buttons stay live for one more second.
Routine menu::closeexit() {
    co_await waitSeconds(1.0);
    exitpopup->setActive(false);
}

REGISTER_COMPONENT(menu) {
    FIELDS(exitpopup);
    OPS(play, rateus, exit, exityes, exitno, closeexit);
}

}  // namespace truant
