// Look-ups in scene order, and copies of objects from templates.
#include "platform/core/registration.h"
#include "support/harness.h"

namespace truant {
namespace {

// Checks the engine's searches by tag, type, family and path, which follow the object tree and not
// the order in which things were added, and then the copying of a template. Marker carries one of
// each thing a copy must handle: a plain value, a reference to an object, one to a component, and
// an event with a stored listener. Its awake() records that it ran and where the object stood
// then, so a test can tell whether a copy was placed before it was set up.
struct Marker : Component {
    int value = 0;
    Ref<GameObject> target;
    Ref<Marker> peer;
    Event onUse;
    bool awoke = false;
    glm::vec3 positionWhenCreated{0.0f};
    void awake() override {
        awoke = true;
        positionWhenCreated = transform().position();
    }
    void Use() { ++value; }
};
// Adds nothing to Marker; it is there to be found when a search asks for the base type.
struct SpecialMarker : Marker {};
struct Other : Component {};

}  // namespace

REGISTER_COMPONENT(Marker) {
    field("value", &Marker::value);
    field("target", &Marker::target);
    field("peer", &Marker::peer);
    field("onUse", &Marker::onUse);
    op("Use", &Marker::Use);
}
REGISTER_COMPONENT(SpecialMarker) {}
REGISTER_COMPONENT(Other) {}

namespace {

using LookupTest = testing::EngineTest;

// Gives paths, not bare names, so a comparison also shows where in the tree each object was found.
std::vector<std::string> names(const std::vector<GameObject*>& objects) {
    std::vector<std::string> out;
    for (GameObject* o : objects) out.push_back(o->path());
    return out;
}

TEST_F(LookupTest, TagLookupsSeeActiveObjectsInSceneOrder) {
    GameObject& a = make("A");
    GameObject& a1 = make("A1", &a);
    GameObject& b = make("B");
    GameObject& off = make("Off");
    // B is tagged before A1 on purpose: a search that went by the order of tagging would return B
    // first, while scene order gives A/A1.
    for (GameObject* o : {&b, &a1, &off}) o->setTag("Enemy");
    off.setActive(false);
    EXPECT_EQ(engine.findWithTag("Enemy"), &a1);  // depth first over the roots in order
    EXPECT_EQ(names(engine.findAllWithTag("Enemy")), (std::vector<std::string>{"A/A1", "B"}));
    // A1 keeps its own active flag but is inactive through its parent, so the search passes on to
    // B.
    a.setActive(false);
    EXPECT_EQ(engine.findWithTag("Enemy"), &b);
    b.setTag("Friend");  // tags change at run time
    EXPECT_EQ(engine.findWithTag("Enemy"), nullptr);
    EXPECT_EQ(engine.findWithTag("Friend"), &b);
    EXPECT_TRUE(engine.findAllWithTag("Nobody").empty());
}

TEST_F(LookupTest, FindObjectOfTypeSkipsInactiveUnlessAsked) {
    GameObject& off = make("Off");
    off.setActive(false);
    Marker& hidden = off.addComponent<Marker>();
    EXPECT_FALSE(engine.findObjectOfType<Marker>());
    EXPECT_EQ(engine.findObjectOfType<Marker>(true).get(), &hidden);
    SpecialMarker& special = make("On").addComponent<SpecialMarker>();
    EXPECT_EQ(engine.findObjectOfType<Marker>().get(), &special);  // a derived type counts
    // No object holds an Other, so the result is an empty Ref even with inactive objects included.
    EXPECT_FALSE(engine.findObjectOfType<Other>(true));
}

TEST_F(LookupTest, GetComponentInChildrenIsDepthFirstItselfFirst) {
    GameObject& root = make("Root");
    GameObject& a = make("A", &root);
    GameObject& a1 = make("A1", &a);
    GameObject& b = make("B", &root);
    Marker& onA1 = a1.addComponent<Marker>();
    Marker& onB = b.addComponent<Marker>();
    EXPECT_EQ(root.getComponentInChildren<Marker>().get(), &onA1);
    // Turning A off hides the marker on A1 below it, so the search goes on to B; passing true
    // brings A1 back as the first match.
    a.setActive(false);
    EXPECT_EQ(root.getComponentInChildren<Marker>().get(), &onB);
    EXPECT_EQ(root.getComponentInChildren<Marker>(true).get(), &onA1);
    // Added last but found first, because the search starts at the object it is called on.
    Marker& onRoot = root.addComponent<Marker>();
    EXPECT_EQ(root.getComponentInChildren<Marker>().get(), &onRoot);
    EXPECT_FALSE(root.getComponentInChildren<Other>());
}

TEST_F(LookupTest, GetComponentInParentIsItselfFirstThenEachAncestor) {
    GameObject& root = make("Root");
    GameObject& mid = make("Mid", &root);
    GameObject& leaf = make("Leaf", &mid);
    Marker& onRoot = root.addComponent<Marker>();
    EXPECT_EQ(leaf.getComponentInParent<Marker>().get(), &onRoot);
    // Markers are added from the root downwards, so each new one is nearer to Leaf and must take
    // over from the one found before.
    Marker& onMid = mid.addComponent<Marker>();
    EXPECT_EQ(leaf.getComponentInParent<Marker>().get(), &onMid);
    Marker& onLeaf = leaf.addComponent<Marker>();
    EXPECT_EQ(leaf.getComponentInParent<Marker>().get(), &onLeaf);
    EXPECT_FALSE(leaf.getComponentInParent<Other>());
}

TEST_F(LookupTest, FindByPathTakesTheFirstMatchInSceneOrder) {
    GameObject& hud1 = make("HUD");
    // The search must not give up here: "HUD/Canvas" matches this branch first, but Popup is only
    // found by going back and trying the second HUD.
    make("Canvas", &hud1);  // no popup under the first HUD/Canvas
    GameObject& hud2 = make("HUD");
    GameObject& canvas2 = make("Canvas", &hud2);
    GameObject& popup = make("Popup", &canvas2);
    popup.setActive(false);
    // The second HUD has two canvases with a Popup each; the one in the earlier canvas wins
    // although it is inactive.
    GameObject& canvas3 = make("Canvas", &hud2);
    make("Popup", &canvas3);
    EXPECT_EQ(engine.findByPath("HUD/Canvas/Popup"), &popup);  // inactive objects too
    EXPECT_EQ(engine.findByPath("HUD"), &hud1);
    EXPECT_EQ(engine.findByPath("Canvas"), nullptr);  // paths start at a root
    EXPECT_EQ(engine.findByPath("HUD/Nope"), nullptr);
    EXPECT_EQ(engine.findByPath(""), nullptr);
}

TEST_F(LookupTest, InstantiateCopiesTheSubtreeAndRemapsInsideReferences) {
    GameObject& outside = make("Outside");
    Marker& outsideMarker = outside.addComponent<Marker>();

    GameObject& prefab = engine.createDetached("Crate");
    // Lid hangs under a detached object, so it belongs to the template and not to the scene.
    GameObject& lid = engine.createObject("Lid", &prefab.transform());
    lid.setActive(false);
    prefab.setTag("Box");
    prefab.transform().setLocalPosition({1, 2, 3});
    Marker& body = prefab.addComponent<Marker>();
    Marker& lidMarker = lid.addComponent<Marker>();
    body.value = 7;
    body.target = lid;                   // inside: follows the copy
    body.peer = Ref<Marker>(lidMarker);  // inside
    lidMarker.target = outside;          // outside: kept
    lidMarker.peer = Ref<Marker>(outsideMarker);
    // The listener names a component inside the template, so the copy's event must point to the
    // copied lid's marker, or using the copy would act on the template.
    body.onUse.addPersistent(lidMarker.id(), "Use");
    EXPECT_FALSE(body.awoke);  // templates are not part of the scene

    // The position given here replaces the template's own (1, 2, 3). It has to be in place before
    // awake() runs, which is why positionWhenCreated is compared and not just the final position.
    GameObject& copy = engine.instantiate(prefab, glm::vec3(5, 0, 0), glm::quat(1, 0, 0, 0));
    GameObject* copyLid = &copy.transform().child(0).gameObject();
    Marker& copyBody = *copy.getComponent<Marker>();
    Marker& copyLidMarker = *copyLid->getComponent<Marker>();
    EXPECT_NE(&copy, &prefab);
    EXPECT_EQ(copy.name(), "Crate");
    EXPECT_EQ(copy.tag(), "Box");
    EXPECT_EQ(copyBody.value, 7);
    EXPECT_TRUE(copyBody.awoke);
    EXPECT_EQ(copyBody.positionWhenCreated, glm::vec3(5, 0, 0));  // placed before it is created
    EXPECT_FALSE(copyLid->activeSelf());
    // The lid is copied with its inactive flag, so its marker exists but has not had awake()
    // called yet.
    EXPECT_FALSE(copyLidMarker.awoke);
    EXPECT_EQ(copyBody.target.get(), copyLid);
    EXPECT_EQ(copyBody.peer.get(), &copyLidMarker);
    EXPECT_EQ(copyLidMarker.target.get(), &outside);
    EXPECT_EQ(copyLidMarker.peer.get(), &outsideMarker);
    ASSERT_EQ(copyBody.onUse.persistent().size(), 1u);
    EXPECT_EQ(copyBody.onUse.persistent()[0].target, copyLidMarker.id());
    EXPECT_EQ(body.target.get(), &lid);  // the template is untouched
    // A copy made without a parent becomes a root of the scene, after those already there.
    EXPECT_EQ(engine.roots().back(), copy.id());

    // With only a parent given, the copy keeps the template's local position, so (1, 2, 3) now
    // counts from Outside.
    GameObject& child = engine.instantiate(prefab, &outside.transform());
    EXPECT_EQ(child.transform().parent(), &outside.transform());
    EXPECT_EQ(child.transform().localPosition(), glm::vec3(1, 2, 3));
}

}  // namespace
}  // namespace truant
