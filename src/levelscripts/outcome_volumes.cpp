/*
 * Four trigger handlers share one sequence: switch off the volume's own box, show the cutscene
 * camera, hide the player, report the outcome to the GameManager, then show the object holding it.
 * They differ in the outcome and in the extra objects they show or hide. None looks at the
 * collider, so whatever enters first decides.
 */
#include "levelscripts/outcome_volumes.h"

#include "levelcontrol/game_manager.h"
#include "levelscripts/component_on.h"
#include "platform/core/registration.h"
#include "platform/physics/collider.h"

namespace truant {

namespace {
// With it off the volume reports no further entries. A volume without one does nothing.
void switchOffOwnBox(const Component& volume) {
    ownComponent<BoxCollider>(volume, "its own trigger volume").setEnabled(false);
}
}  // namespace

void teach::onTriggerEnter(Collider&) {
    switchOffOwnBox(*this);
    cutcam->setActive(true);
    player->setActive(false);
    nvplayer->setActive(false);
    // Reported before gm is shown, so the lookup may meet an object that is still hidden.
    componentOn<GameManager>(gm).onFail();
    gm->setActive(true);
}

void lvdone::onTriggerEnter(Collider&) {
    switchOffOwnBox(*this);
    cutcam->setActive(true);
    player->setActive(false);
    componentOn<GameManager>(gm).onSuccess();
    gm->setActive(true);
    sc->setActive(true);
}

void ingamecut::onTriggerEnter(Collider&) {
    switchOffOwnBox(*this);
    cutcam->setActive(true);
    player->setActive(false);
    // The teacher goes and both actors appear within one call.
    teacher->setActive(false);
    actor->setActive(true);
    actor2->setActive(true);
    componentOn<GameManager>(gm).onFail();
    gm->setActive(true);
}

void ingamesuccess::onTriggerEnter(Collider&) {
    switchOffOwnBox(*this);
    cutcam->setActive(true);
    player->setActive(false);
    componentOn<GameManager>(gm).onSuccess();
    gm->setActive(true);
}

REGISTER_COMPONENT(teach) { FIELDS(gm, player, cutcam, nvplayer); }

REGISTER_COMPONENT(lvdone) { FIELDS(player, cutcam, gm, sc); }

REGISTER_COMPONENT(ingamecut) { FIELDS(player, cutcam, gm, actor, actor2, teacher); }

REGISTER_COMPONENT(ingamesuccess) { FIELDS(player, cutcam, gm); }

}  // namespace truant
