/*
 * Puts the picture into the dropdown's item template once, then asks the list to show itself on
 * every update, so a list that has closed comes back while the popup's object stays active.
 */
#include "missions/control_objectives.h"

#include "platform/core/registration.h"
#include "platform/engine/engine.h"
#include "platform/ui/widgets.h"

namespace truant {

void ControlObjectives::start() {
    // The item's first child carries its picture: beside the label in the item template.
    Dropdown& list = *ObjectiveList;
    Transform* item = list.itemText->transform().parent();
    // A label without a parent stops here with an error naming the list, before item is
    // dereferenced below.
    if (!item) throwMissing("the parent of the item text of \"" + list.gameObject().name() + "\" (the list's item)");
    GameObject& picture = item->child(0).gameObject();
    Ref<Image> image = picture.getComponent<Image>();
    if (!image) throwMissing("Image on \"" + picture.path() + "\" (the first child of the list's item)");
    image->sprite = sp;
    list.show();
}

void ControlObjectives::update() { ObjectiveList->show(); }

void ControlObjectives::closeObjectivePopUp() { gameObject().setActive(false); }

REGISTER_COMPONENT(ControlObjectives) {
    FIELDS(ObjectiveList, objectivesList, objectives, sp);
    OPS(closeObjectivePopUp);
}

}  // namespace truant
