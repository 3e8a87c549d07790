#pragma once
// Collects objects tagged "found", shows "Count:" with the number, and reveals the villain
// at four.
#include "platform/core/component.h"

namespace truant {

class Text;

class found : public Component {
public:
    Ref<GameObject> villan;
    int count = 0;  // set to 0 when it first runs
    Ref<Text> score;

    void start() override;
    void onTriggerEnter(Collider& other) override;
};

}  // namespace truant
