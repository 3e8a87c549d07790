/*
 * Exercises the UI components through the same doors the game uses: direct calls, fields read from
 * scene JSON, and operations called by name. The image, button and dropdown tests check that a
 * value or a click obeys the same rules whichever way it arrives, and that copies keep it. The
 * layout tests compare pixel rectangles with hand-worked numbers, and the label tests step whole
 * frames to see what was drawn.
 */
#include "platform/ui/widgets.h"

#include <cmath>
#include <functional>
#include <limits>

#include "platform/core/registration.h"
#include "platform/scene/json_doc.h"
#include "support/harness.h"

namespace truant {

// Draws one label while enabled.
struct LabelDrawer : Component {
    // Public and registered as a field, so a scene file could set it as well.
    std::string caption = "Score : 12";
    void onGUI() override { gui::label({{10, 10}, {100, 20}}, caption); }
};
REGISTER_COMPONENT(LabelDrawer) { field("caption", &LabelDrawer::caption); }

namespace {
using testing::EngineTest;

// Reads one field the way a scene file sets it.
template <class T>
bool readField(T& component, const char* name, const json& value, ReadContext& ctx) {
    // A field is reached through its registered name, so these tests also cover the registration
    // and the reader behind it.
    const TypeInfo& type = Registry::of<T>();
    const FieldInfo* f = type.field(name);
    // Throws for a misspelt field name, because a plain false is what the tests expect when a
    // value is refused.
    if (!f) throw std::logic_error(std::string("no field ") + name);
    std::string problem;
    // The value goes through text and back so that the reader sees a parsed document. Wrapping it
    // in "fields" gives error messages a path such as /fields/fillAmount.
    auto doc = scenefiles::JsonDoc::parse(json{{"fields", {{name, value}}}}.dump(), 16, problem);
    if (!doc) throw std::logic_error(problem);
    return f->read(type.self(component), doc->root().find("fields").find(name), ctx);
}

template <class T>
json writeField(T& component, const char* name) {
    // Goes through the registered writer, not the member, so what would be saved can be compared
    // with what was read.
    const TypeInfo& type = Registry::of<T>();
    return type.field(name)->write(type.self(component));
}

// ---------------------------------------------------------------- Image

using ImageTest = EngineTest;

// Three ways of writing must agree: the setter, the scene reader and the operation called by name.
// For instance 1.5 is stored as 1 through each of them.
TEST_F(ImageTest, FillAmountIsClampedOnEveryWrite) {
    struct Case {
        double written;
        float stored;
    };
    const Case cases[] = {{-0.5, 0.0f}, {0.0, 0.0f}, {0.25, 0.25f}, {1.0, 1.0f}, {1.5, 1.0f}, {1e9, 1.0f}};
    GameObject& o = make("Bar");
    Image& image = o.addComponent<Image>();
    const OpInfo* setOp = Registry::of<Image>().op("setFillAmount");
    ASSERT_NE(setOp, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        image.setFillAmount(static_cast<float>(c.written));
        EXPECT_FLOAT_EQ(image.fillAmount(), c.stored) << "from code";

        // Puts a known value back, so that a write that did nothing would leave 0.5, which no row
        // expects.
        image.setFillAmount(0.5f);
        ReadContext ctx;
        EXPECT_TRUE(readField(image, "fillAmount", c.written, ctx));
        EXPECT_FLOAT_EQ(image.fillAmount(), c.stored) << "from a scene file";
        // The written field holds the clamped value, not the one that was read: 1e9 comes back as
        // 1.
        EXPECT_FLOAT_EQ(writeField(image, "fillAmount").get<float>(), c.stored);

        image.setFillAmount(0.5f);
        engine.callOperation(image, *setOp, OpArg{c.written});
        EXPECT_FLOAT_EQ(image.fillAmount(), c.stored) << "from an operation called by name";
    }
    // NaN compares false with both bounds, so an ordinary clamp would let it through; it has to
    // end as 0.
    image.setFillAmount(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(image.fillAmount(), 0.0f);
    // Clamping is silent: out-of-range input is not reported as an error.
    EXPECT_EQ(log.errors(), 0) << log.dump();
}

TEST_F(ImageTest, FillAmountReadErrorLeavesValueAndCopyKeepsIt) {
    GameObject& o = make("Bar");
    Image& image = o.addComponent<Image>();
    image.setFillAmount(0.75f);
    ReadContext ctx;
    ctx.file = "hud.json";
    // A refused value must leave the old 0.75 in place and name the file, the path and both types
    // in one message.
    EXPECT_FALSE(readField(image, "fillAmount", "full", ctx));
    ASSERT_EQ(ctx.errors.size(), 1u);
    EXPECT_EQ(ctx.errors[0], "hud.json: /fields/fillAmount: expected a number, found a string");
    EXPECT_FLOAT_EQ(image.fillAmount(), 0.75f);

    GameObject& copy = engine.instantiate(o);
    // The amount lies behind a setter, so this shows that copying an object carries it along.
    EXPECT_FLOAT_EQ(copy.getComponent<Image>()->fillAmount(), 0.75f);
}

// Enumerations are stored by name, so renaming an enumerator's registered name would break scene
// files that use it.
TEST_F(ImageTest, EnumerationsReadByName) {
    GameObject& o = make("Bar");
    Image& image = o.addComponent<Image>();
    Text& text = o.addComponent<Text>();
    ReadContext ctx;
    EXPECT_TRUE(readField(image, "fillMethod", "radial", ctx));
    EXPECT_EQ(image.fillMethod, FillMethod::radial);
    EXPECT_TRUE(readField(text, "alignment", "right", ctx));
    EXPECT_EQ(text.alignment, TextAlignment::right);
    EXPECT_EQ(writeField(text, "alignment"), "right");
    // The British spelling is refused, not mapped, but the message suggests the nearest known
    // name.
    EXPECT_FALSE(readField(text, "alignment", "centre", ctx));
    ASSERT_EQ(ctx.errors.size(), 1u);
    EXPECT_NE(ctx.errors[0].find("did you mean \"center\""), std::string::npos) << ctx.errors[0];
}

// ---------------------------------------------------------------- Button

// Canvas "HUD" > "Panel" > "Play" (the button), counting its clicks.
struct ButtonScene {
    // The listener in build() holds a reference to this struct, so it must stay at one address
    // while its button can be clicked.
    GameObject* hud;
    GameObject* panel;
    GameObject* play;
    Canvas* canvas;
    Button* button;
    int clicks = 0;
};

class ButtonTest : public EngineTest {
protected:
    ButtonScene& build() {
        // Each scene has its own allocation: when the vector grows only the pointers move, and the
        // reference captured by the listener stays valid.
        scenes.push_back(std::make_unique<ButtonScene>());
        ButtonScene& s = *scenes.back();
        s.hud = &make("HUD");
        s.panel = &make("Panel", s.hud);
        s.play = &make("Play", s.panel);
        s.canvas = &s.hud->addComponent<Canvas>();
        s.button = &s.play->addComponent<Button>();
        s.button->onClick.addListener([&s] { ++s.clicks; });
        return s;
    }
    std::vector<std::unique_ptr<ButtonScene>> scenes;
};

// canClick and click must agree in every state, and the listener runs exactly when click returns
// true. The nearest canvas above the button decides: an enabled one under a disabled one allows
// clicks, and the reverse does not.
TEST_F(ButtonTest, ClickRunsOnlyWhenClickable) {
    struct Case {
        const char* name;
        std::function<void(ButtonScene&)> setUp;
        bool clickable;
    };
    const Case cases[] = {
        {"plain", [](ButtonScene&) {}, true},
        {"object inactive", [](ButtonScene& s) { s.play->setActive(false); }, false},
        {"parent inactive", [](ButtonScene& s) { s.panel->setActive(false); }, false},
        {"canvas disabled", [](ButtonScene& s) { s.canvas->setEnabled(false); }, false},
        {"not interactable", [](ButtonScene& s) { s.button->interactable = false; }, false},
        {"button component disabled", [](ButtonScene& s) { s.button->setEnabled(false); }, false},
        {"no canvas above it", [](ButtonScene& s) { s.play->transform().setParent(nullptr); }, false},
        {"nearer canvas enabled under a disabled one",
         [](ButtonScene& s) {
             // The outer canvas is disabled first and the panel then gets its own enabled one,
             // which now stands nearer to the button.
             s.canvas->setEnabled(false);
             s.panel->addComponent<Canvas>();
         },
         true},
        {"nearer canvas disabled under an enabled one",
         [](ButtonScene& s) { s.panel->addComponent<Canvas>().setEnabled(false); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new hierarchy per case, because the setups leave objects inactive, disabled or moved.
        ButtonScene& s = build();
        c.setUp(s);
        EXPECT_EQ(s.button->canClick(), c.clickable);
        // Must come after canClick, so that the question is answered before any listener has run.
        EXPECT_EQ(s.button->click(), c.clickable);
        EXPECT_EQ(s.clicks, c.clickable ? 1 : 0);
        // A disabled canvas leaves its object shown: it only stops drawing and input.
        EXPECT_TRUE(s.hud->activeSelf());
    }
}

TEST_F(ButtonTest, SceneSetHandlersRunOnClick) {
    ButtonScene& s = build();
    GameObject& bar = make("Bar");
    Image& image = bar.addComponent<Image>();
    // A persistent handler names its target by component id and its operation by string, with a
    // stored argument, where addListener takes a function.
    s.button->onClick.addPersistent(image.id(), "setFillAmount", OpArg{0.25});
    EXPECT_TRUE(s.button->click());
    EXPECT_FLOAT_EQ(image.fillAmount(), 0.25f);
}

// ---------------------------------------------------------------- Dropdown

class DropdownTest : public EngineTest {
protected:
    // "Objectives" (the dropdown, with a caption) > "Template" > "Item" > "Item Label".
    // Built inactive and then shown, as a scene is: the fields are set before it wakes.
    DropdownTest()
        : root(inactive(make("Objectives"))),
          caption(make("Label", &root).addComponent<Text>()),
          list(make("Template", &root)),
          dropdown(root.addComponent<Dropdown>()) {
        // This object needs no member of its own; it only gives the item label its place under the
        // template.
        GameObject& item = make("Item", &list);
        dropdown.captionText = caption;
        dropdown.templateObject = list;
        dropdown.itemText = make("Item Label", &item).addComponent<Text>();
        // Added before root is shown, so a change event fired while waking would be counted and
        // upset the tests that expect 0.
        dropdown.onValueChanged.addListener([this] { ++changes; });
        root.setActive(true);
    }
    // Returns its argument so that root can be switched off inside the initializer list, before
    // any child or component is added to it.
    static GameObject& inactive(GameObject& o) {
        o.setActive(false);
        return o;
    }
    // Members are initialized in the order declared here. Root must stay first, since caption,
    // list and dropdown are all built from it.
    GameObject& root;
    Text& caption;
    GameObject& list;
    Dropdown& dropdown;
    int changes = 0;
};

// Each row starts from the selection the row before left. With three options, 7 becomes 2 and
// fires, while 9 also becomes 2 and is therefore no change.
TEST_F(DropdownTest, ValueIsClampedAndChangeFiresOnlyOnChange) {
    dropdown.addOptions({"Reach the school", "Find the bike", "Ride home"});
    struct Case {
        int written;
        int stored;
        bool fires;
    };
    const Case cases[] = {{1, 1, true}, {1, 1, false}, {7, 2, true}, {9, 2, false}, {-3, 0, true}, {0, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        int before = changes;
        dropdown.setValue(c.written);
        EXPECT_EQ(dropdown.value(), c.stored);
        EXPECT_EQ(changes - before, c.fires ? 1 : 0);
        // The caption follows the clamped index, not the one that was asked for.
        EXPECT_EQ(caption.text, dropdown.options[static_cast<size_t>(c.stored)]);
    }
}

// With no options there is no index to clamp to, so a selection of 3 is ignored and not kept.
TEST_F(DropdownTest, NoOptionsLeavesValueUnchanged) {
    dropdown.setValue(3);
    EXPECT_EQ(dropdown.value(), 0);
    EXPECT_EQ(changes, 0);

    dropdown.addOptions({"a", "b", "c"});
    dropdown.setValue(2);
    EXPECT_EQ(changes, 1);
    // Clearing selects entry 0 silently; a later selection of 0 is no change.
    dropdown.clearOptions();
    // The selection moved from 2 to 0 here, yet the count of changes stays at 1 to the end of the
    // test.
    EXPECT_EQ(dropdown.value(), 0);
    EXPECT_EQ(caption.text, "");
    dropdown.addOptions({"x", "y"});
    dropdown.setValue(0);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(caption.text, "x");
}

// A value can only be clamped against options that are already there, so the order of the reads
// matters: 4 has no effect on an empty list, and 9 becomes 1 once "a" and "b" exist.
TEST_F(DropdownTest, SceneValuesAreClampedWithoutFiring) {
    ReadContext ctx;
    EXPECT_TRUE(readField(dropdown, "value", 4, ctx)) << "no options yet: left unchanged";
    EXPECT_EQ(dropdown.value(), 0);
    EXPECT_TRUE(readField(dropdown, "options", json::array({"a", "b"}), ctx));
    EXPECT_TRUE(readField(dropdown, "value", 9, ctx));
    EXPECT_EQ(dropdown.value(), 1);
    EXPECT_EQ(writeField(dropdown, "value"), 1);
    // Fewer options pull the selection in.
    EXPECT_TRUE(readField(dropdown, "options", json::array({"only"}), ctx));
    // Index 1 no longer exists with a single option, so the selection falls back to 0 without an
    // event.
    EXPECT_EQ(dropdown.value(), 0);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(ctx.errors.empty());

    // Builds up the options "only" and "second" with the second selected, a state that differs
    // from the default 0 and so proves that the copy took it over.
    dropdown.setValueWithoutNotify(0);
    dropdown.addOptions({"second"});
    dropdown.setValueWithoutNotify(1);
    GameObject& copy = engine.instantiate(root);
    auto copied = copy.getComponent<Dropdown>();
    EXPECT_EQ(copied->value(), 1);
    // The reference must lead to the copy's own template. If it still led to the original, opening
    // the copied dropdown would open the wrong list.
    EXPECT_EQ(copied->templateObject->transform().parent()->objectId(), copy.id()) << "points into the copy";
}

TEST_F(DropdownTest, ShowAndHideOpenAndCloseTheList) {
    // The fixture never hides the list and no frame has been stepped, so waking the dropdown is
    // what closed it.
    EXPECT_FALSE(list.activeSelf()) << "the list starts closed";
    dropdown.show();
    dropdown.show();  // opening an open list changes nothing
    EXPECT_TRUE(dropdown.isExpanded());
    EXPECT_TRUE(list.activeInHierarchy());
    dropdown.hide();
    EXPECT_FALSE(dropdown.isExpanded());
    EXPECT_FALSE(list.activeSelf());

    // An empty template must stop show before the dropdown counts itself as open. The message uses
    // the registered field name "template", not the member name.
    dropdown.templateObject.reset();
    // Called by name so that the log can say which operation failed, here (show).
    engine.callOperation(dropdown, *Registry::of<Dropdown>().op("show"));
    EXPECT_TRUE(
        log.contains("Missing reference in Dropdown on \"Objectives\" (show): field template (GameObject) is empty"))
        << log.dump();
    EXPECT_FALSE(dropdown.isExpanded());
}

// The selection is made while the object is inactive and before the caption is linked, so only
// waking or first running can replace the placeholder.
TEST_F(DropdownTest, CaptionShowsSelectionWhenItFirstRuns) {
    GameObject& other = make("Other");
    Text& otherCaption = other.addComponent<Text>();
    otherCaption.text = "placeholder";
    other.setActive(false);
    Dropdown& d = other.addComponent<Dropdown>();
    // Assigned directly, as a plain field, so no dropdown method gets a chance to refresh the
    // caption.
    d.options = {"one", "two"};
    d.setValueWithoutNotify(1);
    d.captionText = otherCaption;
    other.setActive(true);
    step();
    EXPECT_EQ(otherCaption.text, "two");
}

// ---------------------------------------------------------------- layout

using RectLayoutTest = EngineTest;

// The corner is anchor times screen plus the scaled offset of position minus pivot times size. On
// the half-size screen the scale is 0.5, so x is 480 + (20 - 50) * 0.5 = 465. On the 2400 wide
// screen it is the square root of 2400/1920 times 1080/1080, about 1.118, which makes 100 units
// 111.8 pixels.
TEST_F(RectLayoutTest, PlacesRectanglesInTheScaledReferenceResolution) {
    struct Case {
        const char* name;
        glm::vec2 screen, anchor, pivot, position, size;
        glm::vec2 min, pixels;
    };
    const Case cases[] = {
        {"top-left corner", {1920, 1080}, {0, 0}, {0, 0}, {10, 20}, {100, 40}, {10, 20}, {100, 40}},
        {"centred", {1920, 1080}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 40}, {910, 520}, {100, 40}},
        {"half-size screen", {960, 540}, {0.5f, 0.5f}, {0.5f, 0.5f}, {20, 0}, {100, 40}, {465, 260}, {50, 20}},
        {"bottom-right on a wider screen",
         {2400, 1080},
         {1, 1},
         {1, 1},
         {0, 0},
         {100, 100},
         {2400 - 111.80340f, 1080 - 111.80340f},
         {111.80340f, 111.80340f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made without a parent, so the anchor refers to the whole screen.
        GameObject& o = make(c.name);
        auto& rect = o.addComponent<RectTransform>();
        rect.anchor = c.anchor;
        rect.pivot = c.pivot;
        rect.position = c.position;
        rect.size = c.size;
        ScreenRect r = rect.screenRect(c.screen);
        EXPECT_NEAR(r.min.x, c.min.x, 1e-3f);
        EXPECT_NEAR(r.min.y, c.min.y, 1e-3f);
        EXPECT_NEAR(r.size.x, c.pixels.x, 1e-3f);
        EXPECT_NEAR(r.size.y, c.pixels.y, 1e-3f);
    }
}

// The badge hangs on the panel's bottom-right corner, found through the plain group between them.
// Its left edge is 100 + 400 - 10 - 50 = 440 and its top 100 + 200 - 50 = 250.
TEST_F(RectLayoutTest, ChildrenArePlacedInTheNearestParentRectangle) {
    GameObject& panel = make("Panel");
    auto& outer = panel.addComponent<RectTransform>();
    outer.anchor = {0, 0};
    outer.pivot = {0, 0};
    outer.position = {100, 100};
    outer.size = {400, 200};
    // A plain object between the two does not count as a rectangle.
    GameObject& group = make("Group", &panel);
    GameObject& badge = make("Badge", &group);
    auto& inner = badge.addComponent<RectTransform>();
    inner.anchor = {1, 1};
    inner.pivot = {1, 1};
    inner.position = {-10, 0};
    inner.size = {50, 50};

    ScreenRect r = inner.screenRect({1920, 1080});
    EXPECT_FLOAT_EQ(r.min.x, 100 + 400 - 10 - 50);
    EXPECT_FLOAT_EQ(r.min.y, 100 + 200 - 50);
    EXPECT_TRUE(r.contains({445, 255}));
    // The rectangle spans 440 to 490 in x, and its right edge no longer belongs to it, so that
    // neighbours sharing an edge do not both claim a point.
    EXPECT_FALSE(r.contains({490, 255}));

    // Half the screen in both directions halves positions and sizes of parent and child alike: the
    // left edge goes from 440 to 220.
    r = inner.screenRect({960, 540});
    EXPECT_FLOAT_EQ(r.min.x, 50 + 200 - 5 - 25);
    EXPECT_FLOAT_EQ(r.size.y, 25);
}

// ---------------------------------------------------------------- labels

using LabelTest = EngineTest;

// Two steps come before the first check, since after one step a list that is never emptied would
// also hold a single label.
TEST_F(LabelTest, LabelsAreCollectedAfreshEachFrame) {
    GameObject& o = make("Counter");
    auto& drawer = o.addComponent<LabelDrawer>();
    step();
    step();
    ASSERT_EQ(gui::drawnThisFrame().size(), 1u) << "one label per frame, not one per frame so far";
    EXPECT_EQ(gui::drawnThisFrame()[0].text, "Score : 12");
    EXPECT_EQ(gui::drawnThisFrame()[0].rect.min, glm::vec2(10, 10));
    // With no drawer left to add anything, the list must still be emptied for the new frame, not
    // keep the last label.
    drawer.setEnabled(false);
    step();
    EXPECT_TRUE(gui::drawnThisFrame().empty());
}

}  // namespace
}  // namespace truant
