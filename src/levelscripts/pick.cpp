#include "levelscripts/pick.h"

#include "levelcontrol/game_manager.h"
#include "levelscripts/component_on.h"
#include "platform/core/registration.h"
#include "platform/physics/collider.h"

namespace truant {

namespace {
bool tagged(const Collider& c, const char* tag) { return c.gameObject().tag() == tag; }

void collect(GameObject& touched, int& count) {
    touched.setActive(false);
    count += 1;
}
}  // namespace

// ---- pick: "area" zones

void pick::start() { count = 0; }

void pick::onTriggerEnter(Collider& other) {
    if (tagged(other, "Pick Up")) collect(other.gameObject(), count);
    if (tagged(other, "area")) area->setActive(true);
}

void pick::onTriggerExit(Collider& other) {
    if (tagged(other, "area")) area->setActive(false);
}

void pick::update() {
    // Two pick-ups before this test skip 1, and the level goes on.
    if (failing_ || count != 1) return;
    failing_ = true;
    startRoutine(lvlup());
}

// The level is lost a second after the first pick-up, whatever is picked up meanwhile.
Routine pick::lvlup() {
    co_await waitSeconds(1.0);
    componentOn<GameManager>(gm).onFail();
    Log::info("asdasdasd");
}

REGISTER_COMPONENT(pick) { FIELDS(gm, count, car, area, area2); }

// ---- asd: "area2" zones

void asd::start() { count = 0; }

void asd::onTriggerEnter(Collider& other) {
    if (tagged(other, "Pick Up")) collect(other.gameObject(), count);
    if (tagged(other, "area2")) area2->setActive(true);
}

void asd::onTriggerExit(Collider& other) {
    if (tagged(other, "area2")) area2->setActive(false);
}

void asd::update() {
    if (failing_ || count != 1) return;
    failing_ = true;
    startRoutine(lvlup());
}

Routine asd::lvlup() {
    co_await waitSeconds(1.0);
    componentOn<GameManager>(gm).onFail();
    Log::info("asdasdasd");
}

REGISTER_COMPONENT(asd) { FIELDS(gm, count, car, area, area2); }

}  // namespace truant
