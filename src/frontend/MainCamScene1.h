#pragma once
#include "platform/core/component.h"

namespace truant {

// On "Scene 1": its button fades over to "Scene 2".
class MainCamScene1 : public Component {
public:
    void OpenScene2Button();
};

}  // namespace truant
