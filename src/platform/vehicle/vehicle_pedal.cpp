/*
 * Keeps the ids of the enabled pedals in a module of the engine and searches them when asked
 * whether a control is held. Ids are resolved afresh at each query, so no pointer to a pedal is
 * stored.
 */
#include "platform/vehicle/vehicle_pedal.h"

#include <algorithm>

#include "platform/core/registration.h"
#include "platform/engine/engine.h"
#include "platform/ui/widgets.h"

namespace truant {

void VehiclePedal::onEnable() { engine().module<VehiclePedals>().pedals.push_back(id()); }

void VehiclePedal::onDisable() {
    if (auto* all = engine().findModule<VehiclePedals>()) std::erase(all->pedals, id());
}

bool VehiclePedal::anyHeld(PedalControl control) {
    auto* all = engine().findModule<VehiclePedals>();
    if (!all) return false;
    for (ComponentId id : all->pedals) {
        auto* pedal = dynamic_cast<VehiclePedal*>(engine().component(id));
        if (!pedal || !pedal->held || pedal->control != control) continue;
        Canvas* canvas = Canvas::nearest(pedal->gameObject());
        // A held pedal on a disabled canvas does not end the search; another may still count.
        if (canvas && canvas->enabled()) return true;
    }
    return false;
}

REGISTER_COMPONENT(VehiclePedal) {
    FIELDS(control, held);
    OPS(press, release);
}

}  // namespace truant
