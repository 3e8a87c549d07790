#pragma once
// Draws the 3D scene: every active, enabled MeshRenderer with its mesh and material, lit
// by the scene's RenderSettings, as the active camera (Camera::active) sees it. Also the
// minimap's view from above, into a texture the canvas draws.
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include "truant/window/gl.h"
#include "truant/window/gpu_assets.h"

namespace truant {
class Engine;
class Camera;
}  // namespace truant

namespace truant::window {

class SceneRenderer {
public:
    explicit SceneRenderer(GpuAssets& gpu);
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Clears to the camera's colour (black without a camera) and draws the scene.
    void draw(Engine& engine, glm::ivec2 framebuffer);
    // The scene from above, centred on `center`, `span` units across, into a square
    // texture of `pixels`; returns the texture.
    GLuint drawMap(Engine& engine, glm::vec3 center, float span, int pixels);
    int drawnLastFrame() const { return drawn_; }
    // Draws once with every state the 3D view uses, so the driver is ready before a level.
    void warmUp();

private:
    void bindMap(int pixels);
    void drawRenderers(Engine& engine, const glm::mat4& viewProjection, glm::vec3 eye, glm::vec3 fogColor,
                       float fogDensity);

    GpuAssets& gpu_;
    GLuint program_ = 0;
    GLint uModel_ = -1, uViewProj_ = -1, uNormal_ = -1, uColor_ = -1, uTexture_ = -1, uLightDir_ = -1,
          uLightColor_ = -1, uAmbient_ = -1, uEye_ = -1, uFogColor_ = -1, uFogDensity_ = -1, uWorldTiling_ = -1;
    GLuint mapFramebuffer_ = 0, mapTexture_ = 0, mapDepth_ = 0;
    int mapPixels_ = 0;
    int drawn_ = 0;
};

}  // namespace truant::window
