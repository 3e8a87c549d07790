#pragma once
// A draining bar: it starts its image at 0.3 full and empties it a little every frame.
#include "platform/core/component.h"

namespace truant {

class Image;

class progess : public Component {
public:
    int max = 0;      // nothing reads it
    int current = 0;  // nothing reads it
    Ref<Image> mask;

    void start() override;
    void update() override;
    void GetCurrentFill() {}  // does nothing
};

}  // namespace truant
