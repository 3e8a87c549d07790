#pragma once
// Gameplay's one way to reach another object's component by name: the component type and
// the operation are named as a scene's button names them, and the call runs at once,
// inside the handler that makes it.
#include <string_view>

#include "platform/core/registry.h"

namespace truant {

class GameObject;

// Calls `operation` of the first `type` component on `target` (a derived type counts). An
// unknown type, a target without such a component, or a type without that operation is a
// missing reference: the calling handler stops there with the engine's error line. What
// the operation throws stops the calling handler the same way.
void callOn(GameObject& target, std::string_view type, std::string_view operation, const OpArg& arg = {});

}  // namespace truant
