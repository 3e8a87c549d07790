#include "platform/core/event.h"

#include "platform/core/engine.h"

namespace truant {

namespace {
// Events raised from inside handlers, across every event: an event raised again by its
// own handlers (directly or through others) would otherwise recurse until the stack ends.
constexpr int kMaxEventDepth = 32;
int eventDepth = 0;
// Set when the limit was hit: every event raised until the outermost one returns is
// skipped, so a handler chain that branches ends soon and is reported once.
bool unwinding = false;

struct EventDepth {
    EventDepth() { ++eventDepth; }
    ~EventDepth() {
        if (--eventDepth == 0) unwinding = false;
    }
};
}  // namespace

void Event::invoke() const {
    if (unwinding) return;
    if (eventDepth >= kMaxEventDepth) {
        unwinding = true;
        // Thrown into the handler that raised it, whose guard writes the one error line.
        throw std::runtime_error("events nested more than " + std::to_string(kMaxEventDepth) +
                                 " deep (an event raised again by its own handlers?)");
    }
    EventDepth depth;
    Engine& e = Engine::current();
    // Handlers may add handlers to this event; those wait for the next invocation.
    auto persistent = persistent_;
    auto runtime = runtime_;
    for (auto& p : persistent) {
        Component* c = e.component(p.target);
        if (!c) continue;
        if (const OpInfo* op = c->type().op(p.operation))
            e.callOperation(*c, *op, p.arg);
        else
            Log::error("event handler: " + c->typeName() + " has no operation \"" + p.operation + "\"");
    }
    for (auto& l : runtime) {
        if (l.owned) {
            Component* owner = e.component(l.owner);
            if (!owner) continue;
            e.call(*owner, "event handler", l.fn);
        } else {
            try {
                l.fn();
            } catch (const std::exception& ex) {
                Log::error(std::string("Error in an event handler: ") + ex.what());
            } catch (...) {
                Log::error("Error in an event handler: unknown error");
            }
        }
    }
}

}  // namespace truant
