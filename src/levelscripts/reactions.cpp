#include "levelscripts/reactions.h"

#include "levelcontrol/game_manager.h"
#include "levelscripts/component_on.h"
#include "platform/animation/animator.h"
#include "platform/core/registration.h"
#include "platform/physics/collider.h"
#include "platform/render/mesh_renderer.h"

namespace truant {

void hit::onTriggerEnter(Collider& other) {
    if (other.gameObject().tag() != "hit") return;
    componentOn<Animator>(dummy).setTrigger("hit");
    cp->setActive(true);
}

// Every such entry wins again.
void taunt::onTriggerEnter(Collider& other) {
    if (other.gameObject().tag() != "taunt") return;
    componentOn<Animator>(dummy).setTrigger("taunt");
    componentOn<GameManager>(gm).onSuccess();
}

// Each renderer gets a copy for itself alone; the shared material stays as it is. An
// element without a renderer stops the loop there.
void Kap::onTriggerEnter(Collider& other) {
    if (other.gameObject().tag() != "Player") return;
    for (size_t i = 0; i < PlayerMaterial.size(); ++i) {
        GameObject& o = element(PlayerMaterial, i, "PlayerMaterial");
        Ref<MeshRenderer> renderer = o.getComponent<MeshRenderer>();
        if (!renderer)
            throwMissing("MeshRenderer on \"" + o.path() + "\" (element " + std::to_string(i) + " of PlayerMaterial)");
        renderer->setMaterial(*ChanegMaterial);
    }
}

REGISTER_COMPONENT(hit) { FIELDS(dummy, cp); }

REGISTER_COMPONENT(taunt) { FIELDS(dummy, gm); }

REGISTER_COMPONENT(Kap) { FIELDS(ChanegMaterial, PlayerMaterial); }

}  // namespace truant
