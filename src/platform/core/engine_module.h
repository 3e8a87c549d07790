#pragma once
// A world the engine steps in every fixed step, after the components' fixedUpdate: the
// physics world now, navigation later. The engine owns its modules: `engine().module<M>()`
// makes one on first use. Each fixed step calls the modules in the order of their
// `kStepOrder` (lower first; ties in the order made). Modules go with the engine, after
// the scene's objects have been removed.
namespace truant {

class EngineModule {
public:
    EngineModule() = default;
    EngineModule(const EngineModule&) = delete;
    EngineModule& operator=(const EngineModule&) = delete;
    virtual ~EngineModule() = default;

    // One fixed step of `seconds` of game time.
    virtual void fixedStep(double seconds) = 0;
};

}  // namespace truant
