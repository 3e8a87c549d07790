#pragma once
// A particle effect. It plays when it is enabled (a copy made from a template plays at
// once); it plays for `duration` seconds of game time, and again from the start while
// `loop` is set. Drawing the particles belongs to the window front end; playing,
// stopping and the removal of its object are traced ("particles <path> play").
#include "platform/core/component.h"

namespace truant {

class ParticleSystem : public Component {
public:
    float duration = 5.0f;  // seconds of one run
    bool loop = true;

    void Play();
    void Stop();
    bool isPlaying() const { return playing_; }
    // Seconds of game time into the current run.
    float time() const { return time_; }

    // Removes the effect's object after `seconds` of game time (a one-off effect).
    void removeAfter(float seconds);
    void Remove();

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    void update() override;

private:
    void traceEvent(const char* what) const;
    bool playing_ = false;
    float time_ = 0.0f;
};

}  // namespace truant
