#pragma once
// The game's short sound effects, all played as one-shots on one source.
#include "platform/audio/audio_source.h"
#include "platform/core/component.h"
#include "platform/scene/assets.h"

namespace truant {

class AudioManager : public Component {
public:
    Ref<AudioSource> effectsSource;
    Ref<AudioSource> musicSource;  // the level's music; the game never touches it
    Asset<SoundClip> Click;
    Asset<SoundClip> Win;
    Asset<SoundClip> Lose;
    Asset<SoundClip> popUpSound;
    Asset<SoundClip> TaskSound;
    Asset<SoundClip> correct;
    Asset<SoundClip> wrong;

    // Plays `ac` once over whatever the source is playing; no clip, no sound.
    void PlaySound(const Asset<SoundClip>& ac);
};

}  // namespace truant
