#pragma once
// Timed calls of a component's operation by name, in game time.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/handle.h"

namespace truant {

struct OpInfo;

class TimedCalls {
public:
    void schedule(ComponentId owner, const OpInfo* op, double due, double period);  // period < 0: once
    void cancel(ComponentId owner);
    void cancel(ComponentId owner, std::string_view name);
    bool pending(ComponentId owner, std::string_view name) const;
    size_t count() const { return calls_.size(); }

    // Runs the calls due by `now`, in the order they fall due (ties: scheduling order).
    // Calls scheduled while running wait for a later frame; a repeating call runs at
    // most once per frame.
    void runDue(double now, const std::function<void(ComponentId, const OpInfo&)>& call);
    void clear() { calls_.clear(); }

private:
    struct Call {
        uint64_t seq;
        ComponentId owner;
        const OpInfo* op;
        double due;
        double period;
        bool cancelled = false;
    };
    Call* bySeq(uint64_t seq);
    std::vector<Call> calls_;  // kept in seq order
    uint64_t nextSeq_ = 1;
};

}  // namespace truant
