#pragma once
// Fills an image as `spraymenu` does; once it is full it sets the trigger "dance" on every
// frame and turns its object about the vertical axis until it faces -90 degrees.
#include "platform/core/component.h"

namespace truant {

class Animator;
class Image;

class rotate : public Component {
public:
    Ref<Image> mask;
    Ref<Animator> anim;
    float y = 0.0f;  // working: the turning rate in degrees a second, -90 from the first run
    bool a = false;  // working: the turn is allowed, from the first run until it stops

    void start() override;
    void update() override;

private:
    void turn();
    bool facesStopHeading() const;
};

}  // namespace truant
