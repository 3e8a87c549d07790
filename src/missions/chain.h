#pragma once
// What the members of a checkpoint chain share: the chain is the ordered children of one
// parent, the current member at index 0 and the next at index 1.
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"

namespace truant {

class LevelManager;

// Switches on the parent's child at index 1 and removes the member's object at the end
// of the frame. The last member of a chain (its parent's only child) stays. A member
// without a parent is a missing reference.
void activateNextInChain(Component& member);

// The LevelManager on the active object with this tag: empty when that object has none,
// a missing reference when no object has the tag.
Ref<LevelManager> levelManagerTagged(std::string_view tag);

// For `truant check`: a chain member needs a parent.
void warnWithoutChain(const Component& member, std::vector<std::string>& warnings);

}  // namespace truant
