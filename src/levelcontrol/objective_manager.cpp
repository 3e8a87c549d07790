/*
 * Answers lookups in the objective table by index and lets an existing entry be rewritten. Reads
 * and writes go through entry for the range check, so a bad index ends in a log line and a neutral
 * result.
 */
#include "levelcontrol/objective_manager.h"

#include "platform/core/log.h"
#include "platform/core/registration.h"

namespace truant {

namespace {
constexpr const char* kNotFound = "No Objective Found";
}

// Gives null for a negative index as well as one past the end. The pointer refers into the vector,
// so it must not be kept across a change of the table's size.
const ObjectiveManager::Objectives* ObjectiveManager::entry(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= objectives.size()) return nullptr;
    return &objectives[static_cast<size_t>(index)];
}

std::string ObjectiveManager::getObjectiveName(int ObjectiveValue) {
    // A name left out of the scene reads as empty, which is the same as no name.
    const Objectives* o = entry(ObjectiveValue);
    if (o && !o->ObjectiveName.empty()) return o->ObjectiveName;
    Log::info(kNotFound);
    return "";
}

std::string ObjectiveManager::getObjectiveDescription(int ObjectiveValue) {
    const Objectives* o = entry(ObjectiveValue);
    if (o && !o->ObjectiveDescription.empty()) return o->ObjectiveDescription;
    Log::info(kNotFound);
    return "";
}

float ObjectiveManager::getObjectiveTime(int ObjectiveValue) {
    const Objectives* o = entry(ObjectiveValue);
    // Zero and negative times both count as missing and come back as 0.
    if (o && o->ObjectiveTime > 0.0f) return o->ObjectiveTime;
    Log::info(kNotFound);
    return 0.0f;
}

// Changes the table only. LevelManager copies the name and time when it loads an objective, so
// rewriting the one in play does not alter its running countdown.
void ObjectiveManager::setObjective(int ObjectiveValue, std::string Name, std::string Descrition, float time) {
    // The table keeps its size: an index outside it changes nothing.
    if (!entry(ObjectiveValue)) {
        Log::info(kNotFound);
        return;
    }
    Objectives& o = objectives[static_cast<size_t>(ObjectiveValue)];
    o.ObjectiveName = std::move(Name);
    o.ObjectiveDescription = std::move(Descrition);
    o.ObjectiveTime = time;
}

int ObjectiveManager::getObjectivesCount() { return static_cast<int>(objectives.size()); }

REGISTER_RECORD(ObjectiveManager::Objectives) {
    FIELDS(ObjectiveName, ObjectiveDescription, ObjectiveTime, ObjectiveStatus);
}

REGISTER_COMPONENT(ObjectiveManager) {
    FIELDS(objectives);
    OPS(getObjectiveName, getObjectiveDescription, getObjectiveTime, setObjective, getObjectivesCount);
}

}  // namespace truant
