#pragma once
// A button-style event. Persistent handlers come from scene data (a target component, an
// operation name, an optional argument); run-time handlers are added by code and are the
// listeners of a Signal. Invoking runs the persistent ones first, then the run-time ones
// in the order added; each handler is its own callback, so one that fails does not stop
// the others. Adding a handler twice makes it run twice. A handler whose owner was
// removed is skipped.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/handle.h"
#include "platform/core/ref.h"
#include "platform/core/registry.h"
#include "platform/core/signal.h"

namespace truant {

class Event {
public:
    struct Persistent {
        ComponentId target;
        std::string operation;
        OpArg arg;
    };

    Event() = default;
    // Copies carry the scene-set handlers only; run-time handlers belong to the original.
    Event(const Event& o) : persistent_(o.persistent_) {}
    Event& operator=(const Event& o) {
        persistent_ = o.persistent_;
        return *this;
    }
    Event(Event&&) noexcept = default;
    Event& operator=(Event&&) noexcept = default;

    void addPersistent(ComponentId target, std::string operation, OpArg arg = {}) {
        persistent_.push_back({target, std::move(operation), std::move(arg)});
    }

    // A handler that belongs to `owner`: skipped once the owner is removed.
    Connection addListener(ComponentId owner, std::function<void()> fn) {
        return listeners_.connect(owner, std::move(fn));
    }
    template <class T>
    Connection addListener(T* owner, void (T::*fn)()) {
        return listeners_.connect(owner, fn);
    }
    // A handler with no owner: it runs until disconnected, or for as long as the event exists.
    Connection addListener(std::function<void()> fn) { return listeners_.connect(std::move(fn)); }
    void removeAllListeners() { listeners_.disconnectAll(); }

    void invoke();

    const std::vector<Persistent>& persistent() const { return persistent_; }
    size_t listenerCount() const { return listeners_.listenerCount(); }
    void remapTargets(const Remap& r) {
        for (auto& p : persistent_)
            if (auto it = r.components.find(p.target); it != r.components.end()) p.target = it->second;
    }

private:
    std::vector<Persistent> persistent_;
    Signal<> listeners_{"event handler"};
};

}  // namespace truant
