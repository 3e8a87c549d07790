#pragma once
#include "platform/core/component.h"
#include "platform/scene/assets.h"

namespace truant {

// A sound source. One-shots overlap; each is traced as "sound CLIP".
class AudioSource : public Component {
public:
    Asset<SoundClip> clip;
    float volume = 1.0f;
    bool playOnEnable = false;

    void play();  // its own clip
    void playOneShot(const Asset<SoundClip>& clip, float volumeScale = 1.0f);
    void onEnable() override;
};

}  // namespace truant
