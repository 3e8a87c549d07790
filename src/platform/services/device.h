#pragma once
// The device calls the game makes: orientation, the pointer, opening an address,
// quitting. Each goes to the front end's AppServices (the headless one keeps what was
// asked) and to the trace.
#include <functional>
#include <string>

#include "platform/services/app_services.h"

namespace truant {

class Device {
public:
    using Trace = std::function<void(const std::string& event)>;
    explicit Device(Trace trace) : trace_(std::move(trace)) {}
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // The front end's services; null goes back to the headless ones.
    void setApp(AppServices* app) { app_ = app ? app : &headlessApp_; }
    AppServices& app() { return *app_; }
    HeadlessApp& headlessApp() { return headlessApp_; }

    void setOrientation(ScreenOrientation o);
    void setCursorVisible(bool visible);
    void setCursorLock(CursorLockMode mode);
    // Opens an http or https address; anything else is refused with an error line.
    bool openUrl(const std::string& address);
    void quit();
    bool quitRequested() const { return quitRequested_; }

private:
    Trace trace_;
    HeadlessApp headlessApp_;
    AppServices* app_ = &headlessApp_;
    bool quitRequested_ = false;
};

}  // namespace truant
