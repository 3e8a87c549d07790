#pragma once
// A button-style event. Persistent handlers come from scene data (a target component, an
// operation name, an optional argument); run-time handlers are added by code. Invoking
// runs the persistent ones first, then the run-time ones in the order added; each
// handler is its own callback, so one that fails does not stop the others. Adding a
// handler twice makes it run twice. A handler whose owner was removed is skipped.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/handle.h"
#include "platform/core/ref.h"
#include "platform/core/registry.h"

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
    Event(Event&&) = default;
    Event& operator=(Event&&) = default;

    void addPersistent(ComponentId target, std::string operation, OpArg arg = {}) {
        persistent_.push_back({target, std::move(operation), std::move(arg)});
    }

    // A handler that belongs to `owner`: skipped once the owner is removed.
    void addListener(ComponentId owner, std::function<void()> fn) { runtime_.push_back({owner, true, std::move(fn)}); }
    template <class T>
    void addListener(T* owner, void (T::*fn)()) {
        ComponentId id = detail::idOf(*owner);
        addListener(id, [id, fn] {
            if (auto* c = static_cast<T*>(detail::resolveComponent(id))) (c->*fn)();
        });
    }
    // A handler with no owner: it runs for as long as the event exists.
    void addListener(std::function<void()> fn) { runtime_.push_back({{}, false, std::move(fn)}); }
    void removeAllListeners() { runtime_.clear(); }

    void invoke() const;

    const std::vector<Persistent>& persistent() const { return persistent_; }
    size_t listenerCount() const { return runtime_.size(); }
    void remapTargets(const Remap& r) {
        for (auto& p : persistent_)
            if (auto it = r.components.find(p.target); it != r.components.end()) p.target = it->second;
    }

private:
    struct Listener {
        ComponentId owner;
        bool owned;
        std::function<void()> fn;
    };
    std::vector<Persistent> persistent_;
    std::vector<Listener> runtime_;
};

}  // namespace truant
