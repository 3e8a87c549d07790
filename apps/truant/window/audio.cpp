/*
 * Follows the engine's audio sources by polling: each update compares a source's counters with
 * those last seen and turns the difference into SDL_mixer calls. Sounds are loaded at first use
 * and kept by file until the end. The mixer hands a finished channel to any later sound, so a
 * remembered channel number means something only while that channel still plays the chunk started
 * on it; channelOf and update both check this before they use one.
 */
#include "truant/window/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_source.h"
#include "platform/engine/engine.h"

namespace truant::window {

// A failure here is not fatal: whatever was started is shut down again and open_ stays false, so
// the destructor has nothing to undo and the other methods still work, silently.
Audio::Audio(AssetFiles& files, bool muted) : files_(files) {
    if (muted) return;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::warning(std::string("no sound: the audio device cannot be opened (") + SDL_GetError() + ")");
        return;
    }
    Mix_Init(MIX_INIT_OGG);
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        Log::warning(std::string("no sound: the audio device cannot be opened (") + Mix_GetError() + ")");
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    Mix_AllocateChannels(32);
    open_ = true;
}

Audio::~Audio() {
    if (!open_) return;
    // Playback stops before the chunks go, because the mixer reads their memory while it plays;
    // the chunks go before the device closes.
    Mix_HaltChannel(-1);
    for (auto& [file, chunk] : chunks_)
        if (chunk) Mix_FreeChunk(chunk);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* Audio::chunk(const std::string& clipName, Engine& engine, const GameObject& user) {
    const SoundClip* clip = engine.assets().findAs<SoundClip>(clipName);
    if (!clip) return nullptr;
    if (clip->file.empty()) return nullptr;  // a clip named without a file is silence by design
    if (auto it = chunks_.find(clip->file); it != chunks_.end()) return it->second;
    Mix_Chunk* loaded = nullptr;
    // Without a device the file is neither read nor reported, and null is remembered for it.
    if (open_) {
        loaded = Mix_LoadWAV(files_.resolve(clip->file).string().c_str());
        if (!loaded) {
            // The error code keeps exists from throwing, so a bad path still ends in a log line.
            std::error_code ec;
            std::string reason = std::filesystem::exists(files_.resolve(clip->file), ec)
                                     ? std::string("not a WAV or OGG sound (") + Mix_GetError() + ")"
                                     : "no such file";
            files_.broken("play the sound", clip->file, &user, reason, "played as silence");
        }
    }
    // A failure is stored as well, so a broken file is not read again each time it is played.
    chunks_[clip->file] = loaded;
    return loaded;
}

namespace {
// Maps 0 to 1 onto the mixer's 0 to 128: 0.5 gives 64, and 1.7 is clamped to 128.
int mixVolume(float volume) { return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }
}  // namespace

int Audio::play(Mix_Chunk* chunk, float volume, bool loop) {
    if (!open_ || !chunk) return -1;
    // The mixer counts repeats: -1 is endless, 0 plays once.
    int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    if (channel < 0) return -1;  // every channel busy: this one is not heard
    // Set after the start because the channel is not known before, and a reused channel still has
    // its last sound's volume.
    Mix_Volume(channel, mixVolume(volume));
    return channel;
}

int Audio::channelOf(ComponentId source) const {
    auto it = sources_.find(source);
    if (!open_ || it == sources_.end() || it->second.channel < 0) return -1;
    const Followed& f = it->second;
    return Mix_Playing(f.channel) && Mix_GetChunk(f.channel) == f.playing ? f.channel : -1;
}

void Audio::update(Engine& engine) {
    // Clears the marks; a source not met in the walk below keeps false and is dropped at the end.
    for (auto& [id, f] : sources_) f.seen = false;
    engine.forEachObject([&](GameObject& o) {
        for (size_t c = 0; c < o.componentCount(); ++c) {
            auto* found = dynamic_cast<AudioSource*>(&o.component(c));
            if (!found) continue;
            AudioSource& source = *found;
            // A new source starts with zero counters, so what it played before its first update is
            // still heard.
            Followed& f = sources_[source.id()];
            f.seen = true;
            const auto& played = source.played();
            // Entries that are not one-shots are left to the clipChanges check below. A one-shot
            // that finds no free channel is not tried again, since the count moves past it either
            // way.
            for (size_t i = f.played; i < played.size(); ++i)
                if (played[i].oneShot && play(chunk(played[i].clip, engine, o), played[i].volume, false) >= 0)
                    ++oneShots_;
            f.played = played.size();
            bool restarted = source.clipChanges() != f.clipChanges;
            f.clipChanges = source.clipChanges();
            // Comes after the counters are brought up to date, so they are followed even without
            // sound.
            if (!open_) continue;
            bool audible = source.isActiveAndEnabled() && !source.currentClip().empty();
            // Its channel is still its own only while it plays what the source started there.
            if (f.channel >= 0 && !(Mix_Playing(f.channel) && Mix_GetChunk(f.channel) == f.playing)) f.channel = -1;
            if (f.channel >= 0 && (restarted || !audible)) {
                Mix_HaltChannel(f.channel);
                f.channel = -1;
            }
            // Several restarts between two updates start the clip once, with the source's current
            // clip and settings.
            if (restarted && audible) {
                f.playing = chunk(source.currentClip(), engine, o);
                f.channel = play(f.playing, source.volume, source.loop);
            } else if (f.channel >= 0) {
                // Lets a volume changed during play take effect at the next update.
                Mix_Volume(f.channel, mixVolume(source.volume));
            }
        }
        return true;
    });
    // Sources that went away take their own clip with them.
    for (auto it = sources_.begin(); it != sources_.end();) {
        if (it->second.seen) {
            ++it;
            continue;
        }
        const Followed& f = it->second;
        // The channel may already belong to another sound, which must not be cut off.
        if (open_ && f.channel >= 0 && Mix_Playing(f.channel) && Mix_GetChunk(f.channel) == f.playing)
            Mix_HaltChannel(f.channel);
        it = sources_.erase(it);
    }
}

}  // namespace truant::window
