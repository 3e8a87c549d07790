#include "levelscripts/found.h"

#include "platform/core/registration.h"
#include "platform/engine/engine.h"
#include "platform/physics/collider.h"
#include "platform/ui/widgets.h"

namespace truant {

void found::start() { count = 0; }

void found::onTriggerEnter(Collider& other) {
    GameObject& entering = other.gameObject();
    if (entering.tag() == "found") {
        entering.setActive(false);
        count += 1;
        score->text = "Count:" + std::to_string(count);
    }
    // On every entry: a fifth one, or any other object at four, shows nothing new.
    if (count == 4) villan->setActive(true);
}

REGISTER_COMPONENT(found) { FIELDS(villan, count, score); }

}  // namespace truant
