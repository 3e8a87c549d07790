// What the game asks of the device.
#include "support/harness.h"

namespace truant {
namespace {

using AppServicesTest = testing::EngineTest;

// Each case checks three things that must agree: the result of openUrl, the address that reached
// the headless app, and the log.
TEST_F(AppServicesTest, OpensOnlyWellFormedHttpAndHttpsAddresses) {
    struct Case {
        const char* address;
        bool opened;
    };
    const Case cases[] = {
        {"https://store.example/app?id=truant", true},
        {"http://example.org/", true},
        {"ftp://example.org/file", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"market://details?id=x", false},
        {"https//missing-colon", false},
        {"http://example.org/\"; rm -rf ~", false},
        {"https://", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        // Both are cleared for each case, or an address opened earlier would look like one that a
        // refused case had let through.
        engine.device().headlessApp().lastUrl.clear();
        log.clear();
        EXPECT_EQ(engine.device().openUrl(c.address), c.opened);
        EXPECT_EQ(engine.device().headlessApp().lastUrl, c.opened ? c.address : "");
        // The whole message is matched with the address in it, and counted: one line for a
        // refusal, none for an address that opens.
        int refusals = log.count(std::string("refused to open \"") + c.address +
                                 "\": only well-formed http and https addresses with a host are opened");
        EXPECT_EQ(refusals, c.opened ? 0 : 1) << log.dump();
    }
    // The refused address is shown escaped.
    log.clear();
    EXPECT_FALSE(engine.device().openUrl("https://example.org/\x1b[2J\xE2\x80\xAE"));
    EXPECT_EQ(log.count("refused to open \"https://example.org/\\u001b[2J\\u202e\": only well-formed http and https "
                        "addresses with a host are opened"),
              1)
        << log.dump();
}

TEST_F(AppServicesTest, DeviceRequestsReachTheAppAndTheTrace) {
    std::vector<std::string> trace;
    // Connected before the first request, since the list compared at the end begins with it.
    engine.onTrace().connect([&](uint64_t, double, const std::string& e) { trace.push_back(e); });
    engine.device().setOrientation(ScreenOrientation::Portrait);
    engine.device().setCursorVisible(false);
    engine.device().setCursorLock(CursorLockMode::Locked);
    engine.device().quit();
    HeadlessApp& app = engine.device().headlessApp();
    EXPECT_EQ(app.orientation, ScreenOrientation::Portrait);
    EXPECT_FALSE(app.cursorVisible);
    EXPECT_EQ(app.cursorLock, CursorLockMode::Locked);
    EXPECT_TRUE(app.quitRequested);
    // Comparing whole lists checks the order too, and that no request is traced twice.
    EXPECT_EQ(trace, (std::vector<std::string>{"orientation portrait", "cursor hidden", "cursor locked", "quit"}));
}

}  // namespace
}  // namespace truant
