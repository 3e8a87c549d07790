#include "platform/core/event.h"

#include <climits>

#include "platform/core/engine_core.h"
#include "platform/core/log.h"

namespace truant {

void Event::invoke() {
    if (persistent_.empty()) {
        listeners_.raise();
        return;
    }
    // The scene's handlers run inside the same raise as the run-time ones, so an event
    // raised again by them is bounded alike.
    listeners_.raiseAfter([this](const detail::SignalState& raising) {
        EngineCore& e = EngineCore::current();
        const size_t count = persistent_.size();
        for (size_t i = 0; i < count && !raising.closed(); ++i) {
            const Persistent& p = persistent_[i];
            Component* c = e.component(p.target);
            if (!c) continue;
            if (const OpInfo* op = c->type().op(p.operation))
                e.callOperation(*c, *op, p.arg);
            else
                Log::error("event handler: " + c->typeName() + " has no operation \"" + p.operation + "\"");
        }
    });
}

}  // namespace truant
