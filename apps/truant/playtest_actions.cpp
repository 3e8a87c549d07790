#include <map>

#include "platform/engine/engine.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/widgets.h"
#include "truant/playtest_calls.h"
#include "truant/playtest_lookups.h"
#include "truant/playtest_pointer.h"
#include "truant/playtest_runner.h"
#include "truant/playtest_settings.h"

// The actions of playtest scripts: set-ups, time, and acting as a player or the platform would.
namespace truant::playtest {

namespace {

constexpr double kTimeEpsilon = 1e-9;

// Objects without a rigid body given a velocity by `velocity`: each moves by it in every
// physics step (before the bodies move), as a body without gravity or collisions would.
struct Drift : EngineModule {
    static constexpr int kStepOrder = 50;
    std::map<ObjectId, glm::vec3> velocities;
    void fixedStep(double seconds) override {
        Engine& engine = Engine::current();
        for (auto it = velocities.begin(); it != velocities.end();) {
            GameObject* o = engine.object(it->first);
            if (!o) {
                it = velocities.erase(it);
                continue;
            }
            Transform& t = o->transform();
            t.setPosition(t.position() + it->second * static_cast<float>(seconds));
            ++it;
        }
    }
};

// Why a player could not reach this widget; empty when it can.
std::string unreachable(const Component& widget) {
    const GameObject& o = widget.gameObject();
    if (!o.activeSelf()) return "it is hidden";
    if (!o.activeInHierarchy()) return "it is inactive in hierarchy (a parent is hidden)";
    if (!widget.enabled()) return "its " + widget.typeName() + " is disabled";
    Canvas* canvas = Canvas::nearest(o);
    if (!canvas) return "it is on no Canvas";
    if (!canvas->enabled()) return "its canvas on " + inQuotes(canvas->gameObject().path()) + " is disabled";
    return "";
}

void click(Engine& engine, const std::string& path) {
    GameObject& o = requireObject(engine, path);
    Button* button = o.getComponent<Button>().get();
    if (!button) fail(inQuotes(path) + " has no Button component");
    if (!button->canClick()) {
        std::string why = unreachable(*button);
        if (why.empty()) why = button->interactable ? "it cannot be clicked" : "it is not interactable";
        fail("cannot click " + inQuotes(path) + ": " + why);
    }
    engine.call(*button, "click", [&] { button->click(); });
}

void select(Engine& engine, const std::string& path, long long option) {
    GameObject& o = requireObject(engine, path);
    Dropdown* dropdown = o.getComponent<Dropdown>().get();
    if (!dropdown) fail(inQuotes(path) + " has no Dropdown component");
    if (std::string why = unreachable(*dropdown); !why.empty()) fail("cannot select in " + inQuotes(path) + ": " + why);
    if (static_cast<size_t>(option) >= dropdown->options.size())
        fail("cannot select option " + std::to_string(option) + " of " + inQuotes(path) + ": it has " +
             std::to_string(dropdown->options.size()) + " options");
    engine.call(*dropdown, "select", [&] { dropdown->setValue(static_cast<int>(option)); });
}

void setVelocity(Engine& engine, const std::string& path, glm::vec3 velocity) {
    GameObject& o = requireObject(engine, path);
    if (Ref<Rigidbody> body = o.getComponent<Rigidbody>()) {
        body->velocity = velocity;
        return;
    }
    Drift& drift = engine.module<Drift>();
    if (velocity == glm::vec3(0.0f))
        drift.velocities.erase(o.id());
    else
        drift.velocities[o.id()] = velocity;
}

// `call`: its type, operation and arguments were read when the script was parsed. What
// the operation throws is its error line; the script goes on.
void call(Engine& engine, const Command& c) {
    ResolvedCall r = resolveCall(engine, c.call);
    json result;
    engine.call(r.component, r.op.name.c_str(), [&] { r.op.invoke(r.component, r.args, result); });
}

// The device ends the pointer lock, as a desktop does on Escape: the game's own requests
// ("cursor locked") come again only when it makes them.
void releasePointer(Engine& engine) {
    engine.device().app().setCursorLock(CursorLockMode::None);
    engine.trace("cursor released");
}

}  // namespace

void Interpreter::runFor(double seconds) {
    double end = engine_.clock().unscaledTime + seconds;
    while (engine_.clock().unscaledTime + kTimeEpsilon < end) frame();
}

void Interpreter::waitUntil(const Expectation& condition, double limit) {
    double end = engine_.clock().unscaledTime + limit;
    // A wait matches each trace event once, and words its failure only when it gives up
    // (an operation `until result` calls runs once a frame, as ever).
    const bool onTrace = looksAtTraceAlone(condition.check);
    TraceProgress progress;
    for (;;) {
        const bool last = engine_.clock().unscaledTime + kTimeEpsilon >= end;
        std::optional<std::string> why;
        if (onTrace ? traceHolds(condition, window_, progress) : !(why = check(condition, last))) return;
        if (last) fail("gave up after " + formatNumber(limit) + " s: " + (why ? *why : check(condition).value_or("")));
        frame();
    }
}

void Interpreter::setting(const Command& c) {
    writeSetting(engine_.settings(), c.key, c.stored);
    engine_.settings().save();
}

void Interpreter::key(const Command& c) {
    if (c.keyAction == KeyAction::Up) {
        engine_.input().releaseKey(c.keyCode);
        return;
    }
    engine_.input().pressKey(c.keyCode);
    if (c.keyAction == KeyAction::Tap) tapsToRelease_.push_back(c.keyCode);
}

void Interpreter::screenshot(const std::string& name) {
    if (!frontEnd_) return;
    if (std::string why = frontEnd_->screenshot(name); !why.empty()) fail("screenshot " + name + ": " + why);
}

void Interpreter::execute(const Command& c) {
    switch (c.op) {
        case Op::Scene:
            return loadScene(c.scenes[0]);
        case Op::Register:
            for (auto& s : c.scenes) registerFile(s);
            return;
        case Op::Dt:
            dt_ = c.seconds;
            return;
        case Op::Setting:
            return setting(c);
        case Op::AdsReady:
            return engine_.ads().setReady(static_cast<int>(c.integer), c.flag);
        case Op::Seed:
            return engine_.random().setSeed(c.seed);
        case Op::Step:
            for (long long i = 0; i < c.integer; ++i) frame();
            return;
        case Op::Run:
            return runFor(c.seconds);
        case Op::Until:
            return waitUntil(c.expect, c.seconds);
        case Op::Click:
            return click(engine_, c.object);
        case Op::Key:
            return key(c);
        case Op::Select:
            return select(engine_, c.object, c.integer);
        case Op::Move:
            return requireObject(engine_, c.object).transform().setPosition(c.vector);
        case Op::Turn:
            return requireObject(engine_, c.object).transform().setEulerAngles(c.vector);
        case Op::Velocity:
            return setVelocity(engine_, c.object, c.vector);
        case Op::Touch:
        case Op::Drag:
        case Op::Release:
            if (std::string why = runPointerCommand(engine_, c, dt_, [this] { frame(); }); !why.empty()) fail(why);
            return;
        case Op::AdWatched:
            return engine_.ads().rewardedWatched();
        case Op::Call:
            return call(engine_, c);
        case Op::PointerRelease:
            return releasePointer(engine_);
        case Op::Mark:
            window_.clear();
            markLine_ = c.line;
            return;
        case Op::Expect:
            if (auto why = check(c.expect)) fail(*why);
            return;
        case Op::Screenshot:
            return screenshot(c.key);
    }
}

}  // namespace truant::playtest
