#pragma once
// Fills an image a fixed step a frame and, once it is full, sets the trigger "dance" on
// every frame.
#include "platform/core/component.h"

namespace truant {

class Animator;
class Image;

class spraymenu : public Component {
public:
    Ref<Image> mask;
    Ref<Animator> anim;

    void start() override;
    void update() override;
};

// Fills `mask` by one step of 0.0005 (not scaled by time: full after 2000 frames); true when
// it is full.
bool fillStep(Image& mask);

}  // namespace truant
