#pragma once
// The main menu: play, rate, and exit behind a confirmation popup.
#include "platform/core/component.h"

namespace truant {

class menu : public Component {
public:
    Ref<GameObject> exitpopup;  // inactive until the exit button shows it

    void start() override;

    void play();
    void rateus();
    void exit();
    void exityes();
    void exitno();
    Routine closeexit();
};

}  // namespace truant
