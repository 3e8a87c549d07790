/*
 * Decides whether an expectation holds at this moment and words the mismatch when it does not.
 * evaluate passes it to check, which picks one function per kind; nullopt means it holds, and a
 * string means it failed. That string may be empty when the observation asks for no explanation,
 * so callers must test the optional and not the text. Values from fields, assets and operation
 * results arrive as JSON and share fieldMatches. Checks on the trace can also go through
 * traceHolds, which keeps its place between calls in the caller's TraceProgress.
 */
#include "truant/playtest_expectations.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/engine/engine.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/widgets.h"
#include "truant/playtest_calls.h"
#include "truant/playtest_lookups.h"
#include "truant/playtest_settings.h"

namespace truant::playtest {

namespace {

// Used for floats and positions when the line gives no tolerance. Integers fall back to 0 instead,
// so they must match exactly.
constexpr double kDefaultTolerance = 1e-4;
// The time scale is set, not computed: pausing (0) and the failure slow-down (0.00001)
// must read apart.
constexpr double kTimeScaleTolerance = 1e-9;
constexpr double kRotationTolerance = 0.01;  // degrees

// Floats read from float fields print in their own shortest form (0.1, not 0.10000000149).
std::string number(double v) {
    // If the value survives the trip through float unchanged, it came from a float or might as
    // well have, and the float's shorter text is used. The double 0.1 does not survive it and is
    // printed as a double.
    float f = static_cast<float>(v);
    if (std::isfinite(v) && static_cast<double>(f) == v) return formatNumber(f);
    return formatNumber(v);
}

// Recurses into arrays and objects instead of dumping them whole, so that floats inside them also
// go through number().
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

// The bound is inclusive, so a tolerance of 0 still accepts equal values. A NaN on either side
// compares false and never matches.
bool near(double a, double b, double tolerance) { return std::abs(a - b) <= tolerance; }

// The whole word must be one finite number. "12x" is refused because only 2 of its 3 characters
// are used, "inf" because it is not finite, and text that is no number or is too large because
// stod throws.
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
    // The type the game holds decides how the word is read, so "1" matches the number 1 and the
    // string "1" but not the boolean true. A float 3.0 accepts "3.00005" by default, being within
    // 0.0001; an integer 3 does not.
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
    // Numbers are compared before the types are, because JSON keeps signed, unsigned and float
    // numbers as different types: a held 1.0 must match a written 1. The default tolerance follows
    // the type found, not the one written.
    if (found.is_number() && wanted.is_number()) {
        double t = tolerance.value_or(found.is_number_float() ? kDefaultTolerance : 0.0);
        return near(found.get<double>(), wanted.get<double>(), t);
    }
    // A null in the game can be written as JSON null or as the string "none", the word
    // scalarMatches also takes for it.
    if (found.is_null()) return wanted.is_null() || wanted == "none";
    if (found.type() != wanted.type()) return false;
    if (found.is_array()) {
        if (found.size() != wanted.size()) return false;
        for (size_t i = 0; i < found.size(); ++i)
            if (!jsonMatches(found[i], wanted[i], tolerance)) return false;
        return true;
    }
    if (found.is_object()) {
        // With equal sizes, finding each held key among the wanted ones proves that the two sets
        // of keys are the same; an extra key on either side fails.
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
    // One word per element: "1 2 3" matches [1, 2, 3]. An array with arrays or objects inside, or
    // a word count that differs from its size, goes on to the JSON form below.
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
    // A scalar is compared with the word as it stands and not parsed as JSON, so a string needs no
    // JSON quotes.
    if (!found.is_array() && !found.is_object()) return scalarMatches(found, words[0], tolerance);
    // Exceptions are turned off, so a word that is not valid JSON comes back as discarded and
    // simply does not match.
    json wanted = json::parse(words[0], nullptr, false);
    return !wanted.is_discarded() && jsonMatches(found, wanted, tolerance);
}

std::string joinWords(const std::vector<std::string>& words) {
    std::string s;
    for (auto& w : words) {
        if (!s.empty()) s += " ";
        // Words with a space in them and empty words are quoted, so that the message shows where
        // each one begins and ends.
        s += w.find(' ') != std::string::npos || w.empty() ? inQuotes(w) : w;
    }
    return s;
}

// `fallback` must be the tolerance that the comparison used when the line gave none, or the
// message would state another bound than the one applied.
std::string tolText(std::optional<double> tolerance, double fallback) {
    return " (within " + formatNumber(tolerance.value_or(fallback)) + ")";
}

// An asset's fields by the names scene files give them, for `expect asset`.
json assetFields(const AssetBase& asset) {
    // Starts as an object and not as null, so that asset() can ask it for a key even when the kind
    // is not registered and there are no fields.
    json out = json::object();
    const AssetKindInfo* kind = Registry::instance().assetKind(asset.kind());
    if (!kind) return out;
    // Writing a field only reads the asset.
    const void* self = kind->self(const_cast<AssetBase&>(asset));  // NOLINT(cppcoreguidelines-pro-type-const-cast)
    for (const FieldInfo& f : kind->fields) out[f.name] = f.write(self);
    return out;
}

// A failure's words, made only when they are asked for: a wait asks once, when it gives up.
template <typename Words>
std::optional<std::string> failure(const Observation& seen, const Words& words) {
    // An engaged but empty string still means failure. Returning nullopt here would tell a wait
    // that its condition had come true.
    if (!seen.explain) return std::string();
    return words();
}

// ---------------------------------------------------------------- objects and components

std::optional<std::string> shownOrHidden(const Expectation& e, const Observation& seen) {
    bool want = e.check == Check::Shown;
    // Looks at the object's own switch only, so a shown object under a hidden parent passes as
    // shown. An object that is missing is an error for `hidden` as well; `gone` is the check for
    // that.
    bool shown = requireObject(seen.engine, e.object).activeSelf();
    if (shown == want) return std::nullopt;
    return failure(seen, [&] {
        return "expected " + inQuotes(e.object) + (want ? " shown" : " hidden") + ", found it " +
               (shown ? "shown" : "hidden");
    });
}

std::optional<std::string> gone(const Expectation& e, const Observation& seen) {
    // Uses findByPath and not requireObject, because a missing object is the success here. An
    // object waiting for removal is still found, so the check fails until the object has left the
    // scene.
    GameObject* o = seen.engine.findByPath(e.object);
    if (!o) return std::nullopt;
    return failure(seen, [&] {
        return "expected no object at " + inQuotes(e.object) + ", found one" +
               (o->removalPending() ? " (it goes at the end of the frame)" : "");
    });
}

std::optional<std::string> activeOrInactive(const Expectation& e, const Observation& seen) {
    bool want = e.check == Check::Active;
    GameObject& o = requireObject(seen.engine, e.object);
    // Takes the parents into account, unlike shownOrHidden. When it is inactive, activeSelf tells
    // whether the object itself or a parent is the cause.
    if (o.activeInHierarchy() == want) return std::nullopt;
    return failure(seen, [&] {
        std::string found = o.activeInHierarchy() ? "active"
                            : o.activeSelf()      ? "inactive (it is shown, but a parent is hidden)"
                                                  : "inactive (it is hidden)";
        return "expected " + inQuotes(e.object) + (want ? " active" : " inactive") + " in hierarchy, found it " + found;
    });
}

std::optional<std::string> enabledOrDisabled(const Expectation& e, const Observation& seen) {
    bool want = e.check == Check::Enabled;
    // Reads the component's own switch; whether its object is active plays no part.
    bool enabled = requireComponent(seen.engine, e.object, e.typeInfo).enabled();
    if (enabled == want) return std::nullopt;
    return "expected " + e.type + " on " + inQuotes(e.object) + (want ? " enabled" : " disabled") + ", found it " +
           (enabled ? "enabled" : "disabled");
}

std::optional<std::string> text(const Expectation& e, const Observation& seen) {
    GameObject& o = requireObject(seen.engine, e.object);
    Text* text = o.getComponent<Text>().get();
    // A missing component is worded even when no explanation was asked for; either way the result
    // is a failure.
    if (!text) return inQuotes(e.object) + " has no Text component";
    if (text->text == e.text) return std::nullopt;
    return failure(seen, [&] {
        return "expected text " + inQuotes(e.text) + " on " + inQuotes(e.object) + ", found " + inQuotes(text->text);
    });
}

std::optional<std::string> field(const Expectation& e, const Observation& seen) {
    Component& c = requireComponent(seen.engine, e.object, e.typeInfo);
    if (!e.field) fail("the field " + inQuotes(e.member) + " of this line is not registered");
    // The registered type turns the component into the pointer its fields are read from, so `self`
    // and `field` must belong to the same type.
    json found = e.field->write(e.typeInfo->self(c));
    if (fieldMatches(found, e.values, e.tolerance)) return std::nullopt;
    return failure(seen, [&] {
        // The tolerance is named where one applies by default, for a float, or where the line gave
        // one. An integer or a string without one is compared exactly and says nothing.
        std::string within = found.is_number_float() || e.tolerance ? tolText(e.tolerance, kDefaultTolerance) : "";
        return "expected " + e.type + "." + e.member + " on " + inQuotes(e.object) + " to be " + joinWords(e.values) +
               within + ", found " + describe(found);
    });
}

std::optional<std::string> tag(const Expectation& e, const Observation& seen) {
    const std::string& tag = requireObject(seen.engine, e.object).tag();
    if (tag == e.text) return std::nullopt;
    return "expected tag " + inQuotes(e.text) + " on " + inQuotes(e.object) + ", found " + inQuotes(tag);
}

std::optional<std::string> position(const Expectation& e, const Observation& seen) {
    glm::vec3 p = requireObject(seen.engine, e.object).transform().position();
    double t = e.tolerance.value_or(kDefaultTolerance);
    // Each axis is held to the tolerance by itself, so the distance between the two points may be
    // larger than it: 0.1 off on all three axes passes with a tolerance of 0.1.
    if (near(p.x, e.vector.x, t) && near(p.y, e.vector.y, t) && near(p.z, e.vector.z, t)) return std::nullopt;
    return failure(seen, [&] {
        return "expected " + inQuotes(e.object) + " at " + vectorText(e.vector) +
               tolText(e.tolerance, kDefaultTolerance) + ", found " + vectorText(p);
    });
}

std::optional<std::string> rotation(const Expectation& e, const Observation& seen) {
    // Rotations are compared as rotations: Euler angles that turn the same way match.
    glm::quat found = requireObject(seen.engine, e.object).transform().rotation();
    glm::quat wanted = quatFromEuler(e.vector);
    // The angle of the single turn that leads from one rotation to the other. The dot product's
    // sign is dropped because q and -q are the same rotation, and it is capped at 1 because
    // rounding above that would make acos return NaN. A dot product of 0.7071 gives acos 45
    // degrees, so the rotations are 90 degrees apart.
    float apart = glm::degrees(2.0f * std::acos(std::min(1.0f, std::abs(glm::dot(found, wanted)))));
    if (apart <= e.tolerance.value_or(kRotationTolerance)) return std::nullopt;
    // Adding zero turns a -0 from the conversion into 0, so the message does not show "-0".
    return "expected " + inQuotes(e.object) + " turned " + vectorText(e.vector) +
           tolText(e.tolerance, kRotationTolerance) + ", found " + vectorText(eulerFromQuat(found) + glm::vec3(0.0f)) +
           " (" + formatNumber(apart) + " degrees apart)";
}

// ---------------------------------------------------------------- the game's state

std::optional<std::string> timescale(const Expectation& e, const Observation& seen) {
    // The found scale is worded by number() and the wanted one by formatNumber, so a scale that
    // came from a float still reads in its short form.
    double scale = seen.engine.timeScale();
    if (near(scale, e.number, e.tolerance.value_or(kTimeScaleTolerance))) return std::nullopt;
    return "expected time scale " + formatNumber(e.number) + ", found " + number(scale);
}

std::optional<std::string> scene(const Expectation& e, const Observation& seen) {
    const std::string& active = seen.engine.scenes().activeName();
    if (active == e.text) return std::nullopt;
    return failure(seen, [&] {
        return "expected scene " + inQuotes(e.text) + ", found " + (active.empty() ? "no scene" : inQuotes(active));
    });
}

std::optional<std::string> setting(const Expectation& e, const Observation& seen) {
    // storedMismatch does the comparing and gives back the words for what it found, or nothing
    // when the setting matches.
    auto found = storedMismatch(seen.engine.settings(), e.text, e.stored, e.tolerance);
    if (!found) return std::nullopt;
    std::string within = e.stored.kind == StoredValue::Kind::Number ? tolText(e.tolerance, kDefaultTolerance) : "";
    return "expected setting " + inQuotes(e.text) + " " + describeStoredValue(e.stored) + within + ", found " + *found;
}

// What a thrown error says.
std::string whatOf(const std::exception_ptr& error) {
    // An exception_ptr cannot be read directly; throwing it again is the way to get at its
    // message. Anything not derived from std::exception has none to give.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& x) {
        return x.what();
    } catch (...) {
        return "an unknown error";
    }
}

// Runs the operation, as `call` does, and compares what it returns.
std::optional<std::string> result(const Expectation& e, const Observation& seen) {
    // The operation really runs each time this is evaluated, with whatever it changes in the game.
    // Under a wait that means once for every evaluation, not once for the whole wait.
    ResolvedCall r = resolveCall(seen.engine, e.call);
    const std::string expected =
        "expected " + describeCall(e.call) + " on " + inQuotes(e.call.object) + " to give " + joinWords(e.values);
    json found;
    try {
        // Invoked directly and not through engine.call, so that an exception arrives here and
        // fails the expectation, instead of leaving an empty result to be compared.
        r.op.invoke(r.component, r.args, found);
    } catch (...) {
        // The engine's error line too, as for any call.
        std::exception_ptr error = std::current_exception();
        seen.engine.reportError(r.component.id(), error, r.op.name.c_str());
        return expected + ", found that it stopped with an error: " + whatOf(error);
    }
    if (fieldMatches(found, e.values, e.tolerance)) return std::nullopt;
    std::string within = found.is_number_float() || e.tolerance ? tolText(e.tolerance, kDefaultTolerance) : "";
    return expected + within + ", found " + describe(found);
}

std::optional<std::string> asset(const Expectation& e, const Observation& seen) {
    AssetLibrary& assets = seen.engine.assets();
    AssetBase* asset = assets.get(assets.find(e.text));
    if (!asset) return "no asset named " + inQuotes(e.text);
    // All the fields are written out, not just the one asked for, so that a wrong name can be
    // answered with the nearest one.
    json fields = assetFields(*asset);
    if (!fields.contains(e.member)) {
        std::vector<std::string> names;
        for (auto it = fields.begin(); it != fields.end(); ++it) names.push_back(it.key());
        return "asset " + inQuotes(e.text) + " (a " + asset->kind() + ") has no field " + inQuotes(e.member) +
               closestName(e.member, names);
    }
    const json& found = fields[e.member];
    if (fieldMatches(found, e.values, e.tolerance)) return std::nullopt;
    std::string within = found.is_number_float() || e.tolerance ? tolText(e.tolerance, kDefaultTolerance) : "";
    return "expected " + e.member + " of asset " + inQuotes(e.text) + " to be " + joinWords(e.values) + within +
           ", found " + describe(found);
}

std::optional<std::string> label(const Expectation& e, const Observation&) {
    const auto& labels = gui::drawnThisFrame();
    std::string drawn;
    // One matching label is enough. The texts passed on the way are gathered for the failure
    // message, which lists everything drawn.
    for (const gui::Label& l : labels) {
        if (matchesPattern(e.text, l.text)) return std::nullopt;
        drawn += (drawn.empty() ? "" : ", ") + inQuotes(l.text);
    }
    return "expected a label " + inQuotes(e.text) + " drawn in the last frame, found " +
           (labels.empty() ? "no label" : drawn);
}

// ---------------------------------------------------------------- the trace since the mark

std::string since(const Observation& seen) {
    // A mark line of 0 stands for no mark yet, so the window reaches back to the start of the
    // script.
    return seen.markLine == 0 ? "since the start" : "since the mark on line " + std::to_string(seen.markLine);
}

std::optional<std::string> seenOrNotSeen(const Expectation& e, const Observation& seen) {
    // The first matching event settles both checks: it is the proof for `seen` and the
    // counterexample, named with its frame, for its opposite.
    const std::string& pattern = e.values[0];
    const TraceEvent* hit = nullptr;
    for (auto& ev : seen.events)
        if (matchesPattern(pattern, ev.text)) {
            hit = &ev;
            break;
        }
    size_t n = seen.events.size();
    if (e.check == Check::Seen) {
        if (hit) return std::nullopt;
        return "expected " + inQuotes(pattern) + " to be seen " + since(seen) + ", found it not among " +
               std::to_string(n) + (n == 1 ? " event" : " events");
    }
    if (!hit) return std::nullopt;
    return "expected " + inQuotes(pattern) + " not to be seen " + since(seen) + ", found " + inQuotes(hit->text) +
           " in frame " + std::to_string(hit->frame);
}

std::optional<std::string> count(const Expectation& e, const Observation& seen) {
    long long n = 0;
    // A match adds 1 and a miss adds 0. The count must be exact: more matches than asked for fail
    // just as fewer do.
    for (auto& ev : seen.events) n += matchesPattern(e.values[0], ev.text);
    if (n == e.integer) return std::nullopt;
    auto times = [](long long k) { return std::to_string(k) + (k == 1 ? " time" : " times"); };
    return "expected " + inQuotes(e.values[0]) + " " + times(e.integer) + " " + since(seen) + ", found it " + times(n);
}

std::optional<std::string> order(const Expectation& e, const Observation& seen) {
    const auto& events = seen.events;
    // One pass over the events, taking the earliest match for each pattern in turn. Other events
    // may lie between: A, C, B satisfies "A then B", while B, A does not.
    size_t next = 0;
    for (size_t i = 0; i < e.values.size(); ++i) {
        while (next < events.size() && !matchesPattern(e.values[i], events[next].text)) ++next;
        if (next == events.size()) {
            std::string all;
            for (auto& v : e.values) all += (all.empty() ? "" : " then ") + inQuotes(v);
            return "expected " + all + " in that order " + since(seen) + ", found " +
                   (i == 0 ? "no " + inQuotes(e.values[0])
                           : inQuotes(e.values[i - 1]) + " but no " + inQuotes(e.values[i]) + " after it");
        }
        // Moves past the matched event so that it cannot serve twice: "A then A" needs two events.
        ++next;
    }
    return std::nullopt;
}

// A new kind of check needs its case here: falling out of the switch returns nullopt, which means
// that the expectation holds.
std::optional<std::string> check(const Expectation& e, const Observation& seen) {
    switch (e.check) {
        case Check::Shown:
        case Check::Hidden:
            return shownOrHidden(e, seen);
        case Check::Gone:
            return gone(e, seen);
        case Check::Active:
        case Check::Inactive:
            return activeOrInactive(e, seen);
        case Check::Enabled:
        case Check::Disabled:
            return enabledOrDisabled(e, seen);
        case Check::Text:
            return text(e, seen);
        case Check::Field:
            return field(e, seen);
        case Check::Tag:
            return tag(e, seen);
        case Check::Position:
            return position(e, seen);
        case Check::Rotation:
            return rotation(e, seen);
        case Check::Timescale:
            return timescale(e, seen);
        case Check::Scene:
            return scene(e, seen);
        case Check::Setting:
            return setting(e, seen);
        case Check::Asset:
            return asset(e, seen);
        case Check::Label:
            return label(e, seen);
        case Check::Result:
            return result(e, seen);
        case Check::Seen:
        case Check::NotSeen:
            return seenOrNotSeen(e, seen);
        case Check::Count:
            return count(e, seen);
        case Check::Order:
            return order(e, seen);
    }
    return std::nullopt;
}

}  // namespace

// Must agree with the switch at the end of traceHolds, where a kind without a case is never
// fulfilled and a wait on it would run to its limit.
bool looksAtTraceAlone(Check check) {
    return check == Check::Seen || check == Check::NotSeen || check == Check::Count || check == Check::Order;
}

// Answers for the trace checks what check() would, but matches only the events added since the
// last call. `progress` must start out empty and be passed back unchanged with the same
// expectation, since its counts belong to those patterns.
bool traceHolds(const Expectation& e, const std::vector<TraceEvent>& events, TraceProgress& progress) {
    // The events since a mark are new ones: look at them all again.
    if (events.size() < progress.scanned) progress = {};
    for (; progress.scanned < events.size(); ++progress.scanned) {
        const std::string& event = events[progress.scanned].text;
        if (e.check == Check::Order) {
            // The size test comes first, so that no pattern past the end is read once all are
            // found. For patterns A, B and events A, C, B, inOrder goes 1, 1, 2 and the order is
            // complete.
            progress.inOrder += progress.inOrder < e.values.size() && matchesPattern(e.values[progress.inOrder], event);
            continue;
        }
        progress.matches += matchesPattern(e.values[0], event);
        // Once seen, seen for good: the rest need not be matched.
        if (e.check == Check::Seen && progress.matches > 0) break;
    }
    // Only Seen and Order stay fulfilled as events are added. NotSeen holds until the first match,
    // and Count only while the number is exact, so 3 matches no longer satisfy a count of 2.
    switch (e.check) {
        case Check::Seen:
            return progress.matches > 0;
        case Check::NotSeen:
            return progress.matches == 0;
        case Check::Count:
            return progress.matches == e.integer;
        case Check::Order:
            return progress.inOrder == e.values.size();
        default:
            return false;
    }
}

std::optional<std::string> evaluate(const Expectation& e, const Observation& seen) {
    try {
        // A Failure thrown on the way, as for a line that names something missing, becomes an
        // ordinary mismatch. A wait can therefore go on trying until the object appears. Other
        // exceptions pass through to the caller.
        return check(e, seen);
    } catch (const Failure& f) {
        return f.message;
    }
}

}  // namespace truant::playtest
