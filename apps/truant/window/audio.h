#pragma once
// Sound through SDL2_mixer: after each frame, what every AudioSource played since the last
// one — one-shots over whatever plays, and each source's own clip (looped when the source
// says so) until it is stopped, replaced, or the source is disabled or removed. WAV and OGG
// files; a broken one is reported once and plays as silence.
#include <map>
#include <memory>
#include <string>

#include "platform/core/handle.h"
#include "truant/window/asset_files.h"

struct Mix_Chunk;

namespace truant {
class Engine;
class GameObject;
}  // namespace truant

namespace truant::window {

class Audio {
public:
    // Muted: nothing is opened or played; the sources are still followed.
    Audio(AssetFiles& files, bool muted);
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    bool open() const { return open_; }
    void update(Engine& engine);
    // One-shots started on a channel so far (a one-shot over in a moment still counts).
    size_t oneShotsStarted() const { return oneShots_; }
    // The channel a source's own clip plays on; -1 when it plays none.
    int channelOf(ComponentId source) const;

private:
    Mix_Chunk* chunk(const std::string& clipName, Engine& engine, const GameObject& user);
    int play(Mix_Chunk* chunk, float volume, bool loop);  // the channel, or -1

    AssetFiles& files_;
    bool open_ = false;
    std::map<std::string, Mix_Chunk*> chunks_;  // by file; null for a broken one
    struct Followed {
        size_t played = 0;             // entries of played() already heard
        uint64_t clipChanges = 0;      // the source's clipChanges() last seen
        int channel = -1;              // where its own clip plays
        Mix_Chunk* playing = nullptr;  // what it plays there (the channel may have moved on)
        bool seen = false;
    };
    std::map<ComponentId, Followed> sources_;
    size_t oneShots_ = 0;
};

}  // namespace truant::window
