#include "platform/services/ads.h"

#include "platform/engine/engine.h"

namespace truant {

Ads& Ads::instance() { return Engine::current().ads(); }

void Ads::loadRewarded(int placement) { Engine::current().trace("ad load-rewarded " + std::to_string(placement)); }

bool Ads::isRewardedReady(int placement) {
    bool ready = ready_.count(placement) > 0;
    Engine::current().trace("ad ask-rewarded " + std::to_string(placement) + (ready ? " yes" : " no"));
    return ready;
}

void Ads::showRewarded(int placement) {
    Engine::current().trace("ad show-rewarded " + std::to_string(placement));
    if (present) present("rewarded", placement);
}

void Ads::showInterstitial(int placement) {
    Engine::current().trace("ad show-interstitial " + std::to_string(placement));
    if (present) present("interstitial", placement);
}

void Ads::showNative() { Engine::current().trace("ad show-native"); }

void Ads::onRewardedWatched(ComponentId owner, std::function<void()> handler) {
    watched_.push_back({owner, std::move(handler)});
}

void Ads::setReady(int placement, bool ready) {
    if (ready)
        ready_.insert(placement);
    else
        ready_.erase(placement);
}

void Ads::rewardedWatched() {
    Engine& e = Engine::current();
    std::erase_if(watched_, [&](const Handler& h) { return !e.component(h.owner); });
    auto handlers = watched_;  // handlers may register more
    for (auto& h : handlers)
        if (Component* c = e.component(h.owner)) e.call(*c, "rewarded video watched", h.fn);
}

}  // namespace truant
