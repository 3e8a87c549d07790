/*
 * Moves a checkpoint chain on by one member and finds the LevelManager its members report to. The
 * order of the parent's children is the only record of progress.
 */
#include "missions/chain.h"

#include "levelcontrol/level_manager.h"
#include "platform/engine/engine.h"

namespace truant {

void activateNextInChain(Component& member) {
    Transform* chain = member.transform().parent();
    if (!chain) throwMissing("the parent of \"" + member.gameObject().name() + "\" (the chain this member belongs to)");
    if (chain->childCount() < 2) return;
    // The caller must still be child 0, or index 1 is not its successor. Its object leaves the
    // chain at the end of the frame, after the successor is already on.
    chain->child(1).gameObject().setActive(true);
    engine().destroy(member.gameObject());
}

Ref<LevelManager> levelManagerTagged(std::string_view tag) {
    GameObject* holder = engine().findWithTag(tag);
    if (!holder) throwMissing("an object tagged \"" + std::string(tag) + "\"");
    return holder->getComponent<LevelManager>();
}

void warnWithoutChain(const Component& member, std::vector<std::string>& warnings) {
    if (!member.transform().parent())
        warnings.push_back("a " + member.typeName() +
                           " is a member of a chain and needs a parent (the chain); this one has none");
}

}  // namespace truant
