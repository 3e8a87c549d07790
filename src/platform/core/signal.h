#pragma once
// One kind of callback list for the whole engine: a Signal holds listeners, `raise` calls
// them in the order connected. `connect` returns a Connection that can disconnect that
// one listener later; a ScopedConnection disconnects itself when it goes. A listener that
// belongs to a component is never called once the component is removed, and is dropped.
//
// Each listener is its own guarded call: one that throws gets its error line and the
// next one runs. Connecting, disconnecting and raising from inside a listener are safe;
// listeners connected during a raise wait for the next one. A signal raised again from
// its own listeners (directly or through others) nests at most kMaxSignalDepth deep.
// docs/engine.md has the rules.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/handle.h"
#include "platform/core/ref.h"

namespace truant {

inline constexpr int kMaxSignalDepth = 32;

namespace detail {

struct SignalListener {
    virtual ~SignalListener() = default;
    uint64_t id = 0;
    ComponentId owner;
    bool owned = false;
    bool live = true;
};

// What a signal and its connections share: the listeners and the raise in progress. A
// raise holds it, so a signal removed by one of its own listeners ends the raise safely.
class SignalState {
public:
    explicit SignalState(const char* hook) : hook_(hook) {}

    uint64_t add(std::unique_ptr<SignalListener> listener);
    void disconnect(uint64_t id);
    bool connected(uint64_t id) const;
    void disconnectAll();
    size_t liveCount() const;
    // The signal itself is gone: a raise still running calls nobody more.
    void close() {
        closed_ = true;
        disconnectAll();
    }
    bool closed() const { return closed_; }

    // Calls `run` for one listener as its own guarded call (through the engine's guard
    // when a component owns it); a listener whose owner is gone is dropped instead.
    void call(SignalListener& listener, void (*run)(void*), void* context);

    size_t size() const { return listeners_.size(); }
    SignalListener* at(size_t i) const { return listeners_[i].get(); }

    // One raise: counts the depth. At the limit it throws into the listener that raised
    // it (its guard writes the one error line), and every raise of this signal is skipped
    // until the outermost one returns.
    class Raise {
    public:
        explicit Raise(SignalState& state);
        ~Raise();
        Raise(const Raise&) = delete;
        Raise& operator=(const Raise&) = delete;
        bool skipped() const { return skipped_; }

    private:
        SignalState& state_;
        bool skipped_ = false;
    };

private:
    void dropGone();   // also those whose owner is gone
    void eraseGone();  // those marked gone
    SignalListener* find(uint64_t id) const;

    const char* hook_;
    std::vector<std::unique_ptr<SignalListener>> listeners_;  // by id, in the order connected
    uint64_t nextId_ = 1;
    int depth_ = 0;
    bool unwinding_ = false;
    bool hasGone_ = false;  // some listeners are disconnected or lost their owner
    bool closed_ = false;
};

}  // namespace detail

// Names one listener of a signal. Copies name the same listener; disconnecting one that is
// already gone, or whose signal is gone, does nothing.
class Connection {
public:
    Connection() = default;
    void disconnect() {
        if (auto s = state_.lock()) s->disconnect(id_);
        state_.reset();
    }
    bool connected() const {
        auto s = state_.lock();
        return s && s->connected(id_);
    }

private:
    template <class...>
    friend class Signal;
    Connection(std::weak_ptr<detail::SignalState> state, uint64_t id) : state_(std::move(state)), id_(id) {}

    std::weak_ptr<detail::SignalState> state_;
    uint64_t id_ = 0;
};

// A connection that disconnects itself when it goes (or when another one is moved in).
class ScopedConnection {
public:
    ScopedConnection() = default;
    ScopedConnection(Connection c) : connection_(std::move(c)) {}  // NOLINT: made from a connect() on purpose
    ~ScopedConnection() { connection_.disconnect(); }
    ScopedConnection(ScopedConnection&& o) noexcept : connection_(std::exchange(o.connection_, {})) {}
    ScopedConnection& operator=(ScopedConnection&& o) noexcept {
        if (this != &o) {
            connection_.disconnect();
            connection_ = std::exchange(o.connection_, {});
        }
        return *this;
    }
    ScopedConnection(const ScopedConnection&) = delete;
    ScopedConnection& operator=(const ScopedConnection&) = delete;

    void disconnect() { connection_.disconnect(); }
    bool connected() const { return connection_.connected(); }

private:
    Connection connection_;
};

template <class... Args>
class Signal {
public:
    using Handler = std::function<void(Args...)>;

    // `hook` names the signal in error lines: `Error in T on "X" (<hook>): ...`.
    explicit Signal(const char* hook = "event handler") : hook_(hook) {}
    ~Signal() {
        if (state_) state_->close();
    }
    // A signal's listeners are its own: it is moved, never copied.
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;
    Signal(Signal&& o) noexcept : hook_(o.hook_), state_(std::move(o.state_)) {}
    Signal& operator=(Signal&& o) noexcept {
        if (this != &o) {
            if (state_) state_->close();
            hook_ = o.hook_;
            state_ = std::move(o.state_);
        }
        return *this;
    }

    // A listener with no owner: it is called for as long as it stays connected.
    Connection connect(Handler fn) { return add({}, false, std::move(fn)); }
    // A listener that belongs to a component: never called once the component is removed.
    Connection connect(ComponentId owner, Handler fn) { return add(owner, true, std::move(fn)); }
    template <class T>
    Connection connect(T* owner, void (T::*method)(Args...)) {
        ComponentId id = detail::idOf(*owner);
        return connect(id, [id, method](Args... args) {
            if (auto* c = static_cast<T*>(detail::resolveComponent(id))) (c->*method)(args...);
        });
    }

    void disconnectAll() {
        if (state_) state_->disconnectAll();
    }
    // Listeners still connected whose owners are still there.
    size_t listenerCount() const { return state_ ? state_->liveCount() : 0; }

    void raise(Args... args) {
        if (!state_ || state_->size() == 0) return;
        raiseAfter([](detail::SignalState&) {}, args...);
    }

    // Runs `first(state)` and then the listeners, as one raise of this signal: both under
    // the same depth bound. `first` checks `state.closed()` after each call it makes.
    template <class First>
    void raiseAfter(First&& first, Args... args) {
        if (!state_) state_ = std::make_shared<detail::SignalState>(hook_);
        std::shared_ptr<detail::SignalState> state = state_;  // the signal may go in a listener
        detail::SignalState::Raise raising(*state);
        if (raising.skipped()) return;
        const size_t count = state->size();  // listeners connected from here on wait
        first(*state);
        for (size_t i = 0; i < count && !state->closed(); ++i) {
            auto* listener = static_cast<Listener*>(state->at(i));
            if (!listener->live) continue;
            auto run = [&] { listener->fn(args...); };
            state->call(
                *listener, [](void* r) { (*static_cast<decltype(run)*>(r))(); }, &run);
        }
    }

private:
    struct Listener : detail::SignalListener {
        Handler fn;
    };

    Connection add(ComponentId owner, bool owned, Handler fn) {
        if (!state_) state_ = std::make_shared<detail::SignalState>(hook_);
        auto listener = std::make_unique<Listener>();
        listener->owner = owner;
        listener->owned = owned;
        listener->fn = std::move(fn);
        uint64_t id = state_->add(std::move(listener));
        return Connection(state_, id);
    }

    const char* hook_;
    std::shared_ptr<detail::SignalState> state_;  // made at the first connect
};

}  // namespace truant
