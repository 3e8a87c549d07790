/*
 * Checks parameter and state requests against the controller asset and records the accepted ones
 * in maps; no clip advances and no transition is evaluated here. Parameter setters and getters go
 * through parameter(), which wants both name and type to match, while play and
 * crossFadeInFixedTime go through enterState, which wants the state to be listed on the layer.
 * Refusals become log warnings and leave the maps as they were. The maps hold only what was
 * explicitly set, so reads fall back to false, zero or the layer's first state.
 */
#include "platform/animation/animator.h"

#include <algorithm>

#include "platform/core/registration.h"
#include "platform/engine/engine.h"

namespace truant {

namespace {
const char* typeWord(AnimatorParameterType t) {
    switch (t) {
        case AnimatorParameterType::Bool:
            return "bool";
        case AnimatorParameterType::Int:
            return "int";
        case AnimatorParameterType::Float:
            return "float";
        case AnimatorParameterType::Trigger:
            return "trigger";
    }
    // Reached only by a value outside the enumerators above, which keeps the warning text
    // printable.
    return "parameter";
}
}  // namespace

void Animator::warn(const std::string& what) const {
    Log::warning("Animator on \"" + gameObject().path() + "\": " + what);
}

void Animator::traceEvent(const std::string& what) const {
    Engine::current().trace("anim " + gameObject().path() + " " + what);
}

// The first parameter with the name decides the outcome: if its type differs, the search ends
// there with a mismatch warning. Asking for an Int under the name of a Bool therefore reports the
// wrong type rather than a missing parameter.
const AnimationControllerAsset::Parameter* Animator::parameter(const std::string& name,
                                                               AnimatorParameterType type) const {
    const AnimationControllerAsset* c = controller.get();
    if (!c) {
        warn("no controller, parameter \"" + name + "\" ignored");
        return nullptr;
    }
    for (auto& p : c->parameters) {
        if (p.name != name) continue;
        if (p.type == type) return &p;
        warn("parameter \"" + name + "\" is a " + typeWord(p.type) + ", not a " + typeWord(type));
        return nullptr;
    }
    warn("no parameter \"" + name + "\"");
    return nullptr;
}

// Valid layers run from 0 to size - 1: with two layers, 0 and 1 pass while -1 and 2 warn. The
// result points into the controller asset, so use it at once and do not store it.
const std::vector<std::string>* Animator::layerStates(int layer) const {
    const AnimationControllerAsset* c = controller.get();
    if (!c) {
        warn("no controller, layer " + std::to_string(layer) + " ignored");
        return nullptr;
    }
    if (layer < 0 || static_cast<size_t>(layer) >= c->layers.size()) {
        warn("no layer " + std::to_string(layer));
        return nullptr;
    }
    return &c->layers[static_cast<size_t>(layer)];
}

// An accepted set is traced even when the value does not change, so the trace shows calls and not
// transitions.
void Animator::setBool(const std::string& name, bool v) {
    if (!parameter(name, AnimatorParameterType::Bool)) return;
    bools_[name] = v;
    traceEvent("set " + name + (v ? " true" : " false"));
}

bool Animator::getBool(const std::string& name) const {
    if (!parameter(name, AnimatorParameterType::Bool)) return false;
    // A declared bool that was never set has no entry and reads false without a warning; only an
    // undeclared or mistyped name warns.
    auto it = bools_.find(name);
    return it != bools_.end() && it->second;
}

void Animator::setInteger(const std::string& name, int v) {
    if (!parameter(name, AnimatorParameterType::Int)) return;
    ints_[name] = v;
    traceEvent("set " + name + " " + std::to_string(v));
}

int Animator::getInteger(const std::string& name) const {
    if (!parameter(name, AnimatorParameterType::Int)) return 0;
    // find is used because operator[] would insert an entry and cannot be called from a const
    // method.
    auto it = ints_.find(name);
    return it == ints_.end() ? 0 : it->second;
}

void Animator::setFloat(const std::string& name, float v) {
    if (!parameter(name, AnimatorParameterType::Float)) return;
    floats_[name] = v;
    traceEvent("set " + name + " " + formatNumber(v));
}

float Animator::getFloat(const std::string& name) const {
    if (!parameter(name, AnimatorParameterType::Float)) return 0.0f;
    auto it = floats_.find(name);
    return it == floats_.end() ? 0.0f : it->second;
}

// A trigger stays set through later state changes, since nothing in this class consumes it;
// resetTrigger is what clears it.
void Animator::setTrigger(const std::string& name) {
    if (!parameter(name, AnimatorParameterType::Trigger)) return;
    triggers_[name] = true;
    traceEvent("trigger " + name);
}

// Unlike the setters, a reset writes no trace line.
void Animator::resetTrigger(const std::string& name) {
    if (!parameter(name, AnimatorParameterType::Trigger)) return;
    triggers_[name] = false;
}

bool Animator::triggerSet(const std::string& name) const {
    if (!parameter(name, AnimatorParameterType::Trigger)) return false;
    auto it = triggers_.find(name);
    return it != triggers_.end() && it->second;
}

// Repeats the bounds check of layerStates instead of calling it, because that one warns. This is a
// quiet probe: a missing controller or layer simply answers false.
bool Animator::hasState(const std::string& state, int layer) const {
    const AnimationControllerAsset* c = controller.get();
    if (!c || layer < 0 || static_cast<size_t>(layer) >= c->layers.size()) return false;
    auto& states = c->layers[static_cast<size_t>(layer)];
    return std::find(states.begin(), states.end(), state) != states.end();
}

bool Animator::enterState(const std::string& state, int layer) {
    const auto* states = layerStates(layer);
    if (!states) return false;
    if (std::find(states->begin(), states->end(), state) == states->end()) {
        warn("no state \"" + state + "\" on layer " + std::to_string(layer));
        return false;
    }
    // Written only after both checks, so a refused request leaves the layer in its former state.
    states_[layer] = state;
    return true;
}

void Animator::play(const std::string& state, int layer) {
    if (enterState(state, layer)) traceEvent("play " + state + " " + std::to_string(layer));
}

// The fade time does not delay anything; it only appears in the trace line.
void Animator::crossFadeInFixedTime(const std::string& state, float seconds, int layer) {
    // Without clip playback the layer is in the destination state from the start of the fade.
    if (enterState(state, layer))
        traceEvent("crossfade " + state + " " + formatNumber(seconds) + " " + std::to_string(layer));
}

// An entered state is answered without consulting the controller; only a layer with no entry falls
// back to the asset. With states "idle" and "walk", an untouched layer reports "idle", and after
// play("walk") it reports "walk".
std::string Animator::currentState(int layer) const {
    if (auto it = states_.find(layer); it != states_.end()) return it->second;
    const AnimationControllerAsset* c = controller.get();
    if (!c || layer < 0 || static_cast<size_t>(layer) >= c->layers.size()) return "";
    auto& states = c->layers[static_cast<size_t>(layer)];
    return states.empty() ? "" : states.front();
}

// Enabling and disabling touch neither parameters nor states, so the animator resumes with the
// values it had.
void Animator::onEnable() { traceEvent("enabled true"); }

void Animator::onDisable() { traceEvent("enabled false"); }

REGISTER_COMPONENT(Animator) {
    FIELDS(controller);
    op("play", &Animator::playState);
    // The bool, int and float setters take two arguments and are not listed, so by name only the
    // state and the triggers can be driven.
    OPS(setTrigger, resetTrigger);
}

}  // namespace truant
