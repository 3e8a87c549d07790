/*
 * Checks what an AudioSource plays and when, through the engine's trace, the source's own list of
 * played sounds, and the log. The fixture registers three shared clips and records events that
 * start with "sound ". Tests make sources through a helper that sets the fields before the object
 * is switched on, because being enabled can itself start a sound.
 */
#include "platform/audio/audio_source.h"

#include "support/harness.h"

namespace truant {
namespace {
using testing::EngineTest;

class AudioSourceTest : public EngineTest {
protected:
    AudioSourceTest() {
        click = engine.assets().addShared("Click", std::make_unique<SoundClip>());
        win = engine.assets().addShared("Win", std::make_unique<SoundClip>());
        music = engine.assets().addShared("Music", std::make_unique<SoundClip>());
        traceConnection = engine.onTrace().connect([this](uint64_t, double, const std::string& e) {
            if (e.rfind("sound ", 0) == 0) sounds.push_back(e);
        });
    }
    // The object is off while the fields are set. Otherwise the source would become enabled before
    // it had its clip and playOnEnable.
    AudioSource& source(const std::string& name, AssetId clip = {}, bool playOnEnable = false) {
        GameObject& o = make(name);
        o.setActive(false);
        auto& s = o.addComponent<AudioSource>();
        s.clip = clip;
        s.playOnEnable = playOnEnable;
        o.setActive(true);
        return s;
    }
    AssetId click, win, music;
    std::vector<std::string> sounds;
    // The recorded events go before the engine does, so recording stops first.
    ScopedConnection traceConnection;
};

TEST_F(AudioSourceTest, OneShotsOverlapAndEachIsTraced) {
    AudioSource& effects = source("AudioManager", music);
    effects.volume = 0.5f;
    effects.play();
    effects.playOneShot(click);
    effects.playOneShot(click, 0.5f);
    effects.playOneShot(win);
    EXPECT_EQ(sounds, (std::vector<std::string>{"sound Music", "sound Click", "sound Click", "sound Win"}));
    EXPECT_EQ(effects.oneShotCount(), 3);
    ASSERT_EQ(effects.played().size(), 4u);
    // Entry 0 is the source's own music, so index 2 is the second click: source volume 0.5 times
    // one-shot scale 0.5 gives 0.25. The list holds four sounds, of which three are one-shots.
    EXPECT_FLOAT_EQ(effects.played()[2].volume, 0.25f);
    EXPECT_EQ(effects.currentClip(), "Music") << "one-shots do not replace the source's own clip";
}

// The three plays come from the helper switching the object on, from re-enabling the component,
// and from reactivating the object. "Quiet" then adds none, so the total stays at 3.
TEST_F(AudioSourceTest, PlayOnEnablePlaysEachTimeItBecomesEnabled) {
    AudioSource& s = source("Siren", win, true);
    s.setEnabled(false);
    s.setEnabled(true);
    s.gameObject().setActive(false);
    s.gameObject().setActive(true);
    EXPECT_EQ(sounds, (std::vector<std::string>(3, "sound Win")));
    source("Quiet", win, false);
    EXPECT_EQ(sounds.size(), 3u);
}

TEST_F(AudioSourceTest, DisabledSourceOrEmptyClipPlaysNothing) {
    AudioSource& s = source("Effects", click);
    s.setEnabled(false);
    s.playOneShot(win);
    EXPECT_TRUE(log.contains("AudioSource on \"Effects\" is not active and enabled: a one-shot not played"))
        << log.dump();
    s.setEnabled(true);
    // Run through engine.call, whose label "test" appears in the missing-reference message. The
    // empty clip is reported in the log and nothing is recorded as played.
    engine.call(s, "test", [&] { s.playOneShot(Asset<SoundClip>()); });
    EXPECT_TRUE(log.contains("Missing reference in AudioSource on \"Effects\" (test)")) << log.dump();
    EXPECT_TRUE(sounds.empty());
    EXPECT_TRUE(s.played().empty());
}

}  // namespace
}  // namespace truant
