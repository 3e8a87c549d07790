/*
 * Holds the listeners of one signal and runs each as a guarded call. Disconnecting or losing an
 * owner only marks a listener as not live; erasing waits until no raise is running, so the indexes
 * a raise walks by stay valid. Raise counts the nesting, and the end of the outermost one does the
 * erasing that was put off.
 */
#include "platform/core/signal.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "platform/core/engine_core.h"
#include "platform/core/log.h"

namespace truant::detail {

// Appends only, so a raise in progress, which took its count earlier, does not reach the new
// listener: with 3 listeners at the start, one added meanwhile sits at index 3 and waits.
uint64_t SignalState::add(std::unique_ptr<SignalListener> listener) {
    // Listeners whose owners went stay only until the next connect or raise.
    if (depth_ == 0) dropGone();
    listener->id = nextId_++;
    listeners_.push_back(std::move(listener));
    return listeners_.back()->id;
}

SignalListener* SignalState::find(uint64_t id) const {
    // Ids rise in the order connected, and the list keeps that order.
    auto it = std::lower_bound(listeners_.begin(), listeners_.end(), id,
                               [](const std::unique_ptr<SignalListener>& l, uint64_t i) { return l->id < i; });
    return it != listeners_.end() && (*it)->id == id ? it->get() : nullptr;
}

void SignalState::disconnect(uint64_t id) {
    SignalListener* l = find(id);
    if (!l || !l->live) return;
    l->live = false;
    hasGone_ = true;
    // A raise in progress may be about to call it; it is erased once the raise is over.
    if (depth_ == 0) eraseGone();
}

// Asks for the owner as well, since a listener whose component is gone stays marked live until a
// call or dropGone notices.
bool SignalState::connected(uint64_t id) const {
    SignalListener* l = find(id);
    return l && l->live && (!l->owned || resolveComponent(l->owner));
}

void SignalState::disconnectAll() {
    for (auto& l : listeners_) l->live = false;
    hasGone_ = !listeners_.empty();
    if (depth_ == 0) eraseGone();
}

size_t SignalState::liveCount() const {
    return static_cast<size_t>(std::count_if(listeners_.begin(), listeners_.end(), [](const auto& l) {
        return l->live && (!l->owned || resolveComponent(l->owner));
    }));
}

// Erases at the end, so it may run only while no raise is in progress.
void SignalState::dropGone() {
    for (auto& l : listeners_)
        if (l->live && l->owned && !resolveComponent(l->owner)) {
            l->live = false;
            hasGone_ = true;
        }
    eraseGone();
}

void SignalState::eraseGone() {
    if (!hasGone_) return;
    std::erase_if(listeners_, [](const auto& l) { return !l->live; });
    hasGone_ = false;
}

void SignalState::call(SignalListener& listener, void (*run)(void*), void* context) {
    if (listener.owned) {
        Component* owner = resolveComponent(listener.owner);
        if (!owner) {
            listener.live = false;
            hasGone_ = true;
            return;
        }
        EngineCore::current().call(*owner, hook_, [&] { run(context); });
        return;
    }
    try {
        run(context);
    } catch (const std::exception& e) {
        Log::error(std::string("Error in a listener with no owner (") + hook_ + "): " + e.what());
    } catch (...) {
        Log::error(std::string("Error in a listener with no owner (") + hook_ + "): unknown error");
    }
}

// Raises entered at depths 0 to 31 are counted; the next nested one throws. It throws before the
// increment, because a constructor that throws gets no destructor call to undo it.
SignalState::Raise::Raise(SignalState& state) : state_(state) {
    if (state.unwinding_) {
        skipped_ = true;
        return;
    }
    if (state.depth_ >= kMaxSignalDepth) {
        state.unwinding_ = true;
        throw std::runtime_error("events nested more than " + std::to_string(kMaxSignalDepth) +
                                 " deep (an event raised again by its own handlers?)");
    }
    ++state.depth_;
}

SignalState::Raise::~Raise() {
    // A skipped raise was never counted, so it must not lower the depth.
    if (skipped_) return;
    if (--state_.depth_ > 0) return;
    state_.unwinding_ = false;
    state_.eraseGone();
}

}  // namespace truant::detail
