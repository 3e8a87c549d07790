#pragma once
// The score counter: it shows "Score : " with its points, and advances the checkpoint chain
// once, on the first frame its points are 12. The points come from the scene.
#include "platform/core/component.h"

namespace truant {

class count : public Component {
public:
    int points = 0;

    void update() override;
    void onGUI() override;

private:
    bool advanced_ = false;
};

}  // namespace truant
