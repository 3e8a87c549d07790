#include "levelcontrol/audio_manager.h"

namespace truant {

void AudioManager::PlaySound(const Asset<SoundClip>& ac) {
    if (!ac) return;
    effectsSource->playOneShot(ac);
}

REGISTER_COMPONENT(AudioManager) {
    field("effectsSource", &AudioManager::effectsSource);
    field("musicSource", &AudioManager::musicSource);
    field("Click", &AudioManager::Click);
    field("Win", &AudioManager::Win);
    field("Lose", &AudioManager::Lose);
    field("popUpSound", &AudioManager::popUpSound);
    field("TaskSound", &AudioManager::TaskSound);
    field("correct", &AudioManager::correct);
    field("wrong", &AudioManager::wrong);
    op("PlaySound", &AudioManager::PlaySound);
}

}  // namespace truant
