/*
 * Chooses the material a renderer draws, manages the renderer's private copy, and finds the
 * scene's light settings. The private copy lives in the engine's asset library and own_ is the
 * handle to it: makeOwn creates or overwrites it, drawnMaterial prefers it, and onDestroy takes it
 * out again. The hand-written "material" field keeps reading, reporting and copying in line with
 * that split.
 */
#include "platform/render/mesh_renderer.h"

#include "platform/core/registration.h"
#include "platform/engine/engine.h"

namespace truant {

Material* MeshRenderer::drawnMaterial() const {
    if (Material* m = own_.get()) return m;
    return sharedMaterial.get();
}

void MeshRenderer::makeOwn(const Material* from, const std::string& name) {
    AssetLibrary& assets = Engine::current().assets();
    // Copied before the old material is touched, so `from` may be the renderer's own material.
    // With no source, a default Material is used.
    std::unique_ptr<Material> copy = from ? from->copy() : std::make_unique<Material>();
    if (Material* old = own_.get()) {
        // Overwritten in place: handles to it stay good.
        old->color = copy->color;
        old->mainTexture = copy->mainTexture;
        old->worldTiling = copy->worldTiling;
        // Only the contents change, the name does not: after setMaterial(A) and then
        // setMaterial(B) it still reads "A (Instance)".
        return;
    }
    own_ = Asset<Material>(assets.addUnnamed(name + " (Instance)", std::move(copy)));
}

Material& MeshRenderer::material() {
    if (!own_) {
        const Material* shared = sharedMaterial.get();
        makeOwn(shared, shared ? shared->name() : "Default-Material");
    }
    return *own_;
}

void MeshRenderer::setMaterial(const Material& m) { makeOwn(&m, m.name()); }

void MeshRenderer::onDestroy() {
    // The library owns the copy, so dropping the handle alone would leave the material there.
    if (own_) Engine::current().assets().remove(own_.id());
    own_.reset();
}

namespace {

// "material" reads and writes the shared material; what it reports is the drawn one, so
// a renderer with its own material reads "<name> (Instance)". A copied renderer gets its
// own copy of the original's own material.
FieldInfo materialField() {
    using Traits = FieldTraits<Asset<Material>>;
    FieldInfo f;
    f.name = "material";
    f.typeName = Traits::typeName();
    f.read = [](void* o, JsonValue j, ReadContext& ctx) {
        return Traits::read(j, static_cast<MeshRenderer*>(o)->sharedMaterial, ctx);
    };
    f.writeValue = [](const void* o, json& out) {
        const Material* m = static_cast<const MeshRenderer*>(o)->drawnMaterial();
        jsonout::string(out, m ? m->name() : std::string("none"));
    };
    f.writeSchema = [](json& out) { Traits::schema(out); };
    // The field refers to an asset, not to an object of the copied subtree, so there is nothing to
    // redirect.
    f.remap = [](void*, const Remap&) {};
    f.copy = [](void* d, const void* s) {
        auto& to = *static_cast<MeshRenderer*>(d);
        const auto& from = *static_cast<const MeshRenderer*>(s);
        // Must come before to.material(), which takes the new copy's name and first contents from
        // the shared material.
        to.sharedMaterial = from.sharedMaterial;
        if (from.hasOwnMaterial()) {
            Material& own = to.material();
            const Material* source = from.drawnMaterial();
            // Written over the fresh copy, because the original's own material may have changed
            // since it was made. A field added to Material must be added here, in makeOwn and in
            // Material::copy.
            own.color = source->color;
            own.mainTexture = source->mainTexture;
            own.worldTiling = source->worldTiling;
        }
    };
    f.label = [](void* o) { static_cast<MeshRenderer*>(o)->sharedMaterial.setLabel("material"); };
    return f;
}

}  // namespace

REGISTER_COMPONENT(MeshRenderer) {
    FIELDS(mesh);
    fields.push_back(materialField());
    READ_ONLY_PROPERTIES(hasOwnMaterial);
}

glm::vec3 RenderSettings::lightForward() const {
    return glm::normalize(quatFromEuler(lightDirection) * glm::vec3(0, 0, 1));
}

RenderSettings* RenderSettings::active() {
    RenderSettings* found = nullptr;
    Engine::current().forEachObject(
        [&](GameObject& o) {
            for (auto& s : o.getComponents<RenderSettings>())
                if (s->isActiveAndEnabled()) {
                    found = s.get();
                    // Ends the walk, as the first match is the one that counts.
                    return false;
                }
            return true;
        },
        false);
    return found;
}

REGISTER_COMPONENT(RenderSettings) { FIELDS(lightDirection, lightColor, lightIntensity, ambientColor); }

}  // namespace truant
