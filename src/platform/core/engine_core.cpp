/*
 * Keeps track of which engine is current and turns whatever a component throws into a log line. A
 * message goes from sendMessage through callOperation to call, which hands a caught exception to
 * reportError, so the next component still gets its turn. Routines come back by the two callbacks
 * given in the constructor: one reports their errors, the other refuses a start on an inactive
 * object.
 */
#include "platform/core/engine_core.h"

#include <stdexcept>

#include "platform/core/log.h"

namespace truant {

namespace {
// Each engine tags its ids with its own number, so a handle of one reads empty in another.
uint32_t nextEngineSerial() {
    static uint32_t last = 0;
    if (++last == 0) ++last;  // 0 is the untagged table's
    return last;
}
}  // namespace

EngineCore::EngineCore()
    : serial_(nextEngineSerial()),
      tree_(*this, serial_),
      routines_([this](ComponentId c, const std::exception_ptr& e) { reportError(c, e, "routine"); },
                [this](ComponentId c) { return routineMayStart(c); }, serial_),
      assets_(serial_) {
    // Engines nest like a stack: the destructor puts previous_ back without a check, so a newer
    // engine must go before the one it replaced.
    previous_ = current_;
    current_ = this;
}

EngineCore::~EngineCore() { current_ = previous_; }

void EngineCore::throwNoEngine() { throw std::logic_error("no engine is running"); }

// ---------------------------------------------------------------- calls

void EngineCore::reportError(ComponentId id, const std::exception_ptr& error, const char* hook) {
    std::string who = "a removed component";
    // Takes an id, not a reference, because the component may be gone by the time its error is
    // reported.
    if (Component* c = component(id)) {
        GameObject* o = object(c->objectId());
        who = c->typeName() + " on \"" + (o ? o->path() : std::string("?")) + "\"";
    }
    try {
        std::rethrow_exception(error);
    } catch (const MissingReference& e) {
        Log::error("Missing reference in " + who + " (" + hook + "): " + e.what());
    } catch (const std::exception& e) {
        Log::error("Error in " + who + " (" + hook + "): " + e.what());
    } catch (...) {
        Log::error("Error in " + who + " (" + hook + "): unknown error");
    }
}

bool EngineCore::routineMayStart(ComponentId id) {
    Component* c = component(id);
    GameObject* o = c ? object(c->objectId()) : nullptr;
    if (o && o->activeInHierarchy()) return true;
    Log::error("routine of " + (c ? c->typeName() : std::string("a removed component")) + " on \"" +
               (o ? o->path() : std::string("?")) + "\" not started: the object is inactive");
    return false;
}

void EngineCore::callOperation(Component& c, const OpInfo& op, const OpArg& arg) {
    call(c, op.name.c_str(), [&] { op.call(c, arg); });
}

void EngineCore::sendMessage(GameObject& o, std::string_view operation, const OpArg& arg) {
    ObjectId id = o.id();
    bool received = false;
    for (size_t i = 0;; ++i) {
        // An operation may add components or remove the object, so the object is looked up and its
        // count read anew on each turn; a component added meanwhile is reached too.
        GameObject* obj = object(id);
        if (!obj || i >= obj->componentCount()) break;
        Component& c = obj->component(i);
        if (const OpInfo* op = c.type().op(operation)) {
            received = true;
            callOperation(c, *op, arg);
        }
    }
    if (!received) Log::error("message \"" + std::string(operation) + "\" has no receiver on \"" + o.path() + "\"");
}

}  // namespace truant
