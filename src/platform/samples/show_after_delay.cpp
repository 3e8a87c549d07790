/*
 * Waits in a routine for `seconds`, then activates the target and logs its path; target must be
 * set.
 */
#include "platform/core/registration.h"
#include "platform/engine/engine.h"
#include "platform/samples/samples.h"

namespace truant {

Routine ShowAfterDelay::Begin() {
    co_await waitSeconds(seconds);
    target->setActive(true);
    Log::info("shown " + target->path());
}

REGISTER_COMPONENT(ShowAfterDelay) {
    FIELDS(target, seconds);
    OPS(Begin);
}

}  // namespace truant
