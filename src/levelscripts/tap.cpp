/*
 * Presses raise a bar, and each frame its fill is tested at both ends: empty loses the level, full
 * shows the sticker.
 */
#include "levelscripts/tap.h"

#include "levelcontrol/game_manager.h"
#include "levelscripts/component_on.h"
#include "platform/animation/animator.h"
#include "platform/core/registration.h"
#include "platform/ui/widgets.h"

namespace truant {

// Just above 0, because update takes an empty bar as lost.
void tap::start() { Mask->setFillAmount(0.01f); }

// From the start value eleven presses fill it: the frame time adds a little to each.
void tap::btn1() {
    Mask->setFillAmount(Mask->fillAmount() + (engine().deltaTime() / 100.0f + 0.09f));
    componentOn<Animator>(myplayer).setTrigger("abc");
    part->setActive(true);
}

void tap::update() {
    const float fill = Mask->fillAmount();
    // Nothing in this class lowers the fill, so 0 comes from something else draining the image.
    if (fill == 0.0f) {
        if (failing_) return;
        failing_ = true;
        startRoutine(lvlup());
    } else if (fill == 1.0f) {
        sticker->setActive(true);
        bar->setActive(false);
        // Repeats while full, hiding what a further press shows.
        part->setActive(false);
    }
}

Routine tap::lvlup() {
    // Raising the bar during this second does not cancel the loss.
    co_await waitSeconds(1.0);
    componentOn<GameManager>(gm).onFail();
    Log::info("asdasdasd");
}

REGISTER_COMPONENT(tap) {
    FIELDS(Mask, myplayer, gm, sticker, bar, part);
    OPS(btn1);
}

}  // namespace truant
