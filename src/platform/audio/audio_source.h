#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/scene/assets.h"

namespace truant {

// A sound source. One-shots overlap; each is traced as "sound CLIP", and so is the
// source's own clip when it plays. A source that is not active and enabled plays nothing
// (a warning line); an empty clip is a missing reference.
class AudioSource : public Component {
public:
    Asset<SoundClip> clip;
    float volume = 1.0f;
    bool playOnEnable = false;
    bool loop = false;  // its own clip starts again when it ends (music); one-shots never loop

    void play();  // its own clip, replacing the one it was playing
    void stop();  // its own clip stops; one-shots play out
    void playOneShot(const Asset<SoundClip>& clip, float volumeScale = 1.0f);
    void onEnable() override;

    // What this source played, oldest first, for tests and tools.
    struct Played {
        std::string clip;  // the clip asset's name
        float volume;      // the source's volume times the one-shot's scale
        bool oneShot;
        uint64_t frame;
    };
    const std::vector<Played>& played() const { return played_; }
    int oneShotCount() const;
    // The clip play() started last ("" before any); one-shots never replace it.
    const std::string& currentClip() const { return current_; }
    // Counts every play() and stop(), so a player of the sound sees a restart of the same clip.
    uint64_t clipChanges() const { return clipChanges_; }

private:
    bool canPlay(const char* what) const;
    std::vector<Played> played_;
    std::string current_;
    uint64_t clipChanges_ = 0;
};

}  // namespace truant
