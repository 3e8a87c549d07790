// Handles: a component id makes a Ref only on purpose and only to a component of the
// Ref's type; a handle reads empty in any engine but its own; a slot whose generations
// run out is never used again.
#include <cstdint>
#include <type_traits>

#include "platform/core/registration.h"
#include "support/harness.h"

namespace truant {
namespace {

struct Foo : Component {};
struct Bar : Component {};
struct FancyFoo : Foo {};

}  // namespace

REGISTER_COMPONENT(Foo) {}
REGISTER_COMPONENT(Bar) {}
REGISTER_COMPONENT(FancyFoo) {}

namespace {

// `Ref<Foo> r = bar.id();` does not compile; `Ref<Foo>(id)` does, and is checked.
template <class R, class From>
concept Assignable = requires(R r, From from) {
    r = from;
};
static_assert(!Assignable<Ref<Foo>, ComponentId>);
static_assert(!Assignable<Ref<GameObject>, ObjectId>);
static_assert(!Assignable<Ref<Foo>, Bar*>);
static_assert(Assignable<Ref<Foo>, FancyFoo*>);
static_assert(std::is_constructible_v<Ref<Foo>, ComponentId>);
static_assert(std::is_constructible_v<Ref<GameObject>, ObjectId>);

class HandleTest : public testing::EngineTest {};

TEST_F(HandleTest, ComponentIdMakesARefOnlyToItsOwnType) {
    GameObject& o = make("O");
    Foo& foo = o.addComponent<Foo>();
    Bar& bar = o.addComponent<Bar>();
    FancyFoo& fancy = o.addComponent<FancyFoo>();

    EXPECT_EQ(Ref<Foo>(foo.id()).get(), &foo);
    EXPECT_EQ(Ref<Foo>(fancy.id()).get(), &fancy);  // a derived type is a Foo
    EXPECT_EQ(Ref<Component>(bar.id()).get(), &bar);
    Ref<Foo> wrong(bar.id());
    EXPECT_FALSE(wrong);
    EXPECT_EQ(wrong.get(), nullptr);
    EXPECT_THROW(wrong.require(), MissingReference);
    EXPECT_FALSE(Ref<FancyFoo>(foo.id()));
}

TEST_F(HandleTest, HandleOfOneEngineReadsEmptyInAnother) {
    Foo& foo = make("Mine").addComponent<Foo>();
    Ref<GameObject> object = foo.gameObject();
    Ref<Foo> component = foo;
    {
        Engine other;  // its first object and component take the same slots
        GameObject& theirs = other.createObject("Theirs");
        theirs.addComponent<Foo>();
        EXPECT_EQ(theirs.id().index, object.id().index);
        EXPECT_EQ(theirs.id().generation, object.id().generation);
        EXPECT_FALSE(object);
        EXPECT_FALSE(component);
        EXPECT_EQ(other.object(object.id()), nullptr);
        EXPECT_EQ(other.component(component.id()), nullptr);
    }
    EXPECT_EQ(object.get(), &foo.gameObject());
    EXPECT_EQ(component.get(), &foo);
}

TEST(SlotTableTest, SlotWhoseGenerationsRunOutIsRetired) {
    SlotTable<int, ObjectTag> table;
    ObjectId first = table.insert(1);
    table.erase(first);
    table.ageFreeSlot(first.index, UINT32_MAX);  // as if reused that often
    ObjectId last = table.insert(2);
    EXPECT_EQ(last.index, first.index);
    EXPECT_EQ(last.generation, UINT32_MAX);
    table.erase(last);

    ObjectId next = table.insert(3);
    EXPECT_NE(next.index, first.index);
    EXPECT_EQ(table.get(first), nullptr);
    EXPECT_EQ(table.get(last), nullptr);
    EXPECT_EQ(*table.get(next), 3);
    EXPECT_EQ(table.liveCount(), 1u);
}

}  // namespace
}  // namespace truant
