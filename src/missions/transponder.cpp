#include "missions/transponder.h"

#include "levelcontrol/game_manager.h"
#include "levelcontrol/hud_popup_manager.h"
#include "levelcontrol/level_manager.h"
#include "missions/chain.h"
#include "platform/core/registration.h"
#include "platform/engine/engine.h"
#include "platform/physics/collider.h"
#include "platform/services/screen_fader.h"

namespace truant {

namespace {
constexpr double kHalfFade = 0.5;
}

// The level manager sits on the "LevelManager" object; a level that also put one on the
// "GameManager" object has it found there first.
void Transponder::start() {
    if (GameObject* managers = engine().findWithTag("GameManager")) LM = managers->getComponent<LevelManager>();
    if (!LM) LM = levelManagerTagged("LevelManager");
}

void Transponder::onTriggerEnter(Collider& other) {
    if (other.gameObject().tag() != "Player") return;
    startRoutine(Transpond(Ref<Collider>(other)));
}

void Transponder::ActivateNext() { activateNextInChain(*this); }

// The HUD beside the level manager, else the one on the game manager's object.
ScreenFader& Transponder::screenFader() const {
    LevelManager& lm = *LM;
    Ref<HUD_PopupManager> hud = lm.getComponent<HUD_PopupManager>();
    if (!hud) {
        GameObject& managers = lm.gameManager->gameObject();
        hud = managers.getComponent<HUD_PopupManager>();
        if (!hud) throwMissing("HUD_PopupManager on \"" + managers.name() + "\" (the object of LM.gameManager)");
    }
    return *hud->fader;
}

void Transponder::swapEnvironments() {
    GameObject& fresh = *NewEnv;
    GameObject& old = *OldEnv;
    if (!fresh.activeInHierarchy() && old.activeSelf()) {
        fresh.setActive(true);
        old.setActive(false);
    } else if (fresh.activeInHierarchy() && !old.activeSelf()) {
        fresh.setActive(false);
        old.setActive(true);
    }
}

Routine Transponder::Transpond(Ref<Collider> other) {
    screenFader().fadeCover(1.0f);
    co_await waitSeconds(kHalfFade);
    Transform& body = other->transform();
    body.setPosition(TargetLocation->position());
    body.setRotation(TargetLocation->rotation());
    swapEnvironments();
    co_await waitSeconds(kHalfFade);
    ActivateNext();
    // Still here: the removal takes effect at the end of the frame.
    screenFader().fadeReveal(1.0f);
}

std::vector<std::string> Transponder::sceneWarnings() const {
    std::vector<std::string> warnings;
    warnWithoutChain(*this, warnings);
    if (!TargetLocation)
        warnings.push_back("a Transponder moves the player to \"TargetLocation\", which is empty: set it");
    if (!OldEnv || !NewEnv) warnings.push_back("a Transponder swaps \"OldEnv\" and \"NewEnv\": set both");
    return warnings;
}

REGISTER_COMPONENT(Transponder) {
    FIELDS(TargetLocation, LM, OldEnv, NewEnv);
    OPS(ActivateNext);
    sceneCheck(&Transponder::sceneWarnings);
}

}  // namespace truant
