#pragma once
// The tap-to-fill bar: every press of its button adds to a filled image and plays the
// player's tap animation. A full bar shows the sticker and hides the bar; a bar that
// something else drained to empty loses the level a second later.
#include "platform/core/component.h"
#include "platform/time/routine.h"

namespace truant {

class Image;

class tap : public Component {
public:
    Ref<Image> Mask;  // its fill amount is the bar
    Ref<GameObject> myplayer;
    Ref<GameObject> gm;  // holds the GameManager told about the failure
    Ref<GameObject> sticker;
    Ref<GameObject> bar;
    Ref<GameObject> part;  // the effect shown on every press

    void start() override;
    void update() override;
    void btn1();
    Routine lvlup();

private:
    bool failing_ = false;  // lvlup was started: it starts once
};

}  // namespace truant
