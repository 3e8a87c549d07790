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
    bool triggerSet(const std::string& name) const;
    void play(const std::string& state, int layer = 0);
    void crossFadeInFixedTime(const std::string& state, float seconds, int layer = 0);
    std::string currentState(int layer = 0) const;

    void onEnable() override;
    void onDisable() override;
};

}  // namespace truant
