#pragma once
// A plain member of a checkpoint chain that carries an objective name: like
// SimpleCheckpoint, an event of the level data calls ActivateNext to move the chain on.
#include <string>

#include "missions/check_point_system.h"
#include "platform/core/component.h"

namespace truant {

class LevelManager;

class ObjectiveComplete : public Component {
public:
    Ref<LevelManager> LM;                          // looked up when it first runs; nothing uses it
    std::string ObjectiveName;                     // nothing reads it
    TriggerType triggerType = TriggerType::Enter;  // nothing reads it

    void start() override;
    void ActivateNext();

    std::vector<std::string> sceneWarnings() const;
};

}  // namespace truant
