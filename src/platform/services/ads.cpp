/*
 * Requests are written to the engine's trace, and showing a rewarded or interstitial placement
 * also calls `present` when one is set.
 */
#include "platform/services/ads.h"

#include "platform/engine/engine.h"

namespace truant {

void Ads::loadRewarded(int placement) { Engine::current().trace("ad load-rewarded " + std::to_string(placement)); }

bool Ads::isRewardedReady(int placement) {
    // Reflects only what setReady stored; loadRewarded does not change it.
    bool ready = ready_.count(placement) > 0;
    Engine::current().trace("ad ask-rewarded " + std::to_string(placement) + (ready ? " yes" : " no"));
    return ready;
}

// Neither checks readiness nor raises the watched event; here that comes only from
// rewardedWatched.
void Ads::showRewarded(int placement) {
    Engine::current().trace("ad show-rewarded " + std::to_string(placement));
    if (present) present("rewarded", placement);
}

void Ads::showInterstitial(int placement) {
    Engine::current().trace("ad show-interstitial " + std::to_string(placement));
    if (present) present("interstitial", placement);
}

void Ads::showNative() { Engine::current().trace("ad show-native"); }

void Ads::setReady(int placement, bool ready) {
    if (ready)
        ready_.insert(placement);
    else
        ready_.erase(placement);
}

void Ads::rewardedWatched() { onRewardedWatched.raise(); }

}  // namespace truant
