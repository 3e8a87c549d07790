#pragma once
// A plain member of a checkpoint chain: it reacts to nothing by itself; an event of the
// level data calls ActivateNext to move the chain on.
#include "missions/check_point_system.h"
#include "platform/core/component.h"

namespace truant {

class LevelManager;

class SimpleCheckpoint : public Component {
public:
    TriggerType triggerType = TriggerType::Enter;  // nothing reads it
    Ref<LevelManager> LM;                          // looked up when it first runs; nothing uses it

    void start() override;
    void ActivateNext();

    std::vector<std::string> sceneWarnings() const;
};

}  // namespace truant
