#pragma once
// The level's objective table: objectives in play order, filled in the scene.
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/record.h"

namespace truant {

class ObjectiveManager : public Component {
public:
    struct Objectives {
        static constexpr const char* kRecordName = "Objectives";
        std::string ObjectiveName;
        std::string ObjectiveDescription;
        float ObjectiveTime = 0.0f;
        bool ObjectiveStatus = false;  // kept with the objective; nothing reads it

        static void describe(FieldListBuilder<Objectives>& b);
    };

    std::vector<Objectives> objectives;

    // An index past the table, or an entry without the value, logs "No Objective Found"
    // and gives "" (or 0 for the time).
    std::string getObjectiveName(int ObjectiveValue);
    std::string getObjectiveDescription(int ObjectiveValue);
    float getObjectiveTime(int ObjectiveValue);
    void setObjective(int ObjectiveValue, std::string Name, std::string Descrition, float time);
    int getObjectivesCount();

private:
    const Objectives* entry(int index) const;
};

}  // namespace truant
