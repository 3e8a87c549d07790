/*
 * Plays a given clip once on the effects source and registers the sources, the clips and PlaySound
 * by name.
 */
#include "levelcontrol/audio_manager.h"

#include "platform/core/registration.h"

namespace truant {

void AudioManager::PlaySound(const Asset<SoundClip>& ac) {
    if (!ac) return;
    effectsSource->playOneShot(ac);
}

REGISTER_COMPONENT(AudioManager) {
    FIELDS(effectsSource, musicSource, Click, Win, Lose, popUpSound, TaskSound, correct, wrong);
    OPS(PlaySound);
}

}  // namespace truant
