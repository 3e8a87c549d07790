/*
 * Routes Java calls to an installed bridge or to an in-memory model of intents and an activity.
 * The model keeps a table from reference numbers to objects: findClass, newObject and
 * currentActivity add entries, call looks them up, and release removes them. Sending runs from a
 * class to a new intent, through its setters, to startActivity, which records a copy and traces
 * it. Each reference handed out is an entry of its own, so each needs its own release.
 */
#include "platform/services/android_bridge.h"

#include "platform/engine/engine.h"

namespace truant::android {

namespace {

constexpr const char* kIntentClass = "android.content.Intent";
constexpr const char* kActivityClass = "android.app.Activity";
constexpr const char* kActionSend = "android.intent.action.SEND";

const std::map<std::string, std::string>& intentConstants() {
    static const std::map<std::string, std::string> constants = {
        {"ACTION_SEND", kActionSend},
        {"ACTION_VIEW", "android.intent.action.VIEW"},
        {"EXTRA_SUBJECT", "android.intent.extra.SUBJECT"},
        {"EXTRA_TEXT", "android.intent.extra.TEXT"},
    };
    return constants;
}

// Being local, the static is constructed on first use, whatever the order of other static
// initialisers. Null means that no device bridge is installed.
std::unique_ptr<Bridge>& deviceBridge() {
    static std::unique_ptr<Bridge> device;
    return device;
}

// A trace argument in double quotes; quotes and backslashes inside are escaped.
std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

const std::string* asString(const std::vector<JavaValue>& args, size_t i) {
    return i < args.size() ? std::get_if<std::string>(&args[i]) : nullptr;
}

// A send intent whole: its action, type, subject and text, then any other extra as its
// key and value, in the order put.
std::string shareLine(const StandInBridge::SentIntent& intent) {
    const std::string& subjectKey = intentConstants().at("EXTRA_SUBJECT");
    const std::string& textKey = intentConstants().at("EXTRA_TEXT");
    std::string subject, text, others;
    // If a key was put twice, the later subject or text wins, while other extras appear each time.
    for (auto& [k, v] : intent.extras) {
        if (k == subjectKey)
            subject = v;
        else if (k == textKey)
            text = v;
        else
            others += " " + quoted(k) + " " + quoted(v);
    }
    const std::string& s = subject;
    const std::string& t = text;
    return "share " + quoted(intent.action) + " " + quoted(intent.type) + " " + quoted(s) + " " + quoted(t) + others;
}

}  // namespace

StandInBridge& standIn() {
    static StandInBridge bridge;
    return bridge;
}

// Chosen anew on every call. A JavaObject releases through whichever bridge is current, and
// reference numbers mean nothing to another bridge, so install one before creating any.
Bridge& bridge() {
    if (auto& device = deviceBridge()) return *device;
    return standIn();
}

void installBridge(std::unique_ptr<Bridge> device) { deviceBridge() = std::move(device); }

std::string JavaClass::getStaticString(const std::string& field) const {
    JavaValue v = bridge().getStatic(ref_, field);
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    // The value may be an object reference, which would stay live if it were not released before
    // the throw.
    discard(v);
    throw JavaError("static field " + name_ + "." + field + " is not a String");
}

JavaObject currentActivity() { return JavaObject(bridge().currentActivity()); }

// ---- the stand-in

JavaRef StandInBridge::add(Object o) {
    // Numbers start at 1, which leaves 0 for null, and release does not hand a number back for
    // reuse.
    JavaRef ref = next_++;
    objects_.emplace(ref, std::move(o));
    return ref;
}

// Zero, released and unknown references all fail the same way. The result stays valid while add
// inserts other entries, because std::map does not move its nodes.
const StandInBridge::Object& StandInBridge::resolve(JavaRef ref, const char* what) const {
    auto it = objects_.find(ref);
    if (it == objects_.end()) throw JavaError(std::string("java.lang.NullPointerException: ") + what + " on null");
    return it->second;
}

JavaRef StandInBridge::findClass(const std::string& name) {
    if (name != kIntentClass && name != kActivityClass) throw JavaError("java.lang.ClassNotFoundException: " + name);
    return add({name, true, nullptr});
}

JavaValue StandInBridge::getStatic(JavaRef cls, const std::string& field) {
    const Object& c = resolve(cls, "static field");
    if (c.className == kIntentClass)
        if (auto it = intentConstants().find(field); it != intentConstants().end()) return it->second;
    throw JavaError("java.lang.NoSuchFieldError: " + c.className + "." + field);
}

JavaRef StandInBridge::newObject(JavaRef cls, const std::vector<JavaValue>& args) {
    const Object& c = resolve(cls, "constructor");
    if (!c.isClass || c.className != kIntentClass || !args.empty())
        throw JavaError("java.lang.NoSuchMethodError: " + c.className + ".<init> with " + std::to_string(args.size()) +
                        " arguments");
    return add({c.className, false, std::make_shared<SentIntent>()});
}

JavaValue StandInBridge::call(JavaRef object, const std::string& method, const std::vector<JavaValue>& args) {
    const Object& o = resolve(object, method.c_str());
    // Each setter adds a new entry that shares the same intent: after setAction, the old and new
    // references both see the action, and releasing one leaves the other usable.
    if (!o.isClass && o.intent) {
        // Intent setters return the intent itself.
        auto self = [&] { return JavaObjectRef{add({o.className, false, o.intent})}; };
        const std::string* first = asString(args, 0);
        if (method == "setAction" && args.size() == 1 && first) {
            o.intent->action = *first;
            return self();
        }
        if (method == "setType" && args.size() == 1 && first) {
            o.intent->type = *first;
            return self();
        }
        // An extra that is not a string, as in putExtra("k", 5), falls through to
        // NoSuchMethodError.
        if (method == "putExtra" && args.size() == 2 && first && asString(args, 1)) {
            o.intent->extras.emplace_back(*first, *asString(args, 1));
            return self();
        }
    }
    if (!o.isClass && o.className == kActivityClass && method == "startActivity" && args.size() == 1) {
        auto* target = std::get_if<JavaObjectRef>(&args[0]);
        // An argument that is no object counts as reference 0, so it fails as null.
        const Object& intent = resolve(target ? target->ref : 0, "startActivity");
        if (!intent.intent) throw JavaError("java.lang.ClassCastException: startActivity needs an Intent");
        // A copy, so later setters on the intent do not alter the record.
        sent_.push_back(*intent.intent);
        const SentIntent& s = sent_.back();
        // The intent is recorded even with no engine; only the trace needs one.
        if (Engine::exists()) {
            if (s.action == kActionSend)
                Engine::current().trace(shareLine(s));
            else
                Engine::current().trace("intent " + s.action);
        }
        return {};
    }
    throw JavaError("java.lang.NoSuchMethodError: " + o.className + "." + method + " with " +
                    std::to_string(args.size()) + " arguments");
}

JavaRef StandInBridge::currentActivity() { return add({kActivityClass, false, nullptr}); }

void StandInBridge::release(JavaRef ref) { objects_.erase(ref); }

}  // namespace truant::android
