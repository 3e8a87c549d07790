#pragma once
// What the game asks of the device: orientation, pointer, opening an address, quitting.
// The front end implements it; the headless run records what was asked.
#include <string>

namespace truant {

enum class ScreenOrientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight, AutoRotation };
enum class CursorLockMode { None, Locked, Confined };

const char* orientationName(ScreenOrientation o);  // "landscape-left", "portrait", ...

class AppServices {
public:
    virtual ~AppServices() = default;
    virtual void setOrientation(ScreenOrientation) {}
    virtual void setCursorVisible(bool) {}
    virtual void setCursorLock(CursorLockMode) {}
    virtual void openUrl(const std::string&) {}
    virtual void quit() {}
};

// The headless device: keeps what was asked so tests and playtests can read it.
class HeadlessApp : public AppServices {
public:
    void setOrientation(ScreenOrientation o) override { orientation = o; }
    void setCursorVisible(bool v) override { cursorVisible = v; }
    void setCursorLock(CursorLockMode m) override { cursorLock = m; }
    void openUrl(const std::string& url) override { lastUrl = url; }
    void quit() override { quitRequested = true; }

    ScreenOrientation orientation = ScreenOrientation::LandscapeLeft;
    bool cursorVisible = true;
    CursorLockMode cursorLock = CursorLockMode::None;
    std::string lastUrl;
    bool quitRequested = false;
};

}  // namespace truant
