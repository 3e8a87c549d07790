#pragma once
// The minimap: drawn from above around its reference transform, as seen by its
// reference camera. Only the references live here; the window front end draws it.
#include "platform/core/component.h"
#include "platform/render/camera.h"

namespace truant {

class Minimap : public Component {
public:
    Ref<Camera> referenceCamera;
    Ref<Transform> referenceTransform;
};

}  // namespace truant
