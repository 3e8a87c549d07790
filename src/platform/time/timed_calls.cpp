/*
 * Keeps delayed and repeating calls of component operations and hands the due ones to a callback.
 * Entries stay in ascending seq order, since scheduling appends and erasing preserves order, and
 * bySeq relies on that for its binary search. runDue works from a snapshot of due times and
 * numbers, so the callback may schedule or cancel while it runs.
 */
#include "platform/time/timed_calls.h"

#include <algorithm>

#include "platform/core/registry.h"

namespace truant {

namespace {
// Absorbs rounding in summed times: a call due at 0.1 + 0.2 still runs when now is 0.3.
constexpr double kTimeEpsilon = 1e-9;
}

void TimedCalls::schedule(ComponentId owner, const OpInfo* op, double due, double period) {
    calls_.push_back(Call{nextSeq_++, owner, op, due, period});
}

void TimedCalls::cancel(ComponentId owner) {
    for (auto& c : calls_)
        if (c.owner == owner) c.cancelled = true;
    std::erase_if(calls_, [](const Call& c) { return c.cancelled; });
}

void TimedCalls::cancel(ComponentId owner, std::string_view name) {
    for (auto& c : calls_)
        if (c.owner == owner && c.op->name == name) c.cancelled = true;
    std::erase_if(calls_, [](const Call& c) { return c.cancelled; });
}

bool TimedCalls::pending(ComponentId owner, std::string_view name) const {
    return std::any_of(calls_.begin(), calls_.end(),
                       [&](const Call& c) { return !c.cancelled && c.owner == owner && c.op->name == name; });
}

TimedCalls::Call* TimedCalls::bySeq(uint64_t seq) {
    auto it = std::lower_bound(calls_.begin(), calls_.end(), seq, [](const Call& c, uint64_t s) { return c.seq < s; });
    return (it != calls_.end() && it->seq == seq) ? &*it : nullptr;
}

void TimedCalls::runDue(double now, const std::function<void(ComponentId, const OpInfo&)>& call) {
    std::vector<std::pair<double, uint64_t>> due;
    for (auto& c : calls_)
        if (!c.cancelled && c.due <= now + kTimeEpsilon) due.emplace_back(c.due, c.seq);
    std::sort(due.begin(), due.end());
    for (auto& [when, seq] : due) {
        Call* c = bySeq(seq);
        if (!c || c->cancelled) continue;  // cancelled by an earlier call this frame
        ComponentId owner = c->owner;
        const OpInfo* op = c->op;
        // Advanced from the old due time, not from now: due 1.0 with period 0.5, run at 2.2, moves
        // to 1.5, so a late call catches up one run per frame.
        if (c->period >= 0.0)
            c->due += c->period;
        else
            c->cancelled = true;
        call(owner, *op);  // may schedule or cancel calls: c is not used after this
    }
    std::erase_if(calls_, [](const Call& c) { return c.cancelled; });
}

}  // namespace truant
