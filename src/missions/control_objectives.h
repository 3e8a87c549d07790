#pragma once
// The objective popup: it keeps the objective dropdown's list open for as long as the
// popup is up; its close button switches the popup off.
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/scene/assets.h"

namespace truant {

class Dropdown;

class ControlObjectives : public Component {
public:
    Ref<Dropdown> ObjectiveList;
    std::vector<std::string> objectivesList;  // a dropdown option list; nothing reads it
    std::string objectives;                   // a dropdown option; nothing reads it
    Asset<Sprite> sp;                         // the picture of the list's items

    void start() override;
    void update() override;
    void closeObjectivePopUp();
};

}  // namespace truant
