#pragma once
// The advertising mediation service, as the game sees it: rewarded videos and
// interstitials by integer placement, and the event that a rewarded video was watched
// to the end. This is the offline stand-in: which placements have a video ready is
// configurable, and every request is traced ("ad show-interstitial 3").
#include <functional>
#include <set>

#include "platform/core/signal.h"

namespace truant {

class Ads {
public:
    void loadRewarded(int placement);
    bool isRewardedReady(int placement);
    void showRewarded(int placement);
    void showInterstitial(int placement);
    // A native advert panel came up ("ad show-native").
    void showNative();

    // "A rewarded video was watched to the end". A listener that belongs to a component
    // is dropped once that component is removed, so it never reaches it.
    Signal<> onRewardedWatched{"rewarded video watched"};

    // --- the stand-in's controls (playtests: `ads ready P yes|no`, `ad watched`) ---
    void setReady(int placement, bool ready);
    void rewardedWatched();  // fires the event
    // Shows a plain full-screen house advert in a window; unset when headless.
    std::function<void(const char* kind, int placement)> present;

private:
    std::set<int> ready_;
};

}  // namespace truant
