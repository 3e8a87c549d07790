/*
 * Opens the door at once on entry and leaves closing to a timed routine started on exit.
 */
#include "missions/main_door.h"

#include "platform/animation/animator.h"
#include "platform/core/registration.h"
#include "platform/engine/engine.h"

namespace truant {

namespace {
constexpr const char* kMainDoor = "MainDoor";
constexpr double kCloseAfter = 3.0;
}  // namespace

void MainDoor::start() { MainDoorAnim = gameObject().getComponentInParent<Animator>(); }

void MainDoor::onTriggerEnter(Collider&) { MainDoorAnim->setInteger(kMainDoor, value); }

// Every leave closes the door 3 seconds later, whoever came in meanwhile.
void MainDoor::onTriggerExit(Collider&) { startRoutine(Close()); }

Routine MainDoor::Close() {
    // Each leave runs its own wait: leaves at 0 s and 2 s write 0 at 3 s and again at 5 s.
    co_await waitSeconds(kCloseAfter);
    MainDoorAnim->setInteger(kMainDoor, 0);
}

REGISTER_COMPONENT(MainDoor) {
    FIELDS(MainDoorAnim, value);
    OPS(Close);
}

}  // namespace truant
