#pragma once
// Records the path its object travels: its world position about thirty times a second,
// each sample at least `threshold` from the one before.
#include <glm/vec3.hpp>
#include <list>

#include "platform/core/component.h"

namespace truant {

class SavePath : public Component {
public:
    std::list<glm::vec3> path;  // first in, first out; only ever grows
    float threshold = 0.01f;    // set in the scene
    glm::vec3 prevPoint{0.0f};

    void start() override;
    // Appends the object's position if it lies farther than `threshold` from prevPoint.
    void SavePoint();
};

}  // namespace truant
