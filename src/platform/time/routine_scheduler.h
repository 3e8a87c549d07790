#pragma once
#include <functional>
#include <vector>

#include "platform/core/handle.h"
#include "platform/time/routine.h"

namespace truant {

class RoutineScheduler {
public:
    // Called with the owner and the error of a routine step that threw.
    using ErrorReporter = std::function<void(ComponentId, std::exception_ptr)>;

    explicit RoutineScheduler(ErrorReporter report) : report_(std::move(report)) {}
    ~RoutineScheduler();

    // Runs the first step at once. The game time and frame are those the waits count from.
    RoutineId start(ComponentId owner, Routine routine, double now, uint64_t frame);
    void stop(RoutineId id);
    void stopAll(ComponentId owner);
    bool running(RoutineId id) const;
    size_t count() const { return table_.liveCount(); }

    void resumeDue(double now, uint64_t frame);  // time and frame waits that are over
    void resumeEndOfFrame(double now, uint64_t frame);
    void clear();

private:
    struct Entry {
        Routine::Handle handle;
        ComponentId owner;
        WaitKind wait = WaitKind::None;
        double until = 0.0;
        uint64_t frame = 0;
        RoutineId child;
        RoutineId parent;
        bool running = false;
        bool killed = false;
    };

    RoutineId add(ComponentId owner, Routine::Handle h, RoutineId parent);
    void step(RoutineId id, double now, uint64_t frame);
    void finish(RoutineId id, double now, uint64_t frame);
    void destroy(RoutineId id);
    bool due(const Entry& e, double now, uint64_t frame) const;

    SlotTable<Entry, RoutineTag> table_;
    std::vector<RoutineId> order_;
    ErrorReporter report_;
};

}  // namespace truant
