/*
 * Keeps the player's progress in the settings store: the highest unlocked level only rises here,
 * and a level is accepted as the chosen one only up to that height.
 */
#include "frontend/levelmanager.h"

#include "platform/engine/engine.h"
#include "platform/scene/scene_manager.h"

namespace truant {

int levelmanager::storedOpenLevel() { return std::max(1, engine().settings().getInt("openlevel", 1)); }

void levelmanager::setLevel(int selectedLevel) {
    // There is no level 0 or below: storing one would send scene "1" to no level.
    if (selectedLevel < 1) {
        Log::warning("levelmanager: there is no level " + std::to_string(selectedLevel) + "; nothing chosen");
        return;
    }
    if (storedOpenLevel() >= selectedLevel) {
        engine().settings().setInt("key", selectedLevel);
        engine().scenes().load("Loading");
    }
}

void levelmanager::UpdateLevel(int levelNo) {
    // Winning level 2 again with 5 stored passes 3, and 5 < 3 is false, so a replay takes nothing
    // back.
    if (storedOpenLevel() < levelNo) {
        engine().settings().setInt("openlevel", levelNo);
        Log::info(std::to_string(levelNo));
    }
}

int levelmanager::GetLevel() { return engine().settings().getInt("key"); }

}  // namespace truant
