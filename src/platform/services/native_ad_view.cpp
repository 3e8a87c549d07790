#include "platform/services/native_ad_view.h"

#include "platform/core/engine.h"
#include "platform/core/registration.h"

namespace truant {

void NativeAdView::onEnable() { Engine::current().ads().showNative(); }

REGISTER_COMPONENT(NativeAdView) {}

}  // namespace truant
