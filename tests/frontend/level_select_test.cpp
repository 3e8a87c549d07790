// The level-selection screen, the progress store and the level scene's level switch.
#include <fstream>

#include "frontend/levelmanager.h"
#include "frontend/lvl.h"
#include "platform/animation/animator.h"
#include "platform/ui/widgets.h"
#include "support/harness.h"

namespace truant {
namespace {

// Builds small scenes in code, lets the screen components run on them, and reads the result back
// from sprites, active flags, the log and the settings store. LevelSelectTest drives levelmanager,
// whose state rests on two stored integers: "openlevel", the highest unlocked level, and "key",
// the level last chosen. LevelSwitchTest further down covers the other end of that path, where lvl
// reads "key" and activates the matching level root. Stored values have to be in place before a
// scene is opened, so tests write the store first and load afterwards.
class LevelSelectTest : public testing::EngineTest {
protected:
    LevelSelectTest() {
        engine.scenes().registerBuilder("Loading", [](SceneBuilder& b) { b.root("LoadingScreen"); });
        engine.scenes().registerBuilder("Menu", [](SceneBuilder& b) { b.root("MenuScreen"); });
        lock = engine.assets().addShared("lock", std::make_unique<Sprite>());
        sceneImage = engine.assets().addShared("scene-image", std::make_unique<Sprite>());
        // icons[i] belongs to level i + 1, so icons[0] is the picture expected on level 1.
        for (int i = 0; i < 12; ++i)
            icons.push_back(engine.assets().addShared("icon" + std::to_string(i + 1), std::make_unique<Sprite>()));
    }

    // The screen: `buttons` level buttons under a container, each with its image, a
    // first child that locked levels hide, and a disabled animation controller.
    void openScreen(int buttons, int iconCount) {
        // The button count and the icon count are separate so that a test can open a screen with
        // fewer icons than buttons.
        loadScene("levelselecion", [&](SceneBuilder& b) {
            GameObject& canvas = b.root("Canvas");
            canvas.addComponent<Canvas>();
            GameObject& container = b.child(canvas, "Levels");
            for (int i = 0; i < buttons; ++i) {
                GameObject& button = b.child(container, "Level" + std::to_string(i + 1));
                button.addComponent<Image>().sprite = sceneImage;
                button.addComponent<Animator>().setEnabled(false);
                b.child(button, "Number");
            }
            GameObject& controller = b.root("LevelManager");
            auto& m = controller.addComponent<levelmanager>();
            m.container = container;
            m.lockImage = lock;
            // iconCount may be at most 12, the number of icons the constructor makes; a larger
            // value would run past the end of the vector.
            m.levelIcons.assign(icons.begin(), icons.begin() + iconCount);
            // The click handlers are added in a second pass because each one needs the manager's
            // id, which exists only once the manager has been added. The argument is the level
            // number counted from 1, so child 0 passes 1.
            for (int i = 0; i < buttons; ++i) {
                auto& click = container.transform().child(i).gameObject().addComponent<Button>();
                click.onClick.addPersistent(m.id(), "setupLevel", static_cast<long long>(i + 1));
            }
        });
        // Fetched again on each call, since some tests open the screen several times and the
        // helpers below all go through this pointer. The step then runs one frame before anything
        // is checked.
        screen = engine.findObjectOfType<levelmanager>().get();
        step();
    }

    // Levels count from 1 and children from 0, so button(3) is child(2). The level must lie
    // between 1 and the number of buttons passed to openScreen.
    GameObject& button(int level) { return screen->container->transform().child(level - 1).gameObject(); }
    AssetId spriteOf(int level) { return button(level).getComponent<Image>()->sprite.id(); }
    // Child 0 is the "Number" object, the only child openScreen gives a button.
    bool numberShown(int level) { return button(level).transform().child(0).gameObject().activeSelf(); }
    bool animated(int level) { return button(level).getComponent<Animator>()->enabled(); }

    // The store on disk, once the writer has written what the frames handed it.
    std::string storeFile() {
        // The file is written apart from the frames, so reading without this wait could return the
        // content from before the last save.
        engine.settings().waitForWrites();
        std::ifstream in(engine.settings().file());
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    AssetId lock, sceneImage;
    std::vector<AssetId> icons;
    // Null until openScreen runs. Tests that call only the static functions of levelmanager never
    // set it and must not use the button helpers.
    levelmanager* screen = nullptr;
};

TEST_F(LevelSelectTest, FreshInstallWritesBothKeysOnceAndShowsOnlyLevelOneOpen) {
    openScreen(4, 4);
    Settings& store = engine.settings();
    EXPECT_EQ(store.getInt("openlevel"), 1);
    EXPECT_EQ(store.getInt("key"), 1);
    // The message belongs to the first visit; one occurrence shows that the defaults were filled
    // in a single time.
    EXPECT_EQ(log.count("doesnt have key"), 1);
    EXPECT_EQ(screen->level, 1);
    EXPECT_EQ(spriteOf(1), icons[0]);
    EXPECT_TRUE(numberShown(1));
    // With "openlevel" at 1, levels 2 to 4 are locked: each shows the lock in place of its icon
    // and hides its number.
    for (int level = 2; level <= 4; ++level) {
        EXPECT_EQ(spriteOf(level), lock) << level;
        EXPECT_FALSE(numberShown(level)) << level;
    }
    EXPECT_EQ(engine.timeScale(), 1.0);
    EXPECT_EQ(engine.device().headlessApp().orientation, ScreenOrientation::LandscapeLeft);
    // The earlier checks read the values in memory; this one proves that the default also reached
    // the disk.
    EXPECT_NE(storeFile().find("\"openlevel\": 1"), std::string::npos) << storeFile();
}

// Only "openlevel" is stored here, so "key" is absent. Its absence alone must not count as a fresh
// install: the file stays the same byte for byte and "key" is not created.
TEST_F(LevelSelectTest, SecondVisitWritesNothingEvenWithoutKey) {
    engine.settings().setInt("openlevel", 3);
    ASSERT_TRUE(engine.settings().save());
    std::string before = storeFile();
    openScreen(4, 4);
    steps(3);
    EXPECT_EQ(storeFile(), before);
    EXPECT_FALSE(engine.settings().hasKey("key"));
    EXPECT_EQ(log.count("doesnt have key"), 0);
    EXPECT_EQ(spriteOf(3), icons[2]);
    EXPECT_EQ(spriteOf(4), lock);
}

TEST_F(LevelSelectTest, LockedButtonChangesNeitherStoreNorScene) {
    openScreen(4, 4);
    // The click itself succeeds even on a locked level, because the button stays usable. The
    // refusal comes from the handler, which compares level 3 with the stored 1.
    ASSERT_TRUE(button(3).getComponent<Button>()->click());
    step();
    EXPECT_EQ(engine.settings().getInt("key"), 1);
    EXPECT_EQ(engine.scenes().activeName(), "levelselecion");

    // "key" is already 1, so for level 1 the change of scene is what shows that the choice was
    // accepted.
    ASSERT_TRUE(button(1).getComponent<Button>()->click());
    step();
    EXPECT_EQ(engine.scenes().activeName(), "Loading");
}

// setLevel is static and reads its limit from the store, so it is tested from the Menu scene with
// no level screen present.
TEST_F(LevelSelectTest, SetLevelAcceptsUpToOpenLevelOnly) {
    struct Case {
        int selected;
        bool accepted;
    };
    // With "openlevel" at 3, the limit itself and a lower level pass, 4 is one too high, and 0 and
    // -1 lie below the first level.
    for (Case c : {Case{3, true}, Case{2, true}, Case{4, false}, Case{0, false}, Case{-1, false}}) {
        engine.settings().setInt("openlevel", 3);
        engine.settings().setInt("key", 1);
        // An accepted case leaves "Loading" active. Without going back to Menu, the refused 4 that
        // follows 2 would find "Loading" and fail for the wrong reason.
        ASSERT_TRUE(engine.scenes().loadNow("Menu"));
        levelmanager::setLevel(c.selected);
        step();
        EXPECT_EQ(engine.settings().getInt("key"), c.accepted ? c.selected : 1) << c.selected;
        EXPECT_EQ(engine.scenes().activeName(), c.accepted ? "Loading" : "Menu") << c.selected;
    }
    // A refused level is an ordinary outcome and must not be logged as an error.
    EXPECT_EQ(log.errors(), 0) << log.dump();
}

TEST_F(LevelSelectTest, UpdateLevelOnlyRaises) {
    engine.settings().setInt("openlevel", 3);
    ASSERT_TRUE(engine.settings().save());
    std::string before = storeFile();
    // An equal and a lower level are both ignored: 3 and 2 against a stored 3 cause neither a
    // write nor a log line.
    levelmanager::UpdateLevel(3);
    levelmanager::UpdateLevel(2);
    step();
    EXPECT_EQ(storeFile(), before);
    EXPECT_TRUE(log.lines().empty()) << log.dump();

    // One above the stored 3 is a real rise, so the store takes 4 and the new value is logged
    // once.
    levelmanager::UpdateLevel(4);
    step();
    EXPECT_EQ(engine.settings().getInt("openlevel"), 4);
    EXPECT_EQ(log.count("4"), 1);
}

// Covers two mismatches at once: "openlevel" 20 exceeds the four buttons, and only two icons
// exist. Levels 3 and 4 count as open, so they keep the image set in the scene and show their
// number, with no lock.
TEST_F(LevelSelectTest, OpenLevelBeyondButtonsUnlocksAllAndMissingIconsKeepSceneImage) {
    engine.settings().setInt("openlevel", 20);
    engine.settings().setInt("key", 1);
    openScreen(4, 2);
    EXPECT_EQ(spriteOf(1), icons[0]);
    EXPECT_EQ(spriteOf(2), icons[1]);
    for (int level : {3, 4}) {
        EXPECT_EQ(spriteOf(level), sceneImage) << level;
        EXPECT_TRUE(numberShown(level)) << level;
    }
}

TEST_F(LevelSelectTest, HighlightsTheButtonAfterTheChosenLevelOrNone) {
    struct Case {
        int key;
        int lit;  // level whose button is animated, 0 for none
    };
    // The lit button is key + 1 when that button exists: 3 lights 4 and 0 lights 1. With five
    // buttons, 5 would need a sixth, 9 a tenth and -2 a button -1, so nothing is lit.
    for (Case c : {Case{3, 4}, Case{0, 1}, Case{5, 0}, Case{9, 0}, Case{-2, 0}}) {
        engine.settings().setInt("openlevel", 5);
        engine.settings().setInt("key", c.key);
        openScreen(5, 5);
        // Every button is compared, so a second lit button fails the case as surely as a missing
        // one.
        for (int level = 1; level <= 5; ++level) EXPECT_EQ(animated(level), level == c.lit) << c.key << " " << level;
    }
    EXPECT_EQ(log.errors(), 0) << log.dump();
}

TEST_F(LevelSelectTest, HeldBackKeyReturnsToMenu) {
    openScreen(2, 2);
    // The key is pressed and not released, and a single frame is enough for the return to the
    // menu.
    press(Key::Escape);
    step();
    EXPECT_EQ(engine.scenes().activeName(), "Menu");
}

// Values a damaged or hand-edited store may hold: the screen keeps level 1 open, shows a
// lock on the others and logs no error.
TEST_F(LevelSelectTest, GarbageProgressShowsASaneScreen) {
    struct Case {
        const char* store;
        int open;  // levels shown unlocked
    };
    // Text, a fraction and an array are not whole numbers, -3 and 0 lie below level 1, and
    // 99999999999 does not fit a 32-bit int; all of these leave one level open. The last case
    // keeps its valid "openlevel" of 2 although its "key" is unusable.
    for (Case c : {Case{R"({"openlevel": "abc", "key": "zz"})", 1}, Case{R"({"openlevel": 2.5, "key": 1})", 1},
                   Case{R"({"openlevel": -3, "key": 99})", 1}, Case{R"({"openlevel": 0})", 1},
                   Case{R"({"openlevel": 99999999999})", 1}, Case{R"({"openlevel": [2], "key": {}})", 1},
                   Case{R"({"openlevel": 2, "key": "x"})", 2}}) {
        {
            // The inner block closes the stream, which flushes the text to disk before the store
            // opens the file.
            std::ofstream out(dataDir / "settings.json");
            out << c.store;
        }
        engine.settings().open(dataDir);
        openScreen(3, 3);
        for (int level = 1; level <= 3; ++level)
            EXPECT_EQ(spriteOf(level), level <= c.open ? icons[level - 1] : lock) << c.store << " " << level;
        // The first level can always be started.
        ASSERT_TRUE(button(1).getComponent<Button>()->click());
        step();
        EXPECT_EQ(engine.scenes().activeName(), "Loading") << c.store;
        // Starting level 1 replaces whatever "key" held, such as 99 or an object, with a proper 1.
        EXPECT_EQ(engine.settings().getInt("key"), 1) << c.store;
    }
    EXPECT_EQ(log.errors(), 0) << log.dump();
}

TEST_F(LevelSelectTest, ButtonWithoutImageStopsTheScreenWithAnError) {
    loadScene("levelselecion", [&](SceneBuilder& b) {
        GameObject& container = b.root("Levels");
        b.child(container, "Level1");
        b.child(container, "Level2");  // locked on a fresh install
        // levelIcons and lockImage are left unset; the test is about the missing Image on the
        // locked second button, which the message names by its path in the scene.
        auto& m = b.root("LevelManager").addComponent<levelmanager>();
        m.container = container;
    });
    step();
    EXPECT_TRUE(log.contains("the Image of level button \"Levels/Level2\"")) << log.dump();
}

// ---- the level scene

class LevelSwitchTest : public testing::EngineTest {
protected:
    // No frame is stepped after the load, so the switch has to be finished by the time loadScene
    // returns.
    void openLevelScene(int roots, bool useMyKey = false, int key = 1) {
        loadScene("1", [&](SceneBuilder& b) {
            auto& switcher = b.root("Levels").addComponent<lvl>();
            switcher.UseMyKey = useMyKey;
            switcher.key = key;
            for (int i = 0; i < roots; ++i) {
                GameObject& root = b.root("Level " + std::to_string(i + 1));
                // All roots start inactive, so an active one can only have been turned on by the
                // switcher.
                root.setActive(false);
                switcher.lvls.push_back(root);
            }
        });
    }
    // Returns the number of the active level root, or 0 when there is none, and fails the test if
    // two are active. The prefix includes the space, so the switcher's own object "Levels" is not
    // matched; for "Level 2" the text from position 6 gives 2.
    int activeLevel() {
        int found = 0;
        for (ObjectId id : engine.roots()) {
            GameObject* o = engine.object(id);
            if (o->name().rfind("Level ", 0) == 0 && o->activeSelf()) {
                EXPECT_EQ(found, 0) << "two levels are active";
                found = std::stoi(o->name().substr(6));
            }
        }
        return found;
    }
};

TEST_F(LevelSwitchTest, OpensTheStoredLevelAndLogsItsName) {
    engine.settings().setInt("key", 2);
    openLevelScene(3);
    EXPECT_EQ(activeLevel(), 2);
    EXPECT_EQ(log.count("Level 2"), 1);
}

TEST_F(LevelSwitchTest, UseMyKeyIgnoresTheStore) {
    engine.settings().setInt("key", 3);
    // The component's own key 2 wins over the stored 3, and the store is left as it was.
    openLevelScene(3, true, 2);
    EXPECT_EQ(activeLevel(), 2);
    EXPECT_EQ(engine.settings().getInt("key"), 3);
}

TEST_F(LevelSwitchTest, ALevelWithNoRootOpensLevelOneWithAWarning) {
    struct Case {
        const char* store;
        bool useMyKey;
        int key;
    };
    // With three roots, 4 and 0 are out of range, the next two cases have no usable number, and
    // the last takes an out-of-range 7 from the component itself.
    for (Case c : {Case{R"({"key": 4})", false, 1}, Case{R"({"key": 0})", false, 1}, Case{R"({})", false, 1},
                   Case{R"({"key": "two"})", false, 1}, Case{R"({"key": 2})", true, 7}}) {
        {
            std::ofstream out(dataDir / "settings.json");
            out << c.store;
        }
        engine.settings().open(dataDir);
        // Cleared in each round so that the warning of an earlier case cannot satisfy the check
        // below.
        log.clear();
        openLevelScene(3, c.useMyKey, c.key);
        EXPECT_EQ(activeLevel(), 1) << c.store;
        EXPECT_TRUE(log.contains("opening level 1")) << c.store;
        // The level manager reads "key" as the level played: it must agree with the root.
        EXPECT_EQ(engine.settings().getInt("key"), c.useMyKey ? 2 : 1) << c.store;
    }
}

TEST_F(LevelSwitchTest, NoRootsIsAnErrorNotACrash) {
    // Falling back to level 1 is impossible with an empty list, so this case is reported as an
    // error.
    openLevelScene(0);
    EXPECT_TRUE(log.contains("no level roots are set")) << log.dump();
}

}  // namespace
}  // namespace truant
