/*
 * Keeps the clock of a particle effect and traces its events. Enabling starts a run through Play,
 * update advances time_ by game time and wraps or stops it at `duration`, and disabling ends it
 * through Stop.
 */
#include "platform/render/particle_system.h"

#include <cmath>

#include "platform/core/registration.h"
#include "platform/engine/engine.h"

namespace truant {

void ParticleSystem::traceEvent(const char* what) const {
    engine().trace("particles " + gameObject().path() + " " + what);
}

void ParticleSystem::Play() {
    playing_ = true;
    time_ = 0.0f;
    traceEvent("play");
}

void ParticleSystem::Stop() {
    // Lets a finished effect be disabled later without a second "stop" in the trace.
    if (!playing_) return;
    playing_ = false;
    traceEvent("stop");
}

void ParticleSystem::onEnable() { Play(); }
void ParticleSystem::onDisable() { Stop(); }
void ParticleSystem::onDestroy() { traceEvent("removed"); }

void ParticleSystem::update() {
    if (!playing_) return;
    time_ += engine().deltaTime();
    if (time_ < duration) return;
    if (loop && duration > 0.0f) {
        // Keeps the overshoot: 5.02 s into a 5 s run goes on at 0.02. The test for a duration
        // above 0 keeps fmod from giving NaN.
        time_ = std::fmod(time_, duration);
    } else {
        Stop();
    }
}

// A timed call rather than a routine: it also removes an effect whose object was
// switched off in the meantime.
void ParticleSystem::removeAfter(float seconds) { invoke("Remove", seconds); }

void ParticleSystem::Remove() { engine().destroy(gameObject()); }

REGISTER_COMPONENT(ParticleSystem) {
    FIELDS(duration, loop);
    OPS(Play, Stop, Remove);
}

}  // namespace truant
