/*
 * Turns the key and pointer events fed between frames into one steady picture per frame, and
 * converts keys to and from text. beginFrame moves the queued state into the state the readers
 * query, so answers hold until its next call. The name functions rely on the order of Key: digits,
 * then letters, each run unbroken.
 */
#include "platform/input/input.h"

#include <cctype>

namespace truant {

void Input::beginFrame() {
    // A moved-from set has unspecified contents, hence the explicit clears below.
    down_ = std::move(queuedDown_);
    up_ = std::move(queuedUp_);
    queuedDown_.clear();
    queuedUp_.clear();
    for (Key k : down_) held_.insert(k);
    for (Key k : up_)
        if (!down_.count(k)) held_.erase(k);
    // A key pressed and released between two frames is down and up in the same
    // frame and not held afterwards.
    for (Key k : up_)
        if (down_.count(k)) held_.erase(k);
    pointer_ = queuedPointer_;
    // Saved before button_ changes, since pointerPressed and pointerReleased compare the two.
    wasButton_ = button_;
    button_ = queuedButton_;
}

std::optional<Key> keyFromName(std::string_view name) {
    std::string n;
    // The unsigned cast matters: tolower is undefined for a negative char.
    for (char c : name) n += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (n.size() == 1 && n[0] >= '0' && n[0] <= '9')
        return static_cast<Key>(static_cast<int>(Key::Alpha0) + (n[0] - '0'));
    if (n.size() == 1 && n[0] >= 'a' && n[0] <= 'z') return static_cast<Key>(static_cast<int>(Key::A) + (n[0] - 'a'));
    if (n == "escape" || n == "esc" || n == "back") return Key::Escape;
    if (n == "return" || n == "enter") return Key::Return;
    if (n == "space") return Key::Space;
    if (n == "up") return Key::Up;
    if (n == "down") return Key::Down;
    if (n == "left") return Key::Left;
    if (n == "right") return Key::Right;
    return std::nullopt;
}

std::string keyName(Key key) {
    int k = static_cast<int>(key);
    if (k <= static_cast<int>(Key::Alpha9)) return std::string(1, static_cast<char>('0' + k));
    // Only an upper bound, so digits must be handled first. Key::C is 12 and Key::A is 10: 'a' + 2
    // gives "c".
    if (k <= static_cast<int>(Key::Z)) return std::string(1, static_cast<char>('a' + (k - static_cast<int>(Key::A))));
    switch (key) {
        case Key::Escape:
            return "escape";
        case Key::Return:
            return "return";
        case Key::Space:
            return "space";
        case Key::Up:
            return "up";
        case Key::Down:
            return "down";
        case Key::Left:
            return "left";
        case Key::Right:
            return "right";
        default:
            return "?";
    }
}

}  // namespace truant
