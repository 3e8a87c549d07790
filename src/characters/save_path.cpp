/*
 * Samples the object's position on a repeating timer and keeps those far enough from the last one
 * kept.
 */
#include "characters/save_path.h"

#include <glm/geometric.hpp>

#include "platform/core/registration.h"
#include "platform/engine/engine.h"

namespace truant {

void SavePath::start() { invokeRepeating("SavePoint", 0.0, 0.03333); }

void SavePath::SavePoint() {
    glm::vec3 p = transform().position();
    // Measured from the last kept point, so slow movement adds up: at threshold 0.01, steps of
    // 0.004 are kept on the third.
    if (glm::distance(prevPoint, p) > threshold) {
        path.push_back(p);
        prevPoint = p;
    }
}

REGISTER_COMPONENT(SavePath) {
    FIELDS(path, threshold, prevPoint);
    OPS(SavePoint);
}

}  // namespace truant
