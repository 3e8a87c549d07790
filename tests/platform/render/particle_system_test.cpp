// Particle effects: played when enabled, for their duration or looping, removed when asked.
#include "platform/render/particle_system.h"
#include "support/harness.h"

namespace truant::testing {
namespace {

class ParticleSystemTest : public EngineTest {
protected:
    ParticleSystemTest() {
        // The search from position 0 matches only at the start, so this keeps just the trace lines
        // that begin with that word. The connection is declared after the list and so goes first,
        // before the list it writes to.
        traceConnection = engine.onTrace().connect([this](uint64_t, double, const std::string& e) {
            if (e.rfind("particles ", 0) == 0) events.push_back(e);
        });
    }
    std::vector<std::string> events;
    ScopedConnection traceConnection;
};

TEST_F(ParticleSystemTest, PlaysWhenEnabledForItsDurationOrAgainWhileLooping) {
    GameObject& once = make("Once");
    auto& a = once.addComponent<ParticleSystem>();
    a.duration = 1.0f;
    a.loop = false;
    GameObject& looping = make("Looping");
    auto& b = looping.addComponent<ParticleSystem>();
    b.duration = 1.0f;
    EXPECT_TRUE(a.isPlaying());
    runFor(1.5);
    EXPECT_FALSE(a.isPlaying());
    EXPECT_TRUE(b.isPlaying());
    // The looping effect began again at 1.0 s, so 1.5 s in it stands at 0.5. The restart adds no
    // line to the events below, whereas switching the object off and on gives a stop and a play
    // from time 0.
    EXPECT_NEAR(b.time(), 0.5f, 0.02f);
    looping.setActive(false);
    looping.setActive(true);
    EXPECT_TRUE(b.isPlaying());
    EXPECT_EQ(b.time(), 0.0f);
    EXPECT_EQ(events, (std::vector<std::string>{"particles Once play", "particles Looping play", "particles Once stop",
                                                "particles Looping stop", "particles Looping play"}));
}

TEST_F(ParticleSystemTest, RemovesItsObjectAfterTheTimeAskedEvenWhenSwitchedOff) {
    GameObject& sparks = make("Sparks");
    auto& p = sparks.addComponent<ParticleSystem>();
    p.removeAfter(0.5f);
    Ref<GameObject> handle(sparks);
    // The countdown runs on while inactive: 0.3 + 0.3 passes 0.5.
    runFor(0.3);
    sparks.setActive(false);
    runFor(0.3);
    EXPECT_FALSE(handle);
    EXPECT_EQ(events.back(), "particles Sparks removed");
}

}  // namespace
}  // namespace truant::testing
