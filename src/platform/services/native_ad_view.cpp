/*
 * Forwards being enabled to the current engine's ad service; the component keeps no state.
 */
#include "platform/services/native_ad_view.h"

#include "platform/core/registration.h"
#include "platform/engine/engine.h"

namespace truant {

void NativeAdView::onEnable() { Engine::current().ads().showNative(); }

REGISTER_COMPONENT(NativeAdView) {}

}  // namespace truant
