#pragma once
// Spinning props, turning about their own axes in game time: `book` tumbles at 15, 30 and
// 45 degrees a second about X, Y and Z; `rot` turns once a second about X.
#include "platform/core/component.h"

namespace truant {

class book : public Component {
public:
    void update() override;
};

class rot : public Component {
public:
    void update() override;
};

}  // namespace truant
