/*
 * Passes each device request to the current AppServices and records it as a trace line. An address
 * that fails the check gets an error line instead, and neither the trace nor the front end sees
 * it. Quitting also saves the settings, between the trace line and the call to the front end.
 */
#include "platform/services/device.h"

#include "platform/core/log.h"
#include "platform/core/printable.h"
#include "platform/services/url.h"

namespace truant {

void Device::setOrientation(ScreenOrientation o) {
    app_->setOrientation(o);
    trace_(std::string("orientation ") + orientationName(o));
}

void Device::setCursorVisible(bool visible) {
    app_->setCursorVisible(visible);
    trace_(visible ? "cursor visible" : "cursor hidden");
}

void Device::setCursorLock(CursorLockMode mode) {
    app_->setCursorLock(mode);
    trace_(mode == CursorLockMode::Locked     ? "cursor locked"
           : mode == CursorLockMode::Confined ? "cursor confined"
                                              : "cursor none");
}

bool Device::openUrl(const std::string& address) {
    if (!isOpenableAddress(address)) {
        Log::error("refused to open \"" + printable(address) +
                   "\": only well-formed http and https addresses with a host are opened");
        return false;
    }
    trace_("url " + address);
    app_->openUrl(address);
    return true;
}

void Device::quit() {
    // Set before the front end is called, so quitRequested() is already true during its quit().
    quitRequested_ = true;
    trace_("quit");
    // The device may end the game without another frame: the store goes to disk first.
    settings_.save();
    app_->quit();
}

}  // namespace truant
