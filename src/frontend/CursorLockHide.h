#pragma once
#include "platform/core/component.h"

namespace truant {

// Keeps the pointer hidden and locked at the centre of the game view while active.
class CursorLockHide : public Component {
public:
    void start() override;
    void update() override;
};

}  // namespace truant
