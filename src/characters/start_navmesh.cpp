/*
 * Finds the GameManager by its tag in start and subscribes startNM to the start button; the click
 * then enables the movement components.
 */
#include "characters/start_navmesh.h"

#include "characters/nm_move_to_des.h"
#include "characters/nm_patrol.h"
#include "levelcontrol/hud_popup_manager.h"
#include "platform/core/registration.h"
#include "platform/engine/engine.h"
#include "platform/ui/widgets.h"

namespace truant {

void startNavmesh::start() {
    GameObject* manager = engine().findWithTag("GameManager");
    // The tag lookup can return null and the next line dereferences it, so a missing manager has
    // to end start here.
    if (!manager) throwMissing("the object tagged \"GameManager\"");
    GM = manager->getComponent<GameManager>();
    GM->hudPopupManager->StartOKButton->onClick.addListener(this, &startNavmesh::startNM);
}

void startNavmesh::startNM() {
    if (auto patrol = getComponent<NM_Patrol>()) patrol->setEnabled(true);
    if (auto walk = getComponent<NM_MoveToDes>()) walk->setEnabled(true);
}

REGISTER_COMPONENT(startNavmesh) {
    FIELDS(GM);
    OPS(startNM);
}

}  // namespace truant
