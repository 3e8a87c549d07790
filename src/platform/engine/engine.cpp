#include "platform/engine/engine.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/scene_manager.h"

namespace truant {

Engine::Engine()
    : scenes_(std::make_unique<SceneManager>(*this)),
      device_([this](const std::string& event) { trace(event); }, settings_) {}

Engine::~Engine() {
    // Whoever listened to the trace may be gone already; the teardown is not traced.
    trace_.close();
    // The scene goes first, with its notifications, while every service is still there;
    // the store is saved after it, with whatever those hooks wrote.
    clearScene();
    settings_.save();
    scenes_.reset();
    // The scene's components have left the modules' worlds; the worlds go now.
    modules_.clear();
    routines_.clear();
    timedCalls_.clear();
    // Templates and scenes still being built are detached roots: the object table
    // frees them with the engine.
    assets_.onRemove.disconnectAll();
    assets_.clear();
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

void Engine::HookList::clear() {
    entries.clear();
    runs.clear();
}

void Engine::HookList::add(const HookEntry& e, HookRunner runner) {
    if (runs.empty() || runs.back().runner != runner) runs.push_back(Run{entries.size(), 0, runner});
    entries.push_back(e);
    ++runs.back().count;
}

void Engine::rebuildLists() {
    updateList_.clear();
    lateList_.clear();
    fixedList_.clear();
    guiList_.clear();
    // Inactive objects' components are listed too (mayRun passes them over), so that
    // turning objects on and off does not rebuild the lists.
    tree_.forEachObject(
        [&](GameObject& o) {
            for (size_t i = 0; i < o.componentCount(); ++i) {
                Component& c = o.component(i);
                const HookRunners& h = c.type().hooks;
                HookEntry e{&c, c.id().index};
                if (h.update) updateList_.add(e, h.update);
                if (h.lateUpdate) lateList_.add(e, h.lateUpdate);
                if (h.fixedUpdate) fixedList_.add(e, h.fixedUpdate);
                if (h.gui) guiList_.add(e, h.gui);
            }
            return true;
        },
        true);
    listsVersion_ = tree_.version();
}

void Engine::runList(HookList& list, const char* name) {
    if (listsVersion_ != tree_.version()) rebuildLists();
    // The lists are built again only here, never while one runs. The tree's table by
    // slot says whether each component may run now; it reads false for a component a
    // hook freed at once (a scene loaded from inside a frame), and for a new one in its
    // slot until that one's first run, which is in a later frame: an entry whose slot may
    // run still points at its live component.
    const HookEntry* entries = list.entries.data();
    const HookList::Run* runs = list.runs.data();
    const size_t count = list.runs.size();
    for (size_t i = 0; i < count; ++i) runs[i].runner(*this, entries + runs[i].begin, runs[i].count, name);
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
        runList(fixedList_, "fixed step");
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

// One module's failure is logged and the others still get their call.
template <class Call>
void Engine::forEachModule(const char* when, const Call& call) {
    for (EngineModule* m : modulesNow()) {
        try {
            call(*m);
        } catch (const std::exception& e) {
            Log::error(std::string("Error in ") + when + ": " + e.what());
        }
    }
}

void Engine::runModuleFrameSteps() {
    forEachModule("a frame step of the engine", [this](EngineModule& m) { m.frameStep(clock_.deltaTime); });
}

void Engine::runModuleGuiStarts() {
    forEachModule("the engine before the GUI calls", [](EngineModule& m) { m.beginGui(); });
}

void Engine::sceneLoaded() {
    forEachModule("the engine after a scene loaded", [](EngineModule& m) { m.sceneLoaded(); });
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
    runList(updateList_, "per frame");
    // 5. timed calls, then routines
    timedCalls_.runDue(clock_.time, [this](ComponentId id, const OpInfo& op) {
        if (Component* c = component(id)) callOperation(*c, op);
    });
    routines_.resumeDue(clock_.time, clock_.frameCount);
    // 5b. the modules' frame steps: navigation
    runModuleFrameSteps();
    // 6. late per-frame calls
    runList(lateList_, "late per frame");
    // 7. GUI drawing: labels are drawn afresh every frame
    runModuleGuiStarts();
    runList(guiList_, "GUI");
    // 8. end of frame
    routines_.resumeEndOfFrame(clock_.time, clock_.frameCount);
    tree_.processRemovals();
    scenes_->endOfFrame();
    settings_.saveIfDue();
    inFrame_ = false;
}

}  // namespace truant
