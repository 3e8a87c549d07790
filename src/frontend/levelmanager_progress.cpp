#include "frontend/levelmanager.h"

#include "platform/core/engine.h"
#include "platform/scene/scene_manager.h"

namespace truant {

void levelmanager::setLevel(int selectedLevel) {
    Settings& s = engine().settings();
    if (s.getInt("openlevel") >= selectedLevel) {
        s.setInt("key", selectedLevel);
        engine().scenes().load("Loading");
    }
}

void levelmanager::UpdateLevel(int levelNo) {
    Settings& s = engine().settings();
    if (s.getInt("openlevel") < levelNo) {
        s.setInt("openlevel", levelNo);
        Log::info(std::to_string(levelNo));
    }
}

int levelmanager::GetLevel() { return engine().settings().getInt("key"); }

}  // namespace truant
