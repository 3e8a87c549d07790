#pragma once
// A part of the engine that the frame calls at fixed points: the physics world in every
// fixed step, after the components' fixedUpdate; the navigation world once per frame,
// after the timed calls and routines; the GUI's labels before the GUI calls. The engine
// owns its modules: `engine().module<M>()` makes one
// on first use. Each step calls the modules in the order of their `kStepOrder` (lower
// first; ties in the order made). Modules go with the engine, after the scene's objects
// have been removed.
namespace truant {

class EngineModule {
public:
    EngineModule() = default;
    EngineModule(const EngineModule&) = delete;
    EngineModule& operator=(const EngineModule&) = delete;
    virtual ~EngineModule() = default;

    // One fixed step of `seconds` of game time.
    virtual void fixedStep(double seconds) {}
    // Once per frame, with the frame's game time (0 while paused).
    virtual void frameStep(double seconds) {}
    // Before the frame's GUI calls (onGUI).
    virtual void beginGui() {}
    // A scene has just been loaded: its objects are in the scene and created.
    virtual void sceneLoaded() {}
};

}  // namespace truant
