#pragma once
// The engine: the frame loop over the core's scene tree, with the modules, the input,
// the scenes, the services the game reaches and the trace. One engine is current at a
// time (the program's, or a test's). docs/engine.md has the rules.
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/core/asset.h"
#include "platform/core/component.h"
#include "platform/core/engine_core.h"
#include "platform/core/engine_module.h"
#include "platform/core/event.h"
#include "platform/core/handle.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/random.h"
#include "platform/core/registry.h"
#include "platform/core/trace.h"
#include "platform/input/input.h"
#include "platform/services/ads.h"
#include "platform/services/app_services.h"
#include "platform/services/device.h"
#include "platform/services/settings.h"
#include "platform/time/clock.h"
#include "platform/time/routine_scheduler.h"
#include "platform/time/timed_calls.h"

namespace truant {

class SceneManager;

class Engine final : public EngineCore {
public:
    Engine();
    ~Engine();

    static Engine& current() { return static_cast<Engine&>(EngineCore::current()); }
    static bool exists() { return EngineCore::exists(); }

    // ---- the frame ----
    // Frame times outside [kShortestFrameSeconds, kLongestFrameSeconds] are bounded (see clock.h).
    void frame(double realDeltaSeconds);
    double timeScale() const { return clock_.timeScale; }
    void setTimeScale(double scale);
    float deltaTime() const { return static_cast<float>(clock_.deltaTime); }
    uint64_t frameCount() const { return clock_.frameCount; }
    bool inFrame() const { return inFrame_; }

    // ---- modules: parts of the engine the frame calls at fixed points (engine_module.h) ----
    template <class M>
    M& module() {
        if (M* m = findModule<M>()) return *m;
        auto owned = std::make_unique<M>();
        M& m = *owned;
        addModule(typeid(M), M::kStepOrder, std::move(owned));
        return m;
    }
    template <class M>
    M* findModule() const {
        return static_cast<M*>(findModule(typeid(M)));
    }

    Input& input() { return input_; }
    SceneManager& scenes() { return *scenes_; }
    Settings& settings() { return settings_; }
    Ads& ads() { return ads_; }
    // The one generator of random numbers the game draws from; seeded, so a run replays.
    Random& random() { return random_; }

    // Orientation, the pointer, opening an address, quitting: traced, then passed to the front end.
    Device& device() { return device_; }

    // ---- trace: what the game did, for the runner and playtests (trace.h) ----
    void trace(const std::string& event) { trace_.write(event); }
    Trace::Events& onTrace() { return trace_.events(); }

    // ---- used by the scene manager ----
    // Tells the modules that a scene has loaded (after its objects were created).
    void sceneLoaded();

private:
    void rebuildLists();

    void runFixedSteps();
    void runModuleFrameSteps();
    void runModuleGuiStarts();
    std::vector<EngineModule*> modulesNow() const;
    template <class Call>
    void forEachModule(const char* when, const Call& call);
    void addModule(std::type_index type, int order, std::unique_ptr<EngineModule> m);
    EngineModule* findModule(std::type_index type) const;
    static double boundedFrameTime(double seconds);
    // A hook's components in scene order, cut into runs of consecutive components of one
    // type, each run by its type's own loop.
    struct HookList {
        struct Run {
            size_t begin, count;
            HookRunner runner;
        };
        std::vector<HookEntry> entries;
        std::vector<Run> runs;
        void clear();
        void add(const HookEntry& e, HookRunner runner);
    };
    void runList(HookList& list, const char* name);

    HookList updateList_, lateList_, fixedList_, guiList_;
    uint64_t listsVersion_ = 0;  // the tree's version the lists were built from
    bool inFrame_ = false;

    struct ModuleSlot {
        std::type_index type;
        int order;
        std::unique_ptr<EngineModule> module;
    };
    std::vector<ModuleSlot> modules_;  // by step order

    Input input_;
    Settings settings_;
    Ads ads_;
    Random random_;
    std::unique_ptr<SceneManager> scenes_;
    Device device_;

    Trace trace_{clock_};
};

inline Engine& engine() { return Engine::current(); }

}  // namespace truant
