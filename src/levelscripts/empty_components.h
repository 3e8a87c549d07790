#pragma once
// Components the levels carry that do nothing when they run.
#include "platform/core/component.h"

namespace truant {

class box : public Component {};

class timeresume : public Component {
public:
    bool isTimeTrial = true;  // nothing reads it
};

}  // namespace truant
