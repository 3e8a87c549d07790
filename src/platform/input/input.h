#pragma once
// Keyboard and pointer input, fed per frame by the front end or a test. What is fed
// between frames becomes readable at the start of the next frame.
#include <glm/vec2.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace truant {

enum class Key {
    Alpha0,
    Alpha1,
    Alpha2,
    Alpha3,
    Alpha4,
    Alpha5,
    Alpha6,
    Alpha7,
    Alpha8,
    Alpha9,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Escape,  // the device's back key
    Return,
    Space,
    Up,
    Down,
    Left,
    Right,
};

std::optional<Key> keyFromName(std::string_view name);  // "0".."9", "a".."z", "escape", "back", ...
std::string keyName(Key key);

class Input {
public:
    // --- feeding, between frames ---
    void pressKey(Key k) { queuedDown_.insert(k); }
    void releaseKey(Key k) { queuedUp_.insert(k); }
    void setPointer(glm::vec2 p) { queuedPointer_ = p; }
    void setPointerButton(bool down) { queuedButton_ = down; }

    // --- reading, during a frame ---
    bool keyDown(Key k) const { return down_.count(k) > 0; }  // went down this frame
    bool keyUp(Key k) const { return up_.count(k) > 0; }      // released this frame
    bool key(Key k) const { return held_.count(k) > 0; }      // held
    glm::vec2 pointer() const { return pointer_; }
    bool pointerHeld() const { return button_; }
    bool pointerPressed() const { return button_ && !wasButton_; }
    bool pointerReleased() const { return !button_ && wasButton_; }

    // Touches also act as pointer presses while this is on.
    bool touchToPointer() const { return touchToPointer_; }
    void setTouchToPointer(bool on) { touchToPointer_ = on; }

    void beginFrame();  // the frame's input becomes readable

private:
    std::set<Key> queuedDown_, queuedUp_, down_, up_, held_;
    glm::vec2 queuedPointer_{0.0f}, pointer_{0.0f};
    bool queuedButton_ = false, button_ = false, wasButton_ = false;
    bool touchToPointer_ = false;
};

}  // namespace truant
