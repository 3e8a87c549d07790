#include "truant/playtest_runner.h"

#include <climits>
#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/engine/engine.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/scene/scene_files.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/widgets.h"
#include "truant/game.h"

namespace truant::playtest {

namespace fs = std::filesystem;

namespace {

constexpr double kDefaultTolerance = 1e-4;
// The time scale is set, not computed: pausing (0) and the failure slow-down (0.00001)
// must read apart.
constexpr double kTimeScaleTolerance = 1e-9;
constexpr double kTimeEpsilon = 1e-9;
constexpr double kRotationTolerance = 0.01;  // degrees
constexpr size_t kRecentEvents = 12;

struct Failure {
    std::string message;
};

[[noreturn]] void fail(std::string message) { throw Failure{std::move(message)}; }

std::string inQuotes(const std::string& s) { return "\"" + s + "\""; }

// Floats read from float fields print in their own shortest form (0.1, not 0.10000000149).
std::string number(double v) {
    float f = static_cast<float>(v);
    if (std::isfinite(v) && static_cast<double>(f) == v) return formatNumber(f);
    return formatNumber(v);
}

std::string describe(const json& j) {
    switch (j.type()) {
        case json::value_t::string:
            return inQuotes(j.get<std::string>());
        case json::value_t::number_float:
            return number(j.get<double>());
        case json::value_t::array: {
            std::string s = "[";
            for (size_t i = 0; i < j.size(); ++i) s += (i ? ", " : "") + describe(j[i]);
            return s + "]";
        }
        case json::value_t::object: {
            std::string s = "{";
            bool first = true;
            for (auto it = j.begin(); it != j.end(); ++it) {
                s += (first ? "" : ", ") + inQuotes(it.key()) + ": " + describe(it.value());
                first = false;
            }
            return s + "}";
        }
        default:
            return j.dump(-1, ' ', false, json::error_handler_t::replace);
    }
}

std::string vectorText(glm::vec3 v) {
    return "(" + formatNumber(v.x) + ", " + formatNumber(v.y) + ", " + formatNumber(v.z) + ")";
}

bool near(double a, double b, double tolerance) { return std::abs(a - b) <= tolerance; }

bool parseNumber(const std::string& s, double& out) {
    try {
        size_t used = 0;
        out = std::stod(s, &used);
        return used == s.size() && std::isfinite(out);
    } catch (...) {
        return false;
    }
}

// A value written in a script against a scalar the game holds.
bool scalarMatches(const json& found, const std::string& word, std::optional<double> tolerance) {
    switch (found.type()) {
        case json::value_t::boolean:
            return word == (found.get<bool>() ? "true" : "false");
        case json::value_t::string:
            return word == found.get<std::string>();
        case json::value_t::null:
            return word == "none";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned: {
            double v = 0;
            return parseNumber(word, v) && near(found.get<double>(), v, tolerance.value_or(0.0));
        }
        case json::value_t::number_float: {
            double v = 0;
            return parseNumber(word, v) && near(found.get<double>(), v, tolerance.value_or(kDefaultTolerance));
        }
        default:
            return false;
    }
}

bool jsonMatches(const json& found, const json& wanted, std::optional<double> tolerance) {
    if (found.is_number() && wanted.is_number()) {
        double t = tolerance.value_or(found.is_number_float() ? kDefaultTolerance : 0.0);
        return near(found.get<double>(), wanted.get<double>(), t);
    }
    if (found.is_null()) return wanted.is_null() || wanted == "none";
    if (found.type() != wanted.type()) return false;
    if (found.is_array()) {
        if (found.size() != wanted.size()) return false;
        for (size_t i = 0; i < found.size(); ++i)
            if (!jsonMatches(found[i], wanted[i], tolerance)) return false;
        return true;
    }
    if (found.is_object()) {
        if (found.size() != wanted.size()) return false;
        for (auto it = found.begin(); it != found.end(); ++it)
            if (!wanted.contains(it.key()) || !jsonMatches(it.value(), wanted[it.key()], tolerance)) return false;
        return true;
    }
    return found == wanted;
}

// VALUE of `expect field`: one word for a scalar, one word per element of a short
// array (a vector, a colour), or JSON for arrays and records.
bool fieldMatches(const json& found, const std::vector<std::string>& words, std::optional<double> tolerance) {
    if (found.is_array() && words.size() == found.size() && !words.empty()) {
        bool scalars = true;
        for (auto& x : found) scalars = scalars && !x.is_array() && !x.is_object();
        if (scalars) {
            for (size_t i = 0; i < words.size(); ++i)
                if (!scalarMatches(found[i], words[i], tolerance)) return false;
            return true;
        }
    }
    if (words.size() != 1) return false;
    if (!found.is_array() && !found.is_object()) return scalarMatches(found, words[0], tolerance);
    json wanted = json::parse(words[0], nullptr, false);
    return !wanted.is_discarded() && jsonMatches(found, wanted, tolerance);
}

std::string joinWords(const std::vector<std::string>& words) {
    std::string s;
    for (auto& w : words) {
        if (!s.empty()) s += " ";
        s += w.find(' ') != std::string::npos || w.empty() ? inQuotes(w) : w;
    }
    return s;
}

bool isSetUp(Op op) {
    return op == Op::Scene || op == Op::Register || op == Op::Dt || op == Op::Setting || op == Op::AdsReady ||
           op == Op::Seed || op == Op::Mark;
}

std::string tolText(std::optional<double> tolerance, double fallback) {
    return " (within " + formatNumber(tolerance.value_or(fallback)) + ")";
}

// An asset's fields by the names scene files give them, for `expect asset`.
json assetFields(const AssetBase& asset) {
    if (auto* m = dynamic_cast<const Material*>(&asset))
        return {{"color", FieldTraits<Color>::write(m->color)},
                {"texture", FieldTraits<Asset<Texture>>::write(m->mainTexture)},
                {"worldTiling", m->worldTiling}};
    if (auto* t = dynamic_cast<const Texture*>(&asset))
        return {{"file", t->file}, {"color", FieldTraits<Color>::write(t->color)}};
    if (auto* sp = dynamic_cast<const Sprite*>(&asset))
        return {{"file", sp->file}, {"color", FieldTraits<Color>::write(sp->color)}};
    if (auto* sound = dynamic_cast<const SoundClip*>(&asset)) return {{"file", sound->file}};
    if (auto* mesh = dynamic_cast<const Mesh*>(&asset))
        return {{"primitive", enumName(mesh->primitive)}, {"file", mesh->file}};
    if (auto* font = dynamic_cast<const Font*>(&asset)) return {{"file", font->file}};
    return json::object();
}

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

}  // namespace

Interpreter::Interpreter(Engine& engine, FrontEnd* frontEnd) : engine_(engine), frontEnd_(frontEnd) {
    traceToken_ = engine_.addTraceSink([this](uint64_t frame, double, const std::string& event) {
        window_.push_back({frame, event});
    });
}

Interpreter::~Interpreter() { engine_.removeTraceSink(traceToken_); }

Outcome Interpreter::run(const Script& script) {
    Outcome outcome;
    if (!script.errors.empty()) {
        outcome.ok = false;
        outcome.line = script.errors[0].line;
        outcome.message = script.errors[0].message;
        return outcome;
    }
    for (const Command& c : script.commands) {
        try {
            if (!isSetUp(c.op)) openFirstSceneIfNone();
            execute(c);
        } catch (const Failure& f) {
            outcome.ok = false;
            outcome.message = f.message;
        } catch (const std::exception& e) {
            outcome.ok = false;
            outcome.message = std::string("the game stopped with an error: ") + e.what();
        }
        if (!outcome.ok) {
            outcome.line = c.line;
            size_t from = window_.size() > kRecentEvents ? window_.size() - kRecentEvents : 0;
            for (size_t i = from; i < window_.size(); ++i)
                outcome.recentEvents.push_back("frame " + std::to_string(window_[i].frame) + ": " + window_[i].text);
            return outcome;
        }
    }
    return outcome;
}

void Interpreter::openFirstSceneIfNone() {
    if (sceneOpened_) return;
    sceneOpened_ = true;
    const auto& order = engine_.scenes().buildOrder();
    if (!engine_.scenes().activeName().empty() || order.empty()) return;
    SceneRef first;
    first.name = order.front();
    loadScene(first);
}

std::string Interpreter::registerFile(const SceneRef& scene) {
    std::string name;
    auto errors = scenefiles::registerSceneFile(engine_, scene.file, &name);
    if (!errors.empty()) {
        std::string all;
        for (auto& e : errors) all += (all.empty() ? "" : "; ") + e;
        fail("cannot use the scene file " + inQuotes(scene.name) + ": " + all);
    }
    return name;
}

void Interpreter::loadScene(const SceneRef& scene) {
    sceneOpened_ = true;
    std::string name = scene.isFile() ? registerFile(scene) : scene.name;
    size_t before = window_.size();
    if (engine_.scenes().loadNow(name)) return;
    // The scene manager's own line ("could not be loaded; staying on ...") says what this one says.
    const std::string own = "error scene " + inQuotes(name) + " could not be loaded";
    std::string errors;
    for (size_t i = before; i < window_.size(); ++i) {
        const std::string& event = window_[i].text;
        if (event.rfind("error ", 0) == 0 && event.rfind(own, 0) != 0)
            errors += (errors.empty() ? "" : "; ") + event.substr(6);
    }
    fail("scene " + inQuotes(name) + " could not be loaded" + (errors.empty() ? "" : ": " + errors));
}

void Interpreter::frame() {
    engine_.frame(dt_);
    if (frontEnd_) frontEnd_->afterFrame(dt_);
    // A tapped key went down in the frame just run; it comes up in the next one.
    for (Key k : tapsToRelease_) engine_.input().releaseKey(k);
    tapsToRelease_.clear();
}

namespace {

GameObject& requireObject(const Engine& engine, const std::string& path) {
    GameObject* o = engine.findByPath(path);
    if (!o) fail("no object at " + inQuotes(path));
    return *o;
}

Component& requireComponent(const Engine& engine, const std::string& path, const std::string& type) {
    GameObject& o = requireObject(engine, path);
    const TypeInfo* info = Registry::instance().find(type);
    Component* c = info ? o.findComponent(*info) : nullptr;
    if (!c) fail(inQuotes(path) + " has no " + type + " component");
    return *c;
}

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

}  // namespace

void Interpreter::execute(const Command& c) {
    switch (c.op) {
        case Op::Scene:
            loadScene(c.scenes[0]);
            break;
        case Op::Register:
            for (auto& s : c.scenes) registerFile(s);
            break;
        case Op::Dt:
            dt_ = c.seconds;
            break;
        case Op::Setting:
            if (c.flag)
                engine_.settings().deleteKey(c.key);
            else
                engine_.settings().setInt(c.key, static_cast<int>(c.integer));
            engine_.settings().save();
            break;
        case Op::AdsReady:
            engine_.ads().setReady(static_cast<int>(c.integer), c.flag);
            break;
        case Op::Seed:
            engine_.random().setSeed(c.seed);
            break;
        case Op::Step:
            for (long long i = 0; i < c.integer; ++i) frame();
            break;
        case Op::Run: {
            double end = engine_.clock().unscaledTime + c.seconds;
            while (engine_.clock().unscaledTime + kTimeEpsilon < end) frame();
            break;
        }
        case Op::Until: {
            double end = engine_.clock().unscaledTime + c.seconds;
            for (;;) {
                auto why = evaluate(c.expect);
                if (!why) break;
                if (engine_.clock().unscaledTime + kTimeEpsilon >= end)
                    fail("gave up after " + formatNumber(c.seconds) + " s: " + *why);
                frame();
            }
            break;
        }
        case Op::Click: {
            GameObject& o = requireObject(engine_, c.object);
            Button* button = o.getComponent<Button>().get();
            if (!button) fail(inQuotes(c.object) + " has no Button component");
            if (!button->canClick()) {
                std::string why = unreachable(*button);
                if (why.empty()) why = button->interactable ? "it cannot be clicked" : "it is not interactable";
                fail("cannot click " + inQuotes(c.object) + ": " + why);
            }
            engine_.call(*button, "click", [&] { button->click(); });
            break;
        }
        case Op::Key:
            if (c.keyAction == KeyAction::Up) {
                engine_.input().releaseKey(c.keyCode);
            } else {
                engine_.input().pressKey(c.keyCode);
                if (c.keyAction == KeyAction::Tap) tapsToRelease_.push_back(c.keyCode);
            }
            break;
        case Op::Select: {
            GameObject& o = requireObject(engine_, c.object);
            Dropdown* dropdown = o.getComponent<Dropdown>().get();
            if (!dropdown) fail(inQuotes(c.object) + " has no Dropdown component");
            if (std::string why = unreachable(*dropdown); !why.empty())
                fail("cannot select in " + inQuotes(c.object) + ": " + why);
            if (static_cast<size_t>(c.integer) >= dropdown->options.size())
                fail("cannot select option " + std::to_string(c.integer) + " of " + inQuotes(c.object) + ": it has " +
                     std::to_string(dropdown->options.size()) + " options");
            engine_.call(*dropdown, "select", [&] { dropdown->setValue(static_cast<int>(c.integer)); });
            break;
        }
        case Op::Move:
            requireObject(engine_, c.object).transform().setPosition(c.vector);
            break;
        case Op::Turn:
            requireObject(engine_, c.object).transform().setEulerAngles(c.vector);
            break;
        case Op::Velocity: {
            GameObject& o = requireObject(engine_, c.object);
            if (Ref<Rigidbody> body = o.getComponent<Rigidbody>()) {
                body->velocity = c.vector;
                break;
            }
            Drift& drift = engine_.module<Drift>();
            if (c.vector == glm::vec3(0.0f))
                drift.velocities.erase(o.id());
            else
                drift.velocities[o.id()] = c.vector;
            break;
        }
        case Op::AdWatched:
            engine_.ads().rewardedWatched();
            break;
        case Op::Call: {
            Component& component = requireComponent(engine_, c.object, c.type);
            const OpInfo* op = component.type().op(c.operation);
            if (!op) op = Registry::instance().find(c.type)->op(c.operation);
            OpArg arg;
            if (c.arg) {
                const std::string& a = *c.arg;
                switch (op->arg) {
                    case ArgKind::None:
                        break;
                    case ArgKind::Int:
                        arg = std::stoll(a);
                        break;
                    case ArgKind::Float:
                        arg = std::stod(a);
                        break;
                    case ArgKind::Bool:
                        arg = a == "true";
                        break;
                    case ArgKind::String:
                    case ArgKind::Enum:
                        arg = a;
                        break;
                    case ArgKind::Object:
                        if (a == "none")
                            arg = ObjectId{};
                        else
                            arg = requireObject(engine_, a).id();
                        break;
                }
            }
            engine_.callOperation(component, *op, arg);
            break;
        }
        case Op::Mark:
            window_.clear();
            markLine_ = c.line;
            break;
        case Op::Expect:
            if (auto why = evaluate(c.expect)) fail(*why);
            break;
        case Op::Screenshot:
            if (frontEnd_)
                if (std::string why = frontEnd_->screenshot(c.key); !why.empty())
                    fail("screenshot " + c.key + ": " + why);
            break;
    }
}

std::string Interpreter::since() const {
    return markLine_ == 0 ? "since the start" : "since the mark on line " + std::to_string(markLine_);
}

std::optional<std::string> Interpreter::evaluate(const Expectation& e) const {
    try {
        switch (e.check) {
            case Check::Shown:
            case Check::Hidden: {
                bool want = e.check == Check::Shown;
                bool shown = requireObject(engine_, e.object).activeSelf();
                if (shown == want) return std::nullopt;
                return "expected " + inQuotes(e.object) + (want ? " shown" : " hidden") + ", found it " +
                       (shown ? "shown" : "hidden");
            }
            case Check::Gone: {
                GameObject* o = engine_.findByPath(e.object);
                if (!o) return std::nullopt;
                return "expected no object at " + inQuotes(e.object) + ", found one" +
                       (o->removalPending() ? " (it goes at the end of the frame)" : "");
            }
            case Check::Active:
            case Check::Inactive: {
                bool want = e.check == Check::Active;
                GameObject& o = requireObject(engine_, e.object);
                if (o.activeInHierarchy() == want) return std::nullopt;
                std::string found = o.activeInHierarchy() ? "active"
                                    : o.activeSelf()      ? "inactive (it is shown, but a parent is hidden)"
                                                          : "inactive (it is hidden)";
                return "expected " + inQuotes(e.object) + (want ? " active" : " inactive") +
                       " in hierarchy, found it " + found;
            }
            case Check::Enabled:
            case Check::Disabled: {
                bool want = e.check == Check::Enabled;
                bool enabled = requireComponent(engine_, e.object, e.type).enabled();
                if (enabled == want) return std::nullopt;
                return "expected " + e.type + " on " + inQuotes(e.object) + (want ? " enabled" : " disabled") +
                       ", found it " + (enabled ? "enabled" : "disabled");
            }
            case Check::Text: {
                GameObject& o = requireObject(engine_, e.object);
                Text* text = o.getComponent<Text>().get();
                if (!text) return inQuotes(e.object) + " has no Text component";
                if (text->text == e.text) return std::nullopt;
                return "expected text " + inQuotes(e.text) + " on " + inQuotes(e.object) + ", found " +
                       inQuotes(text->text);
            }
            case Check::Field: {
                Component& c = requireComponent(engine_, e.object, e.type);
                const TypeInfo& type = *Registry::instance().find(e.type);
                json found = type.field(e.member)->write(type.self(c));
                if (fieldMatches(found, e.values, e.tolerance)) return std::nullopt;
                std::string within =
                    found.is_number_float() || e.tolerance ? tolText(e.tolerance, kDefaultTolerance) : "";
                return "expected " + e.type + "." + e.member + " on " + inQuotes(e.object) + " to be " +
                       joinWords(e.values) + within + ", found " + describe(found);
            }
            case Check::Timescale: {
                double scale = engine_.timeScale();
                if (near(scale, e.number, e.tolerance.value_or(kTimeScaleTolerance))) return std::nullopt;
                return "expected time scale " + formatNumber(e.number) + ", found " + number(scale);
            }
            case Check::Scene: {
                const std::string& active = engine_.scenes().activeName();
                if (active == e.text) return std::nullopt;
                return "expected scene " + inQuotes(e.text) + ", found " +
                       (active.empty() ? "no scene" : inQuotes(active));
            }
            case Check::Setting: {
                const Settings& s = engine_.settings();
                bool has = s.hasKey(e.text);
                int low = s.getInt(e.text, INT_MIN), high = s.getInt(e.text, INT_MAX);
                bool isInt = has && low == high;
                if (e.absent ? !has : (isInt && low == e.integer)) return std::nullopt;
                std::string found;
                if (!has) {
                    found = "absent";
                } else if (isInt) {
                    found = std::to_string(low);
                } else {
                    const std::string marker = "\x01";
                    std::string str = s.getString(e.text, marker);
                    found = str != marker ? "the string " + inQuotes(str) : "the number " + number(s.getFloat(e.text));
                }
                return "expected setting " + inQuotes(e.text) + " " +
                       (e.absent ? "absent" : std::to_string(e.integer)) + ", found " + found;
            }
            case Check::Tag: {
                const std::string& tag = requireObject(engine_, e.object).tag();
                if (tag == e.text) return std::nullopt;
                return "expected tag " + inQuotes(e.text) + " on " + inQuotes(e.object) + ", found " + inQuotes(tag);
            }
            case Check::Position: {
                glm::vec3 p = requireObject(engine_, e.object).transform().position();
                double t = e.tolerance.value_or(kDefaultTolerance);
                if (near(p.x, e.vector.x, t) && near(p.y, e.vector.y, t) && near(p.z, e.vector.z, t))
                    return std::nullopt;
                return "expected " + inQuotes(e.object) + " at " + vectorText(e.vector) +
                       tolText(e.tolerance, kDefaultTolerance) + ", found " + vectorText(p);
            }
            case Check::Rotation: {
                // Rotations are compared as rotations: Euler angles that turn the same way match.
                glm::quat found = requireObject(engine_, e.object).transform().rotation();
                glm::quat wanted = quatFromEuler(e.vector);
                float apart = glm::degrees(2.0f * std::acos(std::min(1.0f, std::abs(glm::dot(found, wanted)))));
                if (apart <= e.tolerance.value_or(kRotationTolerance)) return std::nullopt;
                return "expected " + inQuotes(e.object) + " turned " + vectorText(e.vector) +
                       tolText(e.tolerance, kRotationTolerance) + ", found " +
                       vectorText(eulerFromQuat(found) + glm::vec3(0.0f)) + " (" + formatNumber(apart) +
                       " degrees apart)";
            }
            case Check::Asset: {
                AssetBase* asset = engine_.assets().get(engine_.assets().find(e.text));
                if (!asset) return "no asset named " + inQuotes(e.text);
                json fields = assetFields(*asset);
                if (!fields.contains(e.member)) {
                    std::vector<std::string> names;
                    for (auto it = fields.begin(); it != fields.end(); ++it) names.push_back(it.key());
                    return "asset " + inQuotes(e.text) + " (a " + asset->kind() + ") has no field " +
                           inQuotes(e.member) + closestName(e.member, names);
                }
                const json& found = fields[e.member];
                if (fieldMatches(found, e.values, e.tolerance)) return std::nullopt;
                std::string within =
                    found.is_number_float() || e.tolerance ? tolText(e.tolerance, kDefaultTolerance) : "";
                return "expected " + e.member + " of asset " + inQuotes(e.text) + " to be " + joinWords(e.values) +
                       within + ", found " + describe(found);
            }
            case Check::Label: {
                const auto& labels = gui::drawnThisFrame();
                std::string drawn;
                for (const gui::Label& l : labels) {
                    if (matchesPattern(e.text, l.text)) return std::nullopt;
                    drawn += (drawn.empty() ? "" : ", ") + inQuotes(l.text);
                }
                return "expected a label " + inQuotes(e.text) + " drawn in the last frame, found " +
                       (labels.empty() ? "no label" : drawn);
            }
            case Check::Seen:
            case Check::NotSeen: {
                const std::string& pattern = e.values[0];
                const TraceEvent* hit = nullptr;
                for (auto& ev : window_)
                    if (matchesPattern(pattern, ev.text)) {
                        hit = &ev;
                        break;
                    }
                if (e.check == Check::Seen) {
                    if (hit) return std::nullopt;
                    return "expected " + inQuotes(pattern) + " to be seen " + since() + ", found it not among " +
                           std::to_string(window_.size()) + (window_.size() == 1 ? " event" : " events");
                }
                if (!hit) return std::nullopt;
                return "expected " + inQuotes(pattern) + " not to be seen " + since() + ", found " +
                       inQuotes(hit->text) + " in frame " + std::to_string(hit->frame);
            }
            case Check::Count: {
                long long n = 0;
                for (auto& ev : window_) n += matchesPattern(e.values[0], ev.text);
                if (n == e.integer) return std::nullopt;
                auto times = [](long long k) { return std::to_string(k) + (k == 1 ? " time" : " times"); };
                return "expected " + inQuotes(e.values[0]) + " " + times(e.integer) + " " + since() + ", found it " +
                       times(n);
            }
            case Check::Order: {
                size_t next = 0;
                for (size_t i = 0; i < e.values.size(); ++i) {
                    while (next < window_.size() && !matchesPattern(e.values[i], window_[next].text)) ++next;
                    if (next == window_.size()) {
                        std::string all;
                        for (auto& v : e.values) all += (all.empty() ? "" : " then ") + inQuotes(v);
                        return "expected " + all + " in that order " + since() + ", found " +
                               (i == 0 ? "no " + inQuotes(e.values[0])
                                       : inQuotes(e.values[i - 1]) + " but no " + inQuotes(e.values[i]) + " after it");
                    }
                    ++next;
                }
                return std::nullopt;
            }
        }
    } catch (const Failure& f) {
        return f.message;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- a fresh game per script

Outcome runScript(std::string_view text, const fs::path& folder, const GameOptions& options) {
    Script script = parse(text, folder);
    if (!script.errors.empty()) return Outcome{false, script.errors[0].line, script.errors[0].message, {}};

    fs::path dataDir = options.dataDir ? *options.dataDir : app::makeTemporaryFolder("truant-playtest");
    Outcome outcome;
    auto removeFreshStore = [&] {
        if (options.dataDir) return;
        std::error_code ec;
        fs::remove_all(dataDir, ec);
    };
    try {
        Engine engine;
        if (options.seed) engine.random().setSeed(*options.seed);
        engine.settings().open(dataDir);
        auto errors = app::prepareGame(engine, options.assetsDir);
        if (!errors.empty()) {
            outcome = {false, 0, "the game's assets could not be loaded: " + errors[0], {}};
            if (errors.size() > 1) outcome.message += " (and " + std::to_string(errors.size() - 1) + " more)";
        } else {
            if (options.prepare) options.prepare(engine);
            std::unique_ptr<FrontEnd> frontEnd = options.frontEnd ? options.frontEnd(engine) : nullptr;
            Interpreter interpreter(engine, frontEnd.get());
            outcome = interpreter.run(script);
        }
    } catch (...) {
        removeFreshStore();
        throw;
    }
    removeFreshStore();
    return outcome;
}

Outcome runScriptFile(const fs::path& file, const GameOptions& options) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return Outcome{false, 0, "cannot read the script", {}};
    std::stringstream text;
    text << in.rdbuf();
    return runScript(text.str(), file.parent_path(), options);
}

}  // namespace truant::playtest
