/*
 * Steps a real engine with one small component to check that start runs before update, and that
 * using an empty reference in a timed call ends up in the log.
 */
#include "support/harness.h"

namespace truant {

struct Counter : Component {
    int updates = 0;
    int starts = 0;
    Ref<GameObject> other;
    void start() override { ++starts; }
    void update() override { ++updates; }
    void Poke() { other->setActive(false); }
};

// The log message takes the names "other" and "Poke" from here.
REGISTER_COMPONENT(Counter) {
    field("other", &Counter::other);
    op("Poke", &Counter::Poke);
}

namespace {
using testing::EngineTest;
using SmokeTest = EngineTest;

TEST_F(SmokeTest, StartsBeforeFirstUpdateAndMissingReferenceIsLogged) {
    GameObject& o = make("A");
    auto& c = o.addComponent<Counter>();
    step();
    EXPECT_EQ(c.starts, 1);
    EXPECT_EQ(c.updates, 1);
    c.invoke("Poke", 0.0);
    step();
    EXPECT_TRUE(log.contains("Missing reference in Counter on \"A\" (Poke): field other (GameObject) is empty"))
        << log.dump();
}

}  // namespace
}  // namespace truant
