#include "levelscripts/level1.h"

#include "frontend/levelmanager.h"
#include "levelcontrol/game_manager.h"
#include "levelcontrol/hud_popup_manager.h"
#include "platform/core/registration.h"
#include "platform/engine/engine.h"

namespace truant {

namespace {
GameObject& managers() {
    GameObject* o = engine().findWithTag("GameManager");
    if (!o) throwMissing("an object tagged \"GameManager\"");
    return *o;
}
}  // namespace

// The object is looked up once for each of the three.
void Level1::start() {
    GM = managers().getComponent<GameManager>();
    LM = managers().getComponent<levelmanager>();
    hudM = managers().getComponent<HUD_PopupManager>();
}

REGISTER_COMPONENT(Level1) { WORKING_FIELDS(GM, LM, hudM); }

}  // namespace truant
