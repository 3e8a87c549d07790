/*
 * Records what a source was asked to sound and traces each start, resolving the clip before asking
 * canPlay, so a missing clip is reported even on an inactive source.
 */
#include "platform/audio/audio_source.h"

#include "platform/core/registration.h"
#include "platform/engine/engine.h"

namespace truant {

bool AudioSource::canPlay(const char* what) const {
    if (isActiveAndEnabled()) return true;
    Log::warning("AudioSource on \"" + gameObject().path() + "\" is not active and enabled: " + what + " not played");
    return false;
}

void AudioSource::play() {
    SoundClip& sound = clip.require();
    if (!canPlay("its clip")) return;
    current_ = sound.name();
    ++clipChanges_;
    played_.push_back({sound.name(), volume, false, Engine::current().frameCount()});
    Engine::current().trace("sound " + sound.name());
}

// The recorded volume is a product: a source at 0.5 with a scale of 0.5 logs 0.25. Neither
// current_ nor clipChanges_ moves.
void AudioSource::playOneShot(const Asset<SoundClip>& shot, float volumeScale) {
    SoundClip& sound = shot.require();
    if (!canPlay("a one-shot")) return;
    // A one-shot overlaps whatever plays already: nothing is stopped or replaced.
    played_.push_back({sound.name(), volume * volumeScale, true, Engine::current().frameCount()});
    Engine::current().trace("sound " + sound.name());
}

// Counts even when nothing was playing, and leaves the played_ history intact.
void AudioSource::stop() {
    current_.clear();
    ++clipChanges_;
}

int AudioSource::oneShotCount() const {
    int n = 0;
    // The bool adds as 0 or 1.
    for (auto& p : played_) n += p.oneShot;
    return n;
}

void AudioSource::onEnable() {
    if (playOnEnable) play();
}

REGISTER_COMPONENT(AudioSource) {
    FIELDS(clip, volume, playOnEnable, loop);
    OPS(play, stop);
}

}  // namespace truant
