#pragma once
// A direction arrow: every frame it turns its forward axis towards the current checkpoint
// (the active object tagged "CP"); with none, it keeps its rotation.
#include "platform/core/component.h"

namespace truant {

class ArrowPointer : public Component {
public:
    Ref<GameObject> target;  // run time: the checkpoint it pointed at last

    void update() override;
};

}  // namespace truant
