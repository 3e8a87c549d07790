#pragma once
// Marks a walkable surface that has no collider: a box of `size` around `center` (in the
// object's own space, scaled and turned with it) that the navigation mesh treats as solid
// ground, whatever else the object carries. Physics does not see it.
#include <glm/vec3.hpp>

#include "platform/core/component.h"

namespace truant {

class WalkableSurface : public Component {
public:
    glm::vec3 center{0.0f};
    glm::vec3 size{1.0f};
};

}  // namespace truant
