#pragma once
// The advertising mediation service, as the game sees it: rewarded videos and
// interstitials by integer placement, and the event that a rewarded video was watched
// to the end. This is the offline stand-in: which placements have a video ready is
// configurable, and every request is traced ("ad show-interstitial 3").
#include <functional>
#include <set>
#include <vector>

#include "platform/core/handle.h"

namespace truant {

class Ads {
public:
    void loadRewarded(int placement);
    bool isRewardedReady(int placement);
    void showRewarded(int placement);
    void showInterstitial(int placement);
    // A native advert panel came up ("ad show-native").
    void showNative();

    // Handlers of "a rewarded video was watched to the end". A handler that belongs to a
    // component is dropped once that component is removed, so it never reaches it.
    void onRewardedWatched(ComponentId owner, std::function<void()> handler);
    size_t watchedHandlerCount() const { return watched_.size(); }

    // --- the stand-in's controls (playtests: `ads ready P yes|no`, `ad watched`) ---
    void setReady(int placement, bool ready);
    void rewardedWatched();  // fires the event
    // Shows a plain full-screen house advert in a window; unset when headless.
    std::function<void(const char* kind, int placement)> present;

private:
    struct Handler {
        ComponentId owner;
        std::function<void()> fn;
    };
    std::set<int> ready_;
    std::vector<Handler> watched_;
};

}  // namespace truant
