#include "platform/services/native_ad_view.h"

#include "platform/core/registration.h"
#include "platform/services/ads.h"

namespace truant {

void NativeAdView::onEnable() { Ads::instance().showNative(); }

REGISTER_COMPONENT(NativeAdView) {}

}  // namespace truant
