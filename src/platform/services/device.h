#pragma once
// The device calls the game makes: orientation, the pointer, opening an address,
// quitting. Each goes to the front end's AppServices (the headless one keeps what was
// asked) and to the trace.
#include <functional>
#include <string>

#include "platform/services/app_services.h"
#include "platform/services/settings.h"

namespace truant {

class Device {
public:
    using TraceLine = std::function<void(const std::string& event)>;
    // Quitting writes `settings` first.
    Device(TraceLine trace, Settings& settings) : trace_(std::move(trace)), settings_(settings) {}
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // The front end's services; null goes back to the headless ones.
    void setApp(AppServices* app) { app_ = app ? app : &headlessApp_; }
    AppServices& app() { return *app_; }
    HeadlessApp& headlessApp() { return headlessApp_; }

    void setOrientation(ScreenOrientation o);
    void setCursorVisible(bool visible);
    void setCursorLock(CursorLockMode mode);
    // Opens a well-formed http or https address (isOpenableAddress); anything else is refused
    // with an error line.
    bool openUrl(const std::string& address);
    void quit();
    bool quitRequested() const { return quitRequested_; }

private:
    TraceLine trace_;
    Settings& settings_;
    HeadlessApp headlessApp_;
    AppServices* app_ = &headlessApp_;
    bool quitRequested_ = false;
};

}  // namespace truant
