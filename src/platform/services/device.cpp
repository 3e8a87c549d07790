#include "platform/services/device.h"

#include "platform/core/log.h"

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
    auto startsWith = [&](std::string_view p) { return address.rfind(p, 0) == 0; };
    bool bad = !(startsWith("http://") || startsWith("https://")) ||
               address.find_first_of(" \t\r\n\"'<>\\`") != std::string::npos;
    if (bad) {
        Log::error("refused to open \"" + address + "\": only http and https addresses are opened");
        return false;
    }
    trace_("url " + address);
    app_->openUrl(address);
    return true;
}

void Device::quit() {
    quitRequested_ = true;
    trace_("quit");
    app_->quit();
}

}  // namespace truant
