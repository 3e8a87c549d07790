#pragma once
// A native advert panel: it asks the advertising service for its advert whenever its
// object becomes active.
#include "platform/core/component.h"

namespace truant {

class NativeAdView : public Component {
public:
    void onEnable() override;
};

}  // namespace truant
