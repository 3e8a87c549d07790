#pragma once
// The bridge to the Android runtime: Java classes by name, their static fields, new
// objects, method calls with arguments, and the activity that hosts the game. The game
// talks to it through JavaClass and JavaObject; the bridge behind them is the device's
// (docs/android-bridge.md) or, on every other machine, the stand-in below, which keeps
// a small model of the few Android classes the game uses and records the intents sent.
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace truant::android {

// A reference to a Java object or class held by the bridge; 0 is null.
using JavaRef = std::uint32_t;

// A Java value crossing the bridge: nothing (void or null), boolean, int, String, object.
struct JavaObjectRef {
    JavaRef ref = 0;
};
using JavaValue = std::variant<std::monostate, bool, int, std::string, JavaObjectRef>;

// A Java exception or a failed look-up (no such class, field or method).
class JavaError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Bridge {
public:
    virtual ~Bridge() = default;
    // Every returned reference is the caller's to release.
    virtual JavaRef findClass(const std::string& name) = 0;
    virtual JavaValue getStatic(JavaRef cls, const std::string& field) = 0;
    virtual JavaRef newObject(JavaRef cls, const std::vector<JavaValue>& args) = 0;
    virtual JavaValue call(JavaRef object, const std::string& method, const std::vector<JavaValue>& args) = 0;
    // The activity that hosts the game.
    virtual JavaRef currentActivity() = 0;
    virtual void release(JavaRef ref) = 0;
};

// The bridge in use: the installed one, else the stand-in.
Bridge& bridge();
// Installs the device's bridge; null goes back to the stand-in.
void installBridge(std::unique_ptr<Bridge> device);

// An owned reference to a Java object; released when it goes.
class JavaObject {
public:
    JavaObject() = default;
    explicit JavaObject(JavaRef ref) : ref_(ref) {}
    // A new object of the named class, through its constructor taking `args`.
    template <class... A>
    static JavaObject create(const std::string& className, A&&... args);
    JavaObject(JavaObject&& o) noexcept : ref_(std::exchange(o.ref_, 0)) {}
    JavaObject& operator=(JavaObject&& o) noexcept {
        if (this != &o) {
            reset();
            ref_ = std::exchange(o.ref_, 0);
        }
        return *this;
    }
    JavaObject(const JavaObject&) = delete;
    JavaObject& operator=(const JavaObject&) = delete;
    ~JavaObject() { reset(); }

    JavaRef ref() const { return ref_; }
    explicit operator bool() const { return ref_ != 0; }

    // Calls `method` with the arguments; the result is not kept.
    template <class... A>
    void call(const std::string& method, A&&... args) const {
        discard(bridge().call(ref_, method, {toValue(std::forward<A>(args))...}));
    }
    // Calls `method` for the object it returns (null when it returns none).
    template <class... A>
    JavaObject callObject(const std::string& method, A&&... args) const {
        JavaValue v = bridge().call(ref_, method, {toValue(std::forward<A>(args))...});
        if (auto* o = std::get_if<JavaObjectRef>(&v)) return JavaObject(o->ref);
        return {};
    }

    static JavaValue toValue(const JavaObject& o) { return JavaObjectRef{o.ref()}; }
    static JavaValue toValue(const std::string& s) { return s; }
    static JavaValue toValue(const char* s) { return std::string(s); }
    static JavaValue toValue(int i) { return i; }
    static JavaValue toValue(bool b) { return b; }

protected:
    static void discard(const JavaValue& v) {
        if (auto* o = std::get_if<JavaObjectRef>(&v); o && o->ref) bridge().release(o->ref);
    }
    void reset() {
        if (ref_) bridge().release(std::exchange(ref_, 0));
    }
    JavaRef ref_ = 0;
};

// A Java class by name, for its static fields and constructors.
class JavaClass : public JavaObject {
public:
    explicit JavaClass(const std::string& name) : JavaObject(bridge().findClass(name)), name_(name) {}
    const std::string& name() const { return name_; }

    // The value of a static String field (a constant such as "ACTION_SEND").
    std::string getStaticString(const std::string& field) const;

    template <class... A>
    JavaObject newObject(A&&... args) const {
        return JavaObject(bridge().newObject(ref_, {toValue(std::forward<A>(args))...}));
    }

private:
    std::string name_;
};

template <class... A>
JavaObject JavaObject::create(const std::string& className, A&&... args) {
    return JavaClass(className).newObject(std::forward<A>(args)...);
}

// The hosting activity, owned.
JavaObject currentActivity();

// ---- the stand-in --------------------------------------------------------------

// Models android.content.Intent (its constants, setAction, setType, putExtra with
// String extras) and an activity whose startActivity records the intent. Each intent
// sent is traced: a send intent whole, as `share "ACTION" "TYPE" "SUBJECT" "TEXT"` (then
// any other extra as "KEY" "VALUE"), any other as `intent ACTION`.
class StandInBridge : public Bridge {
public:
    struct SentIntent {
        std::string action;
        std::string type;
        std::vector<std::pair<std::string, std::string>> extras;  // in the order put
    };

    JavaRef findClass(const std::string& name) override;
    JavaValue getStatic(JavaRef cls, const std::string& field) override;
    JavaRef newObject(JavaRef cls, const std::vector<JavaValue>& args) override;
    JavaValue call(JavaRef object, const std::string& method, const std::vector<JavaValue>& args) override;
    JavaRef currentActivity() override;
    void release(JavaRef ref) override;

    const std::vector<SentIntent>& sent() const { return sent_; }
    void clearSent() { sent_.clear(); }
    size_t liveReferences() const { return objects_.size(); }

private:
    struct Object {
        std::string className;
        bool isClass = false;
        std::shared_ptr<SentIntent> intent;  // shared by every reference to one intent
    };
    const Object& resolve(JavaRef ref, const char* what) const;
    JavaRef add(Object o);

    std::map<JavaRef, Object> objects_;
    JavaRef next_ = 1;
    std::vector<SentIntent> sent_;
};

// The stand-in (whether or not a device bridge is installed).
StandInBridge& standIn();

}  // namespace truant::android
