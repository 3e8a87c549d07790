/*
 * Binds the names used from outside to members of the two probe components, each string paired
 * with a member pointer. The strings repeat the member names by hand, so a renamed member needs
 * its string looked at too.
 */
#include "platform/scene/scene_probe.h"
#include "platform/core/registration.h"

namespace truant {

REGISTER_COMPONENT(SceneProbe) {
    field("flag", &SceneProbe::flag);
    field("count", &SceneProbe::count);
    field("speed", &SceneProbe::speed);
    field("label", &SceneProbe::label);
    field("mode", &SceneProbe::mode);
    field("offset", &SceneProbe::offset);
    field("tint", &SceneProbe::tint);
    field("target", &SceneProbe::target);
    field("anchor", &SceneProbe::anchor);
    field("peer", &SceneProbe::peer);
    field("clip", &SceneProbe::clip);
    field("spawn", &SceneProbe::spawn);
    field("steps", &SceneProbe::steps);
    field("list", &SceneProbe::list);
    field("onFire", &SceneProbe::onFire);
    op("Fire", &SceneProbe::Fire);
    op("Add", &SceneProbe::Add);
}

// Lists Ping alone; the entries of SceneProbe are not repeated.
REGISTER_COMPONENT(SceneProbeDerived) { op("Ping", &SceneProbeDerived::Ping); }

}  // namespace truant
