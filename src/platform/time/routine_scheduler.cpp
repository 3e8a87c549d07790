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
    Entry* e = table_.get(id);
    if (!e || e->killed) return;
    auto& promise = e->handle.promise();
    promise.wait = WaitKind::None;
    e->running = true;
    e->handle.resume();
    e = table_.get(id);  // the table may have grown during the step
    e->running = false;
    if (e->killed) {
        destroy(id);
        return;
    }
    if (e->handle.done()) {
        finish(id, now, frame);
        return;
    }
    e->wait = promise.wait;
    e->until = now + promise.seconds;
    e->frame = frame;
    if (e->wait == WaitKind::Routine) {
        Routine::Handle childHandle = std::exchange(promise.child, {});
        ComponentId owner = e->owner;
        RoutineId child = add(owner, childHandle, id);
        table_.get(id)->child = child;
        step(child, now, frame);  // may finish at once and resume this one
    }
}

void RoutineScheduler::finish(RoutineId id, double now, uint64_t frame) {
    Entry* e = table_.get(id);
    std::exception_ptr error = e->handle.promise().error;
    ComponentId owner = e->owner;
    RoutineId parent = e->parent;
    destroy(id);
    if (error) report_(owner, error);
    if (Entry* p = table_.get(parent); p && !p->killed && p->child == id && !p->running) {
        p->child = {};
        step(parent, now, frame);
    }
}

void RoutineScheduler::destroy(RoutineId id) {
    Entry* e = table_.get(id);
    if (!e) return;
    if (e->running) {  // the step that is running finishes first
        e->killed = true;
        return;
    }
    Routine::Handle h = e->handle;
    RoutineId child = e->child;
    table_.erase(id);
    if (h) h.destroy();
    if (child) destroy(child);
}

void RoutineScheduler::stop(RoutineId id) { destroy(id); }

void RoutineScheduler::stopAll(ComponentId owner) {
    for (RoutineId id : std::vector<RoutineId>(order_)) {
        Entry* e = table_.get(id);
        if (e && e->owner == owner) destroy(id);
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
