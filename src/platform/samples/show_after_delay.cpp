#include "platform/engine/engine.h"
#include "platform/samples/samples.h"

namespace truant {

Routine ShowAfterDelay::Begin() {
    co_await waitSeconds(seconds);
    target->setActive(true);
    Log::info("shown " + target->path());
}

REGISTER_COMPONENT(ShowAfterDelay) {
    field("target", &ShowAfterDelay::target);
    field("seconds", &ShowAfterDelay::seconds);
    op("Begin", &ShowAfterDelay::Begin);
}

}  // namespace truant
