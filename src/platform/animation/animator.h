#pragma once
// The animation controller component: parameters, states on layers, cross-fades. Clip
// playback belongs to the window front end; every call is traced.
#include <map>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/scene/assets.h"

namespace truant {

class Animator : public Component {
public:
    Asset<AnimationControllerAsset> controller;

    void setBool(const std::string& name, bool v);
    bool getBool(const std::string& name) const;
    void setInteger(const std::string& name, int v);
    int getInteger(const std::string& name) const;
    void setFloat(const std::string& name, float v);
    float getFloat(const std::string& name) const;
    void setTrigger(const std::string& name);
    void resetTrigger(const std::string& name);
    bool triggerSet(const std::string& name) const;
    void play(const std::string& state, int layer = 0);
    void crossFadeInFixedTime(const std::string& state, float seconds, int layer = 0);
    // Each layer starts in its first state; "" for a layer the controller does not have.
    std::string currentState(int layer = 0) const;
    bool hasState(const std::string& state, int layer) const;

    void onEnable() override;
    void onDisable() override;

    // play on layer 0, for scene events and playtests (operations take one argument).
    void playState(const std::string& state) { play(state, 0); }

private:
    // The parameter of that name and type, or null after a warning line.
    const AnimationControllerAsset::Parameter* parameter(const std::string& name, AnimatorParameterType type) const;
    // The controller's layer, or null after a warning line.
    const std::vector<std::string>* layerStates(int layer) const;
    // Makes `state` the layer's current state; false, with a warning, when it has none such.
    bool enterState(const std::string& state, int layer);
    void warn(const std::string& what) const;
    void traceEvent(const std::string& what) const;

    std::map<std::string, bool> bools_;
    std::map<std::string, int> ints_;
    std::map<std::string, float> floats_;
    std::map<std::string, bool> triggers_;
    std::map<int, std::string> states_;  // layers that left their first state
};

}  // namespace truant
