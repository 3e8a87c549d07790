#include "levelscripts/outcome_volumes.h"

#include "levelcontrol/game_manager.h"
#include "levelscripts/component_on.h"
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

REGISTER_COMPONENT(teach) {
    field("gm", &teach::gm);
    field("player", &teach::player);
    field("cutcam", &teach::cutcam);
    field("nvplayer", &teach::nvplayer);
}

REGISTER_COMPONENT(lvdone) {
    field("player", &lvdone::player);
    field("cutcam", &lvdone::cutcam);
    field("gm", &lvdone::gm);
    field("sc", &lvdone::sc);
}

REGISTER_COMPONENT(ingamecut) {
    field("player", &ingamecut::player);
    field("cutcam", &ingamecut::cutcam);
    field("gm", &ingamecut::gm);
    field("actor", &ingamecut::actor);
    field("actor2", &ingamecut::actor2);
    field("teacher", &ingamecut::teacher);
}

REGISTER_COMPONENT(ingamesuccess) {
    field("player", &ingamesuccess::player);
    field("cutcam", &ingamesuccess::cutcam);
    field("gm", &ingamesuccess::gm);
}

}  // namespace truant
