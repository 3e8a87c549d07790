#include "levelscripts/lvl7scr.h"

#include "levelcontrol/audio_manager.h"
#include "levelcontrol/game_manager.h"
#include "levelcontrol/hud_popup_manager.h"
#include "levelscripts/component_on.h"
#include "platform/animation/animator.h"
#include "platform/core/registration.h"
#include "platform/ui/widgets.h"

namespace truant {

namespace {
constexpr int kButtons = 4;
constexpr Color kLit{255, 255, 255, 255};
constexpr Color kDim{255, 255, 255, 120};
constexpr int kWinningScore = 10;

// A button shows whether it is lit in its image's colour. Fewer than four buttons stop the
// handler at the first missing one.
Image& buttonImage(const std::vector<Ref<Button>>& buttons, int index) {
    Button& button = element(buttons, static_cast<size_t>(index), "buttons");
    Ref<Image> image = button.getComponent<Image>();
    if (!image) throwMissing("Image on \"" + button.gameObject().path() + "\" (button " + std::to_string(index) + ")");
    return *image;
}
}  // namespace

void Lvl7scr::start() {
    invokeRepeating("chooserand", 3.0, 4.0);
    lives = 3;
    dimAll();
    playeranimator->crossFadeInFixedTime("dan", 0.1f, 5);
    playeranimator->play("dan", 5);
}

void Lvl7scr::dimAll() {
    for (int i = 0; i < kButtons; ++i) buttonImage(buttons, i).color = kDim;
}

void Lvl7scr::light(int index) { buttonImage(buttons, index).color = kLit; }

void Lvl7scr::missOrWrong() {
    lives -= 1;
    AM->PlaySound(AM->wrong);
}

// Each beat. The beats go on after the outcome, so lives can still fall.
void Lvl7scr::chooserand() {
    if (canpress) missOrWrong();  // the last lit button was missed
    dimAll();
    currentval = engine().random().range(0, kButtons);
    light(currentval);
    canpress = true;
}

// A second press within a beat only dims the buttons.
void Lvl7scr::dance(int pressed) {
    if (canpress) {
        canpress = false;
        if (currentval == pressed) {
            score += 1;
            AM->PlaySound(AM->correct);
        } else {
            missOrWrong();
        }
    }
    dimAll();
}

void Lvl7scr::update() {
    element(livesnscore, 0, "livesnscore").text = std::to_string(lives);
    element(livesnscore, 1, "livesnscore").text = std::to_string(score);
    // Every frame, so the level's usual HUD stays hidden throughout the game.
    componentOn<HUD_PopupManager>(gamemanager).HUD->gameObject().setActive(false);
    if (runonce) return;
    // Lives and score settled in the same frame: the loss is reported.
    if (lives < 1) {
        componentOn<GameManager>(gamemanager).onFail();
        runonce = true;
        return;
    }
    if (score >= kWinningScore) {
        componentOn<GameManager>(gamemanager).onSuccess();
        runonce = true;
    }
}

REGISTER_COMPONENT(Lvl7scr) {
    FIELDS(gamemanager, AM, buttons);
    WORKING_FIELDS(lives, score, currentval, canpress, runonce);
    FIELDS(livesnscore, playeranimator);
    OPS(chooserand, dance0, dance1, dance2, dance3);
}

}  // namespace truant
