#pragma once
#include "platform/core/component.h"

namespace truant {

// On "Scene 2": its button fades over to "Scene 1".
class MainCamScene2 : public Component {
public:
    void OpenScene1Button();
};

}  // namespace truant
