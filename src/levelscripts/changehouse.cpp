#include "levelscripts/changehouse.h"

#include "levelscripts/component_on.h"
#include "platform/core/registration.h"

namespace truant {

namespace {
// Shows `shown` and hides the other two, in the order given; a missing house stops there.
void showHouse(const std::vector<Ref<GameObject>>& houses, int shown, int hidden1, int hidden2) {
    element(houses, static_cast<size_t>(shown), "houses").setActive(true);
    element(houses, static_cast<size_t>(hidden1), "houses").setActive(false);
    element(houses, static_cast<size_t>(hidden2), "houses").setActive(false);
}
}  // namespace

void changehouse::start() {
    const int level = engine().settings().getInt("key", 0);
    if (level >= 1 && level <= 4)
        showHouse(houses, 0, 1, 2);
    else if (level >= 5 && level <= 8)
        showHouse(houses, 1, 0, 2);
    else if (level >= 9 && level <= 12)
        showHouse(houses, 2, 1, 0);
}

REGISTER_COMPONENT(changehouse) { FIELDS(houses); }

}  // namespace truant
