#include "platform/core/engine.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/scene_manager.h"
#include "platform/ui/widgets.h"

namespace truant {

namespace {
Engine* g_current = nullptr;

// Each engine tags its ids with its own number, so a handle of one reads empty in another.
uint32_t nextEngineSerial() {
    static uint32_t last = 0;
    if (++last == 0) ++last;  // 0 is the untagged table's
    return last;
}
}  // namespace

Engine::Engine()
    : serial_(nextEngineSerial()),
      tree_(*this, serial_),
      routines_([this](ComponentId c, std::exception_ptr e) { reportError(c, e, "routine"); },
                [this](ComponentId c) { return routineMayStart(c); }, serial_),
      assets_(serial_),
      scenes_(std::make_unique<SceneManager>(*this)) {
    previous_ = g_current;
    g_current = this;
    logToken_ = Log::addSink(
        [this](LogLevel level, const std::string& line) { trace(std::string(logLevelName(level)) + " " + line); });
}

Engine::~Engine() {
    // Whoever listened to the trace may be gone already; the teardown is not traced.
    traceSinks_.clear();
    // The scene goes first, with its notifications, while every service is still there;
    // the store is saved after it, with whatever those hooks wrote.
    clearScene();
    settings_.save();
    Log::removeSink(logToken_);
    scenes_.reset();
    // The scene's components have left the modules' worlds; the worlds go now.
    modules_.clear();
    routines_.clear();
    timedCalls_.clear();
    // Templates and scenes still being built are detached roots: the object table
    // frees them with the engine.
    assets_.onRemove = nullptr;
    assets_.clear();
    g_current = previous_;
}

Engine& Engine::current() {
    if (!g_current) throw std::logic_error("no engine is running");
    return *g_current;
}

bool Engine::exists() { return g_current != nullptr; }

// ---------------------------------------------------------------- calls

void Engine::reportError(ComponentId id, std::exception_ptr error, const char* hook) {
    std::string who = "a removed component";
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

bool Engine::routineMayStart(ComponentId id) {
    Component* c = component(id);
    GameObject* o = c ? object(c->objectId()) : nullptr;
    if (o && o->activeInHierarchy()) return true;
    Log::error("routine of " + (c ? c->typeName() : std::string("a removed component")) + " on \"" +
               (o ? o->path() : std::string("?")) + "\" not started: the object is inactive");
    return false;
}

void Engine::callOperation(Component& c, const OpInfo& op, const OpArg& arg) {
    call(c, op.name.c_str(), [&] { op.call(c, arg); });
}

void Engine::sendMessage(GameObject& o, std::string_view operation, const OpArg& arg) {
    ObjectId id = o.id();
    bool received = false;
    for (size_t i = 0;; ++i) {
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

// ---------------------------------------------------------------- the frame

void Engine::setTimeScale(double scale) {
    // A scale the clock cannot take would poison game time for the rest of the run.
    constexpr double kMaxTimeScale = 100.0;
    if (!std::isfinite(scale)) {
        Log::error("time scale " + formatNumber(scale) + " is not a number: kept at " + formatNumber(clock_.timeScale));
        return;
    }
    if (scale > kMaxTimeScale) {
        Log::error("time scale " + formatNumber(scale) + " is too large: counted as 100");
        scale = kMaxTimeScale;
    }
    clock_.timeScale = scale < 0.0 ? 0.0 : scale;
}

void Engine::rebuildLists() {
    updateList_.clear();
    lateList_.clear();
    fixedList_.clear();
    guiList_.clear();
    tree_.forEachObject(
        [&](GameObject& o) {
            for (size_t i = 0; i < o.componentCount(); ++i) {
                Component& c = o.component(i);
                const HookFlags& h = c.type().hooks;
                HotEntry e{&c, c.id()};
                if (h.update) updateList_.push_back(e);
                if (h.lateUpdate) lateList_.push_back(e);
                if (h.fixedUpdate) fixedList_.push_back(e);
                if (h.gui) guiList_.push_back(e);
            }
            return true;
        },
        false);
    listsVersion_ = tree_.version();
}

template <class Hook>
void Engine::runList(std::vector<HotEntry>& list, const char* name, Hook hook) {
    if (listsVersion_ != tree_.version()) rebuildLists();
    // The list is not rebuilt while it runs, and the flags say whether each component
    // may run now. Removals wait for the end of the frame, so the pointers stay good
    // unless a hook frees components at once (a scene loaded from inside a frame):
    // from then on each entry is looked up by its id.
    const uint64_t freed = tree_.componentsFreed();
    const HotEntry* entries = list.data();
    const size_t count = list.size();
    constexpr size_t kAhead = 16;  // components are scattered in memory: fetch ahead
    for (size_t i = 0; i < count; ++i) {
        if (i + kAhead < count) __builtin_prefetch(entries[i + kAhead].component);
        Component* c = tree_.componentsFreed() == freed ? entries[i].component : component(entries[i].id);
        if (c && c->isActiveAndEnabled() && c->hasStarted()) call(*c, name, [&] { hook(*c); });
    }
}

void Engine::runFixedSteps() {
    constexpr double kEpsilon = 1e-9;
    clock_.fixedAccumulator += clock_.deltaTime;
    for (int i = 0; clock_.fixedAccumulator + kEpsilon >= clock_.fixedDeltaTime; ++i) {
        if (i == kMaxFixedStepsPerFrame) {
            // A frame this long cannot be caught up with: what is left of a step stays.
            clock_.fixedAccumulator = std::fmod(clock_.fixedAccumulator, clock_.fixedDeltaTime);
            break;
        }
        clock_.fixedAccumulator -= clock_.fixedDeltaTime;
        clock_.fixedTime += clock_.fixedDeltaTime;
        runList(fixedList_, "fixed step", [](Component& c) { c.fixedUpdate(); });
        // A module made during this step is stepped from the next one on.
        for (EngineModule* m : modulesNow()) {
            try {
                m->fixedStep(clock_.fixedDeltaTime);
            } catch (const std::exception& e) {
                Log::error(std::string("Error in a fixed step of the engine: ") + e.what());
            }
        }
    }
}

std::vector<EngineModule*> Engine::modulesNow() const {
    std::vector<EngineModule*> out;
    out.reserve(modules_.size());
    for (auto& slot : modules_) out.push_back(slot.module.get());
    return out;
}

void Engine::runModuleFrameSteps() {
    for (EngineModule* m : modulesNow()) {
        try {
            m->frameStep(clock_.deltaTime);
        } catch (const std::exception& e) {
            Log::error(std::string("Error in a frame step of the engine: ") + e.what());
        }
    }
}

void Engine::sceneLoaded() {
    for (EngineModule* m : modulesNow()) {
        try {
            m->sceneLoaded();
        } catch (const std::exception& e) {
            Log::error(std::string("Error in the engine after a scene loaded: ") + e.what());
        }
    }
}

void Engine::addModule(std::type_index type, int order, std::unique_ptr<EngineModule> m) {
    auto at = std::find_if(modules_.begin(), modules_.end(), [&](const ModuleSlot& s) { return s.order > order; });
    modules_.insert(at, ModuleSlot{type, order, std::move(m)});
}

EngineModule* Engine::findModule(std::type_index type) const {
    for (auto& slot : modules_)
        if (slot.type == type) return slot.module.get();
    return nullptr;
}

double Engine::boundedFrameTime(double seconds) {
    if (!std::isfinite(seconds)) {
        Log::error("frame time " + formatNumber(seconds) + " is not a number of seconds: counted as 0");
        return 0.0;
    }
    if (seconds > kLongestFrameSeconds) {
        Log::error("frame time " + formatNumber(seconds) + " s is longer than an hour: counted as " +
                   formatNumber(kLongestFrameSeconds) + " s");
        return kLongestFrameSeconds;
    }
    return seconds < kShortestFrameSeconds ? 0.0 : seconds;
}

void Engine::frame(double realDeltaSeconds) {
    realDeltaSeconds = boundedFrameTime(realDeltaSeconds);
    inFrame_ = true;
    clock_.frameCount += 1;
    clock_.unscaledDeltaTime = realDeltaSeconds;
    clock_.deltaTime = realDeltaSeconds * clock_.timeScale;
    clock_.unscaledTime += realDeltaSeconds;
    clock_.time += clock_.deltaTime;

    // 1. input
    input_.beginFrame();
    // 2. first runs
    tree_.runStarts();
    // 3. fixed steps and physics
    runFixedSteps();
    // 4. per-frame calls
    runList(updateList_, "per frame", [](Component& c) { c.update(); });
    // 5. timed calls, then routines
    timedCalls_.runDue(clock_.time, [this](ComponentId id, const OpInfo& op) {
        if (Component* c = component(id)) callOperation(*c, op);
    });
    routines_.resumeDue(clock_.time, clock_.frameCount);
    // 5b. the modules' frame steps: navigation
    runModuleFrameSteps();
    // 6. late per-frame calls
    runList(lateList_, "late per frame", [](Component& c) { c.lateUpdate(); });
    // 7. GUI drawing: labels are drawn afresh every frame
    gui::beginFrame();
    runList(guiList_, "GUI", [](Component& c) { c.onGUI(); });
    // 8. end of frame
    routines_.resumeEndOfFrame(clock_.time, clock_.frameCount);
    tree_.processRemovals();
    scenes_->endOfFrame();
    settings_.saveIfDue();
    inFrame_ = false;
}

// ---------------------------------------------------------------- device and trace

void Engine::setOrientation(ScreenOrientation o) {
    app_->setOrientation(o);
    trace(std::string("orientation ") + orientationName(o));
}

void Engine::setCursorVisible(bool visible) {
    app_->setCursorVisible(visible);
    trace(visible ? "cursor visible" : "cursor hidden");
}

void Engine::setCursorLock(CursorLockMode mode) {
    app_->setCursorLock(mode);
    trace(mode == CursorLockMode::Locked     ? "cursor locked"
          : mode == CursorLockMode::Confined ? "cursor confined"
                                             : "cursor none");
}

bool Engine::openUrl(const std::string& address) {
    auto startsWith = [&](std::string_view p) { return address.rfind(p, 0) == 0; };
    bool bad = !(startsWith("http://") || startsWith("https://")) ||
               address.find_first_of(" \t\r\n\"'<>\\`") != std::string::npos;
    if (bad) {
        Log::error("refused to open \"" + address + "\": only http and https addresses are opened");
        return false;
    }
    trace("url " + address);
    app_->openUrl(address);
    return true;
}

void Engine::quit() {
    quitRequested_ = true;
    trace("quit");
    app_->quit();
}

int Engine::addTraceSink(TraceSink sink) {
    traceSinks_.push_back({nextTraceToken_, std::move(sink)});
    return nextTraceToken_++;
}

void Engine::removeTraceSink(int token) {
    std::erase_if(traceSinks_, [&](const TraceEntry& e) { return e.token == token; });
}

void Engine::trace(const std::string& event) {
    for (size_t i = 0; i < traceSinks_.size(); ++i) traceSinks_[i].sink(clock_.frameCount, clock_.unscaledTime, event);
}

// ---------------------------------------------------------------- weak-reference glue

namespace detail {
GameObject* resolveObject(ObjectId id) { return Engine::exists() ? Engine::current().object(id) : nullptr; }
Component* resolveComponent(ComponentId id) { return Engine::exists() ? Engine::current().component(id) : nullptr; }
AssetBase* resolveAsset(AssetId id) { return Engine::exists() ? Engine::current().assets().get(id) : nullptr; }
ObjectId idOf(const GameObject& o) { return o.id(); }
ObjectId idOf(const Transform& t) { return t.objectId(); }
ComponentId idOf(const Component& c) { return c.id(); }
AssetId idOf(const AssetBase& a) { return a.id(); }
Transform& transformOf(GameObject& o) { return o.transform(); }
std::string describeEmpty(const char* typeName, const char* label) {
    if (label) return std::string("field ") + label + " (" + typeName + ") is empty";
    return std::string("a ") + typeName + " reference is empty";
}
ComponentId findComponentOn(ObjectId object, const TypeInfo& type) {
    GameObject* o = resolveObject(object);
    Component* c = o ? o->findComponent(type) : nullptr;
    return c ? c->id() : ComponentId{};
}
ObjectId objectOfComponent(ComponentId id) {
    Component* c = resolveComponent(id);
    return c ? c->gameObject().id() : ObjectId{};
}
std::string assetName(AssetId id) {
    AssetBase* a = resolveAsset(id);
    return a ? a->name() : "none";
}
const char* assetKind(AssetId id) {
    AssetBase* a = resolveAsset(id);
    return a ? a->kind() : "none";
}
const TypeInfo* componentTypeByName(std::string_view name) { return Registry::instance().find(name); }
bool isRegisteredComponentType(std::string_view name) { return componentTypeByName(name) != nullptr; }
}  // namespace detail

std::string objectPath(ObjectId id) {
    GameObject* o = detail::resolveObject(id);
    return o ? o->path() : "none";
}

}  // namespace truant
