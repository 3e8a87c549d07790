#pragma once
#include <functional>
#include <vector>

#include "platform/core/handle.h"
#include "platform/time/routine.h"

namespace truant {

class RoutineScheduler {
public:
    // Called with the component and the error of a routine step that threw.
    using ErrorReporter = std::function<void(ComponentId, std::exception_ptr)>;
    // Whether a routine of this component may start now (it logs when not).
    using StartCheck = std::function<bool(ComponentId)>;

    // `engine` tags the routine ids.
    RoutineScheduler(ErrorReporter report, StartCheck mayStart, uint32_t engine = 0)
        : table_(engine), report_(std::move(report)), mayStart_(std::move(mayStart)) {}
    ~RoutineScheduler();

    // Runs the first step at once. The game time and frame are those the waits count from.
    // A routine belongs to the component that started it (`owner`) and to the one whose
    // operation it is, and so do the routines it awaits.
    RoutineId start(ComponentId owner, Routine routine, double now, uint64_t frame);
    void stop(RoutineId id);
    // Stops every routine that belongs to `component`. One that awaited a stopped
    // routine and goes on belonging elsewhere resumes at the next pass.
    void stopAll(ComponentId component);
    bool running(RoutineId id) const;
    size_t count() const { return table_.liveCount(); }

    void resumeDue(double now, uint64_t frame);  // time and frame waits that are over
    void resumeEndOfFrame(double now, uint64_t frame);
    void clear();

private:
    struct Entry {
        // What the resume passes read first, then the rest without padding between.
        Routine::Handle handle;
        double until = 0.0;
        uint64_t frame = 0;
        WaitKind wait = WaitKind::None;
        bool running = false;
        bool killed = false;
        ComponentId owner;  // started it (or started the routine awaiting it)
        ComponentId body;   // the component whose operation it is, if any
        RoutineId child;
        RoutineId parent;
    };

    RoutineId add(ComponentId owner, Routine::Handle h, RoutineId parent);
    void step(RoutineId id, double now, uint64_t frame);
    bool resumeOnce(RoutineId& id, double now, uint64_t frame);
    RoutineId finish(RoutineId id);
    void destroy(RoutineId id);
    bool due(const Entry& e, double now, uint64_t frame) const;

    SlotTable<Entry, RoutineTag> table_;
    std::vector<RoutineId> order_;
    ErrorReporter report_;
    StartCheck mayStart_;
};

}  // namespace truant
