// Keys and pointer, fed between frames and read during the next one.
#include "support/harness.h"

namespace truant {
namespace {

using InputTest = testing::EngineTest;

// The order is down, up, held, as in the braces of the tests below. The defaulted comparison lets
// one check cover all three flags, so a flag set wrongly alongside the right one also fails.
struct KeyState {
    bool down, up, held;
    friend bool operator==(const KeyState&, const KeyState&) = default;
};

KeyState state(const Input& in, Key k) { return {in.keyDown(k), in.keyUp(k), in.key(k)}; }

TEST_F(InputTest, KeysGoDownStayHeldAndComeUp) {
    const Input& in = engine.input();
    press(Key::Alpha0);
    EXPECT_EQ(state(in, Key::Alpha0), (KeyState{false, false, false}));  // readable from the next frame
    step();
    EXPECT_EQ(state(in, Key::Alpha0), (KeyState{true, false, true}));
    // No new event arrives before this step, so the down flag drops after its single frame while
    // held stays.
    step();
    EXPECT_EQ(state(in, Key::Alpha0), (KeyState{false, false, true}));
    release(Key::Alpha0);
    step();
    EXPECT_EQ(state(in, Key::Alpha0), (KeyState{false, true, false}));
    step();
    EXPECT_EQ(state(in, Key::Alpha0), (KeyState{false, false, false}));

    press(Key::Escape);  // pressed and released between two frames: both in one frame
    release(Key::Escape);
    step();
    // Both edges are reported, yet held is false because it follows the last event, the release.
    EXPECT_EQ(state(in, Key::Escape), (KeyState{true, true, false}));
    EXPECT_EQ(state(in, Key::Alpha1), (KeyState{false, false, false}));
}

TEST_F(InputTest, PointerPressesAndPosition) {
    Input& in = engine.input();
    in.setPointer({10, 20});
    // Like keys, the button shows its pressed edge for one frame and its held state until a
    // release is taken in by a step.
    in.setPointerButton(true);
    step();
    EXPECT_EQ(in.pointer(), glm::vec2(10, 20));
    EXPECT_TRUE(in.pointerPressed());
    EXPECT_TRUE(in.pointerHeld());
    step();
    EXPECT_FALSE(in.pointerPressed());
    EXPECT_TRUE(in.pointerHeld());
    in.setPointerButton(false);
    step();
    EXPECT_TRUE(in.pointerReleased());
    EXPECT_FALSE(in.pointerHeld());
}

TEST_F(InputTest, KeyNames) {
    struct Case {
        const char* name;
        std::optional<Key> key;
    };
    // Letter case is ignored, and "back" is a second name for Escape. Digits are single
    // characters, so "10" names no key.
    const Case cases[] = {{"0", Key::Alpha0},      {"9", Key::Alpha9},      {"a", Key::A},
                          {"Z", Key::Z},           {"escape", Key::Escape}, {"back", Key::Escape},
                          {"Return", Key::Return}, {"space", Key::Space},   {"left", Key::Left},
                          {"f1", std::nullopt},    {"", std::nullopt},      {"10", std::nullopt}};
    for (const Case& c : cases) {
        EXPECT_EQ(keyFromName(c.name), c.key) << c.name;
        if (c.key) {
            // The round trip starts from the key, not from the name, since two names can share a
            // key and keyName() returns just one.
            EXPECT_EQ(keyFromName(keyName(*c.key)), c.key);
        }
    }
}

}  // namespace
}  // namespace truant
