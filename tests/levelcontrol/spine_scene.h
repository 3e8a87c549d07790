#pragma once
// The spine level of assets/scenes/spine.json, loaded as a variant of it: the options
// below become its overrides (the objective table, timer and cutscene settings, start
// poses a test can reach, components taken out), and tests may add objects of their own
// after it. Tests change the options before load().
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "levelcontrol/audio_manager.h"
#include "levelcontrol/game_manager.h"
#include "levelcontrol/hud_popup_manager.h"
#include "levelcontrol/level_manager.h"
#include "levelcontrol/level_start_cutscene.h"
#include "levelcontrol/objective_manager.h"
#include "platform/ui/joystick.h"
#include "platform/ui/minimap.h"
#include "support/harness.h"

namespace truant::testing {

class SpineTest : public EngineTest {
protected:
    struct Options {
        std::vector<ObjectiveManager::Objectives> objectives = {
            {"reach_gate", "Reach the school gate", 90.0f},
            {"find_bag", "Find the bag", 30.0f},
            {"run_home", "Run home", 20.0f},
        };
        bool cutscene = false;
        float cutsceneTime = 3.0f;
        bool skippable = true;
        bool timed = true;
        PlayerState startState = PlayerState::onFoot;
        bool cutsceneComponent = true;  // the LevelStartCutscene on the cutscene camera
        bool minimapComponent = true;
        bool joystick = true;
        bool seatLogic = true;    // the player's EnterExitPlayer
        bool sceneFader = false;  // a ScreenFader already in the scene
        int chosenLevel = 2;
        int openLevel = 2;
        // More overrides of the variant ({"name", "inherits", "overrides", "remove"}).
        std::function<void(nlohmann::json&)> variant;
        std::function<void(SceneBuilder&)> extra;  // more objects, after the level's
    };

    SpineTest();

    // Loads the variant as the scene "spine"; the first frame has not run yet.
    void load(const Options& options);
    void load() { load(Options{}); }
    // Runs up to the start-OK button of a level without cutscene and presses it.
    void startPlaying();

    // The variant of spine.json the options make.
    static nlohmann::json variantOf(const Options& options);
    // The fields a variant's override sets on the first component `type` of the object at `path`.
    static nlohmann::json& fieldsOf(nlohmann::json& variant, const std::string& path, const std::string& type);

    // Trace events other than log lines (the log capture has those).
    std::vector<std::string> events() const;
    std::vector<std::string> eventsStartingWith(const std::string& prefix) const;
    double timeOf(const std::string& event) const;  // first occurrence; -1 if none
    std::vector<double> timesOf(const std::string& event) const;
    void clearTrace() { trace_.clear(); }

    LevelManager& lm() const { return *levelManager; }
    GameManager& gm() const { return *gameManager; }
    HUD_PopupManager& hud() const { return *hudManager; }
    Joystick& stick() const { return *joystickRef; }

    Ref<LevelManager> levelManager;
    Ref<GameManager> gameManager;
    Ref<HUD_PopupManager> hudManager;
    Ref<ObjectiveManager> objectiveManager;
    Ref<Joystick> joystickRef;
    Ref<GameObject> player, vehicle, eventCamera, cutsceneCamera, ntaive, playerStart, vehicleStart, playerCamera;
    Ref<Minimap> minimap;

private:
    std::vector<std::pair<double, std::string>> trace_;
    ScopedConnection traceConnection_;  // goes before the engine
};

}  // namespace truant::testing
