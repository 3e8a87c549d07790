#pragma once
// Routines are C++20 coroutines owned by a component. Starting one runs its first step
// at once, up to its first wait. The engine resumes it in the frame its wait is over;
// it never resumes one whose component's object was removed or deactivated: neither the
// component that started it nor the one whose operation it is.
#include <coroutine>
#include <exception>
#include <type_traits>
#include <utility>

#include "platform/core/handle.h"
#include "platform/core/ref.h"

namespace truant {

enum class WaitKind : uint8_t { None, Seconds, NextFrame, EndOfFrame, Routine };

class Routine {
public:
    struct promise_type {
        WaitKind wait = WaitKind::None;
        double seconds = 0.0;
        std::coroutine_handle<promise_type> child;  // the routine this one waits for
        std::exception_ptr error;
        ComponentId body;  // the component whose operation this is (its `this`), if any

        promise_type() = default;
        // A member coroutine's first parameter is its object (g++ 12 may deduce Self as a
        // reference, hence the remove_cvref).
        template <class Self, class... Args>
        requires std::is_base_of_v<Component, std::remove_cvref_t<Self>>
        explicit promise_type(Self& self, Args&...) : body(detail::idOf(self)) {}

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }

    Handle release() { return std::exchange(handle_, {}); }
    ComponentId body() const { return handle_ ? handle_.promise().body : ComponentId{}; }
    explicit operator bool() const { return static_cast<bool>(handle_); }

    // co_await another routine: it starts now and this one goes on once it has ended.
    struct ChildAwaiter {
        Handle child;
        bool await_ready() const noexcept { return !child; }
        void await_suspend(Handle self) noexcept {
            self.promise().wait = WaitKind::Routine;
            self.promise().child = std::exchange(child, {});
        }
        void await_resume() const noexcept {}
        ~ChildAwaiter() {
            if (child) child.destroy();
        }
    };
    ChildAwaiter operator co_await() && { return ChildAwaiter{release()}; }

private:
    Handle handle_;
};

using RoutineHandle = RoutineId;

namespace detail {
struct SimpleWait {
    WaitKind kind;
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait = kind;
        h.promise().seconds = seconds;
    }
    void await_resume() const noexcept {}
};
}  // namespace detail

// Resumes in the first frame in which at least `seconds` of game time have passed since
// the wait began; 0 resumes in the next frame.
inline detail::SimpleWait waitSeconds(double seconds) { return {WaitKind::Seconds, seconds}; }
inline detail::SimpleWait waitNextFrame() { return {WaitKind::NextFrame, 0.0}; }
inline detail::SimpleWait waitEndOfFrame() { return {WaitKind::EndOfFrame, 0.0}; }

}  // namespace truant
