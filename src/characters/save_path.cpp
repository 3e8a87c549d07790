#include "characters/save_path.h"

#include <glm/geometric.hpp>

#include "platform/engine/engine.h"

namespace truant {

void SavePath::start() { invokeRepeating("SavePoint", 0.0, 0.03333); }

void SavePath::SavePoint() {
    glm::vec3 p = transform().position();
    if (glm::distance(prevPoint, p) > threshold) {
        path.push_back(p);
        prevPoint = p;
    }
}

REGISTER_COMPONENT(SavePath) {
    field("path", &SavePath::path);
    field("threshold", &SavePath::threshold);
    field("prevPoint", &SavePath::prevPoint);
    op("SavePoint", &SavePath::SavePoint);
}

}  // namespace truant
