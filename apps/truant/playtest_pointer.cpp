/*
 * Reads the pointer commands and plays them with one finger held in an engine module, so that a
 * touch, the drags after it and the release act on the same press. Parsing fills a Command;
 * running it finds the object by its path at that moment, works out a screen point from its rect
 * and moves the finger there. Mistakes come back as strings, empty for success, instead of as
 * exceptions. A drag over time runs the game's frames itself through the callback it is given, and
 * goes on until the unscaled clock has reached its end.
 */
#include "truant/playtest_pointer.h"

#include <charconv>
#include <cmath>
#include <memory>

#include "platform/engine/engine.h"
#include "platform/time/clock.h"
#include "truant/finger.h"
#include "truant/missing_object.h"

namespace truant::playtest {

namespace {

// Slack in seconds for sums of frame times: sixty additions of 1/60 may end a hair below 1, which
// would otherwise cost a drag one frame too many.
constexpr double kTimeEpsilon = 1e-9;
const glm::vec2 kScreen = kReferenceResolution;

std::string inQuotes(const std::string& s) { return "\"" + s + "\""; }

// Read straight into a float, so that a recorded offset comes back to the very same one.
bool parseFloat(const Token& t, float& out) {
    if (t.quoted || t.text.empty()) return false;
    // from_chars reads a minus but no plus, so one leading plus is stepped over.
    const char* begin = t.text.data() + (t.text[0] == '+' ? 1 : 0);
    auto [ptr, ec] = std::from_chars(begin, t.text.data() + t.text.size(), out);
    // The whole word must be used up: 12px stops at the p and is refused. So are inf and nan,
    // which from_chars does read.
    return ec == std::errc() && ptr == t.text.data() + t.text.size() && std::isfinite(out);
}

// The finger of a script's game, with what it went down on.
struct ScriptFinger : EngineModule {
    static constexpr int kStepOrder = 0;
    std::unique_ptr<app::Finger> finger;
    std::string on;  // the object it was put down on, if it was by name
    app::Finger& get(Engine& engine) {
        // Made at the first use and then kept, since a press has to outlive the command that began
        // it.
        if (!finger) finger = std::make_unique<app::Finger>(engine, kScreen);
        return *finger;
    }
};

// Climbs from `o` through its parents, `o` itself included, so a label inside a button counts as
// the button. A null `o` gives false.
bool within(const GameObject* o, const GameObject& ancestor) {
    for (; o; o = o->transform().parent() ? &o->transform().parent()->gameObject() : nullptr)
        if (o == &ancestor) return true;
    return false;
}

// An id that leads to no component gives null, which `within` takes as not inside.
const GameObject* objectOf(Engine& engine, ComponentId c) {
    Component* component = engine.component(c);
    return component ? &component->gameObject() : nullptr;
}

// Where the finger goes to touch the object: the centre of its rect, when a player could
// press it there. Empty `why` when it can.
glm::vec2 touchPoint(Engine& engine, const GameObject& o, const std::string& path, std::string& why) {
    glm::vec2 centre(0.0f);
    float scale = 1.0f;
    // A refusal returns a point too, so the caller has to look at `why` before using the result.
    auto refuse = [&](const std::string& reason) {
        why = "cannot touch " + inQuotes(path) + ": " + reason;
        return centre;
    };
    // The object's own flag is tested before the hierarchy's, so that the message can tell a
    // hidden object from one under a hidden parent.
    if (!o.activeSelf()) return refuse("it is hidden");
    if (!o.activeInHierarchy()) return refuse("it is inactive in hierarchy (a parent is hidden)");
    if (!app::centreOf(o, kScreen, centre, scale)) return refuse("it has no rect on the screen (no RectTransform)");
    Canvas* canvas = Canvas::nearest(o);
    if (!canvas) return refuse("it is on no Canvas");
    if (!canvas->enabled()) return refuse("its canvas on " + inQuotes(canvas->gameObject().path()) + " is disabled");
    // A rect alone does not show that a press would arrive: something else may lie over its
    // centre, and the hit test finds that out.
    app::Hit hit = app::hitTest(engine, kScreen, centre);
    const GameObject* top = objectOf(engine, hit.widget);
    // It is enough that the top widget, or one of the controls the hit reports, is the object or
    // lies below it. An unset control id is passed over before it is looked up.
    bool pressesIt = within(top, o);
    for (ComponentId c : {hit.button, hit.dropdown, hit.joystick, hit.pedal})
        pressesIt = pressesIt || (c && within(objectOf(engine, c), o));
    if (!pressesIt)
        return refuse(top ? inQuotes(top->path()) + " is on top of it at its centre"
                          : "nothing of it is drawn at its centre");
    return centre;
}

std::string touch(Engine& engine, ScriptFinger& state, const Command& c) {
    app::Finger& finger = state.get(engine);
    // The finger can hold one press at a time. After a touch by coordinates `on` is empty, and the
    // message names no object.
    if (finger.isDown())
        return "touch: the finger is already down" + (state.on.empty() ? "" : " on " + inQuotes(state.on)) +
               "; release it first";
    // For a point given as numbers, 0 is still on the screen but the full width or height is not:
    // x = 1919 passes and x = 1920 is refused.
    glm::vec2 at(c.vector.x, c.vector.y);
    if (!c.object.empty()) {
        GameObject* o = engine.findByPath(c.object);
        if (!o) return app::noObjectAt(engine, c.object);
        std::string why;
        at = touchPoint(engine, *o, c.object, why);
        if (!why.empty()) return why;
    } else if (at.x < 0 || at.y < 0 || at.x >= kScreen.x || at.y >= kScreen.y) {
        return "touch: " + formatNumber(at.x) + " " + formatNumber(at.y) + " is off the 1920 x 1080 screen";
    }
    // Set once nothing can refuse the touch any more, so a failed one does not change the name.
    state.on = c.object;
    finger.down(at);
    return "";
}

std::string drag(Engine& engine, ScriptFinger& state, const Command& c, double frameTime,
                 const std::function<void()>& runFrame) {
    app::Finger& finger = state.get(engine);
    // With the finger up, the drag first presses the object's centre; `touch` does not take DX DY
    // for a point, because a drag has an object path. With the finger down, the press it holds
    // goes on, and the object named here gives the origin of the offset.
    if (!finger.isDown())
        if (std::string why = touch(engine, state, c); !why.empty()) return why;
    GameObject* o = engine.findByPath(c.object);
    if (!o) return app::noObjectAt(engine, c.object);
    glm::vec2 centre(0.0f);
    float scale = 1.0f;
    if (!app::centreOf(*o, kScreen, centre, scale))
        return "cannot drag on " + inQuotes(c.object) + ": it has no rect on the screen (no RectTransform)";
    // On the joystick it holds, the finger's offset from the circle's centre is the knob's.
    const GameObject* held = objectOf(engine, finger.pressed().joystick);
    // The drag may name the joystick itself or its direct parent. With another object it becomes a
    // plain move, measured from that object's centre.
    bool onJoystick = held && (held == o || (held->transform().parent() == &o->transform()));
    glm::vec2 target(c.vector.x, c.vector.y);
    // Offsets are divided by the rect's scale here and multiplied by it again in `moveTo`. At
    // scale 2, a finger 40 to the right of the centre starts from 20.
    glm::vec2 from = onJoystick ? finger.joystickOffset() : (finger.position() - centre) / scale;
    auto moveTo = [&](glm::vec2 offset) {
        if (onJoystick)
            finger.moveOnJoystick(offset);
        else
            finger.moveTo(centre + offset * scale);
    };
    // Without a duration the finger jumps to its target, and no frame runs here.
    if (c.seconds <= 0) {
        moveTo(target);
        return "";
    }
    // Evenly over the time, frame by frame; the last frame sees the finger where it goes.
    double start = engine.clock().unscaledTime, end = start + c.seconds;
    // Each pass puts the finger where it should be when the coming frame ends, then runs that
    // frame. With frames of 0.25 s over 1 s it stands at 1/4, 2/4 and 3/4 of the way, and at the
    // target for the fourth frame.
    while (engine.clock().unscaledTime + kTimeEpsilon < end) {
        double now = engine.clock().unscaledTime;
        if (now + frameTime + kTimeEpsilon >= end) {
            // The target itself is used, not an interpolated point, so rounding cannot leave the
            // finger short of it. A duration shorter than one frame comes straight here.
            moveTo(target);
        } else {
            float t = static_cast<float>((now + frameTime - start) / c.seconds);
            moveTo(from + (target - from) * t);
        }
        runFrame();
    }
    return "";
}

}  // namespace

bool isPointerCommand(std::string_view name) { return name == "touch" || name == "drag" || name == "release"; }

std::string parsePointerCommand(const std::string& name, const std::vector<Token>& words, Command& c) {
    auto number = [&](size_t i, const char* what, float& out) -> std::string {
        if (i >= words.size()) return name + ": " + what + " is missing";
        if (!parseFloat(words[i], out)) return name + ": " + what + " must be a number, not " + inQuotes(words[i].text);
        return "";
    };
    if (name == "release") {
        c.op = Op::Release;
        if (!words.empty()) return "release: unexpected " + inQuotes(words[0].text) + " at the end";
        return "";
    }
    if (words.empty() || words[0].text.empty())
        return name + (name == "touch" ? ": the object path (or X Y) is missing" : ": the object path is missing");
    if (name == "touch") {
        c.op = Op::Touch;
        float x = 0, y = 0;
        // Two bare numbers are a point. A single word is a path even when it looks like a number,
        // and quoted words do not count as numbers.
        if (words.size() == 2 && parseFloat(words[0], x) && parseFloat(words[1], y)) {
            c.vector = {x, y, 0.0f};
            return "";
        }
        if (words.size() > 1)
            return "touch: expected an object path or X Y (two numbers), not " + std::to_string(words.size()) +
                   " words";
        c.object = words[0].text;
        return "";
    }
    c.op = Op::Drag;
    c.object = words[0].text;
    float dx = 0, dy = 0;
    if (std::string why = number(1, "DX", dx); !why.empty()) return why;
    if (std::string why = number(2, "DY", dy); !why.empty()) return why;
    c.vector = {dx, dy, 0.0f};
    if (words.size() == 3) return "";
    if (words[3].quoted || words[3].text != "over")
        return "drag: expected over SECONDS, not " + inQuotes(words[3].text);
    // A duration is a double, as `dt` and `run` read theirs: a recorded frame's time is one frame.
    double seconds = 0;
    const Token* t = words.size() > 4 ? &words[4] : nullptr;
    // Without a fifth word there is nothing to read, so the result is set to a failure by hand.
    // The test for the missing word has to come first, as the checks after it use `t`.
    auto [ptr, ec] = t ? std::from_chars(t->text.data(), t->text.data() + t->text.size(), seconds)
                       : std::from_chars_result{nullptr, std::errc::invalid_argument};
    if (!t) return "drag: the seconds are missing";
    if (t->quoted || ec != std::errc() || ptr != t->text.data() + t->text.size() || !std::isfinite(seconds))
        return "drag: the seconds must be a number, not " + inQuotes(t->text);
    if (seconds < 0) return "drag: the seconds must not be negative";
    c.seconds = seconds;
    if (words.size() > 5) return "drag: unexpected " + inQuotes(words[5].text) + " at the end";
    return "";
}

std::string runPointerCommand(Engine& engine, const Command& c, double frameTime,
                              const std::function<void()>& runFrame) {
    ScriptFinger& state = engine.module<ScriptFinger>();
    switch (c.op) {
        case Op::Touch:
            return touch(engine, state, c);
        case Op::Drag:
            return drag(engine, state, c, frameTime, runFrame);
        case Op::Release:
            if (!state.get(engine).isDown()) return "release: the finger is not down";
            state.get(engine).up();
            state.on.clear();
            return "";
        default:
            return "";
    }
}

}  // namespace truant::playtest
