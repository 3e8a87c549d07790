#pragma once
// What a mesh is drawn with: a colour and a main texture. A material is an asset shared by
// every renderer that names it: changing it (its main texture, say) changes them all. A
// renderer's own material is a copy for that renderer alone (MeshRenderer::material).
#include "platform/core/color.h"
#include "platform/core/ref.h"
#include "platform/scene/assets.h"

namespace truant {

class Material : public AssetBase {
public:
    static constexpr const char* kKind = "material";
    const char* kind() const override { return kKind; }
    Color color;
    Asset<Texture> mainTexture;  // "texture" in scene files; none draws the colour alone
    // 0: the texture follows the mesh's own coordinates. Above 0: it is laid on the surface
    // from the world position, one repeat every this many metres, so a stretched box (a
    // road, a wall) keeps its texture's size.
    float worldTiling = 0.0f;

    // The same colour and texture, not yet in any asset table.
    std::unique_ptr<Material> copy() const {
        auto m = std::make_unique<Material>();
        m->color = color;
        m->mainTexture = mainTexture;
        m->worldTiling = worldTiling;
        return m;
    }
};

}  // namespace truant
