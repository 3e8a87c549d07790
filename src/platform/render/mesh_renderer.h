#pragma once
// Draws a mesh with a material at its object's transform, while active and enabled.
//
// `sharedMaterial` ("material" in scene files) is an asset that other renderers may share.
// material() and setMaterial() give this renderer its own material instead: a copy made on
// the first write, named "<shared name> (Instance)", that no other renderer sees; from then
// on changes to the shared material no longer reach it. The copy goes with the renderer.
#include "platform/core/component.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"

namespace truant {

class MeshRenderer : public Component {
public:
    Asset<Mesh> mesh;
    Asset<Material> sharedMaterial;

    // The material drawn: its own once made, else the shared one (null when neither).
    Material* drawnMaterial() const;
    bool hasOwnMaterial() const { return static_cast<bool>(own_); }
    // Its own material, for writing: a copy of the shared one made on the first call (a
    // white material without texture when there is no shared one).
    Material& material();
    // Its own material becomes a copy of `m` (the renderer never draws `m` itself).
    void setMaterial(const Material& m);
    void setSharedMaterial(const Asset<Material>& m) { sharedMaterial = m; }

    void onDestroy() override;

private:
    void makeOwn(const Material* from, const std::string& name);
    Asset<Material> own_;
};

// The scene's light: one directional light and the ambient light. Put one on any object of
// a scene (the first active one counts); a scene without one gets these defaults.
class RenderSettings : public Component {
public:
    glm::vec3 lightDirection{50.0f, -30.0f, 0.0f};  // Euler degrees; the light shines along its +Z
    Color lightColor{255, 244, 214, 255};
    float lightIntensity = 1.0f;
    Color ambientColor{110, 118, 135, 255};

    glm::vec3 lightForward() const;  // the direction the light travels, unit length
    // The first active, enabled one in scene order, or null.
    static RenderSettings* active();
};

}  // namespace truant
