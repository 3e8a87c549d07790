#include "platform/time/routine_scheduler.h"

#include <algorithm>

namespace truant {

namespace {
// Waits end when the elapsed game time reaches the asked time; the margin absorbs the
// rounding of summed frame times (60 frames of 1/60 s are a second).
constexpr double kTimeEpsilon = 1e-9;
}  // namespace

RoutineScheduler::~RoutineScheduler() { clear(); }

void RoutineScheduler::clear() {
    for (RoutineId id : order_) destroy(id);
    order_.clear();
}

RoutineId RoutineScheduler::add(ComponentId owner, Routine::Handle h, RoutineId parent) {
    Entry e;
    e.handle = h;
    e.owner = owner;
    e.body = h.promise().body;
    e.parent = parent;
    RoutineId id = table_.insert(e);
    order_.push_back(id);
    return id;
}

RoutineId RoutineScheduler::start(ComponentId owner, Routine routine, double now, uint64_t frame) {
    Routine::Handle h = routine.release();
    if (!h) return {};
    RoutineId id = add(owner, h, {});
    step(id, now, frame);
    return table_.get(id) ? id : RoutineId{};
}

bool RoutineScheduler::running(RoutineId id) const {
    const Entry* e = table_.get(id);
    return e && !e->killed;
}

void RoutineScheduler::step(RoutineId id, double now, uint64_t frame) {
    // A routine that awaits another, and the caller of one that ends at once, go on in
    // this loop rather than a call deeper: thousands of them keep the stack flat.
    while (resumeOnce(id, now, frame)) {
    }
}

// Resumes `id` up to its next wait, then names in `id` the routine to resume next, if any.
bool RoutineScheduler::resumeOnce(RoutineId& id, double now, uint64_t frame) {
    Entry* e = table_.get(id);
    if (!e || e->killed) return false;
    auto& promise = e->handle.promise();
    promise.wait = WaitKind::None;
    e->running = true;
    e->handle.resume();
    e = table_.get(id);  // the table may have grown during the step
    e->running = false;
    if (e->killed) {
        destroy(id);
        return false;
    }
    if (e->handle.done()) {
        id = finish(id);
        return static_cast<bool>(id);
    }
    e->wait = promise.wait;
    e->until = now + promise.seconds;
    e->frame = frame;
    if (e->wait != WaitKind::Routine) return false;
    Routine::Handle childHandle = std::exchange(promise.child, {});
    ComponentId body = childHandle.promise().body;
    if (body && mayStart_ && !mayStart_(body)) {
        childHandle.destroy();  // not started: the caller goes on at once
        return true;
    }
    RoutineId child = add(e->owner, childHandle, id);
    table_.get(id)->child = child;
    id = child;
    return true;
}

RoutineId RoutineScheduler::finish(RoutineId id) {
    Entry* e = table_.get(id);
    std::exception_ptr error = e->handle.promise().error;
    ComponentId who = e->body ? e->body : e->owner;
    RoutineId parent = e->parent;
    bool parentGoesOn = false;
    if (Entry* p = table_.get(parent); p && !p->killed && p->child == id && !p->running) {
        p->child = {};
        parentGoesOn = true;
    }
    destroy(id);
    if (error) report_(who, error);
    return parentGoesOn && table_.get(parent) ? parent : RoutineId{};
}

void RoutineScheduler::destroy(RoutineId id) {
    // Down the chain of awaited routines, in a loop: chains can be long.
    while (Entry* e = table_.get(id)) {
        if (e->running) {  // the step that is running finishes first
            e->killed = true;
            return;
        }
        Routine::Handle h = e->handle;
        RoutineId child = e->child;
        RoutineId parent = e->parent;
        table_.erase(id);
        if (h) h.destroy();
        // A caller that outlives the routine it awaited goes on at the next pass.
        if (Entry* p = table_.get(parent); p && !p->killed && p->child == id) {
            p->child = {};
            p->wait = WaitKind::NextFrame;
            p->frame = 0;
        }
        id = child;
    }
}

void RoutineScheduler::stop(RoutineId id) { destroy(id); }

void RoutineScheduler::stopAll(ComponentId component) {
    for (RoutineId id : std::vector<RoutineId>(order_)) {
        Entry* e = table_.get(id);
        if (e && (e->owner == component || e->body == component)) destroy(id);
    }
}

bool RoutineScheduler::due(const Entry& e, double now, uint64_t frame) const {
    if (e.killed || e.running || frame <= e.frame) return false;
    switch (e.wait) {
        case WaitKind::Seconds:
            return now + kTimeEpsilon >= e.until;
        case WaitKind::NextFrame:
            return true;
        default:
            return false;
    }
}

void RoutineScheduler::resumeDue(double now, uint64_t frame) {
    std::vector<RoutineId> snapshot = order_;
    for (RoutineId id : snapshot) {
        Entry* e = table_.get(id);
        if (e && due(*e, now, frame)) step(id, now, frame);
    }
    std::erase_if(order_, [&](RoutineId id) { return table_.get(id) == nullptr; });
}

void RoutineScheduler::resumeEndOfFrame(double now, uint64_t frame) {
    std::vector<RoutineId> snapshot = order_;
    for (RoutineId id : snapshot) {
        Entry* e = table_.get(id);
        if (e && !e->killed && !e->running && e->wait == WaitKind::EndOfFrame) step(id, now, frame);
    }
    std::erase_if(order_, [&](RoutineId id) { return table_.get(id) == nullptr; });
}

}  // namespace truant
