/*
 * Draws the engine's enabled mesh renderers with one OpenGL program, either through the active
 * camera or straight down into a square map texture. Both views build a view-projection matrix and
 * hand it to one shared routine, which culls, sorts and draws the meshes with data from the GPU
 * asset store. The framebuffer, viewport, clear and depth test are set up before that routine
 * runs, and it puts back the blend, cull and depth-write state it changes. Warming up draws into
 * the map's framebuffer too, so it shares that storage and its cached size. A current OpenGL
 * context is needed from construction to destruction.
 */
#include "truant/window/scene_renderer.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <stdexcept>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"

namespace truant::window {

namespace {

// The attribute locations have to match the layout of the vertex arrays in GpuMesh. Position goes
// to world space first because the fragment shader needs it for tiling, fog and the side facing
// the eye.
constexpr const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormal;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = uNormal * aNormal;
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProj * world;
}
)";

// World tiling projects along the largest component of the normal, ties going to y and then x: a
// floor with normal (0,1,0) takes its uv from world x and z, and a tiling of 2 repeats the texture
// every 2 units. Zero keeps the mesh's own uv. Fog grows exponentially with distance, and a
// density of 0 turns it off.
constexpr const char* kFragmentShader = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
uniform vec4 uColor;
uniform vec3 uLightDir;   // the way the light travels
uniform vec3 uLightColor; // times its intensity
uniform vec3 uAmbient;
uniform vec3 uEye;
uniform vec3 uFogColor;
uniform float uFogDensity;
uniform float uWorldTiling;
out vec4 fragColor;
void main() {
    vec3 n = normalize(vNormal);
    vec2 uv = vUv;
    if (uWorldTiling > 0.0) {
        // Laid from the world position along the surface's main axis.
        vec3 a = abs(n);
        uv = (a.y >= a.x && a.y >= a.z ? vWorld.xz : a.x >= a.z ? vWorld.zy : vWorld.xy) / uWorldTiling;
    }
    vec3 toEye = uEye - vWorld;
    // Lit on the side the camera sees, whichever way the triangle winds.
    if (dot(n, toEye) < 0.0) n = -n;
    vec4 albedo = texture(uTexture, uv) * uColor * vColor;
    float diffuse = max(dot(n, -uLightDir), 0.0);
    vec3 lit = albedo.rgb * (uAmbient + uLightColor * diffuse);
    float fog = 1.0 - exp(-uFogDensity * length(toEye));
    fragColor = vec4(mix(lit, uFogColor, clamp(fog, 0.0, 1.0)), albedo.a);
}
)";

// Returns a shader the caller has to delete. On failure the driver's log is copied out before the
// shader is deleted, then carried in the exception.
GLuint compile(GLenum kind, const char* source) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
        glDeleteShader(shader);
        throw std::runtime_error(std::string("the 3D shader does not compile: ") + log);
    }
    return shader;
}

// Color channels run from 0 to 255 and the shader wants 0 to 1, so 51 becomes 0.2.
glm::vec3 rgb(Color c) { return glm::vec3(c.r, c.g, c.b) / 255.0f; }
glm::vec4 rgba(Color c) { return glm::vec4(c.r, c.g, c.b, c.a) / 255.0f; }

}  // namespace

SceneRenderer::SceneRenderer(GpuAssets& gpu) : gpu_(gpu) {
    GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader);
    GLuint fs = compile(GL_FRAGMENT_SHADER, kFragmentShader);
    program_ = glCreateProgram();
    glAttachShader(program_, vs);
    glAttachShader(program_, fs);
    glLinkProgram(program_);
    // An attached shader is only marked for deletion here; it goes when the program does.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program_, GL_LINK_STATUS, &ok);
    if (!ok) throw std::runtime_error("the 3D shader does not link");
    uModel_ = glGetUniformLocation(program_, "uModel");
    uViewProj_ = glGetUniformLocation(program_, "uViewProj");
    uNormal_ = glGetUniformLocation(program_, "uNormal");
    uColor_ = glGetUniformLocation(program_, "uColor");
    uTexture_ = glGetUniformLocation(program_, "uTexture");
    uLightDir_ = glGetUniformLocation(program_, "uLightDir");
    uLightColor_ = glGetUniformLocation(program_, "uLightColor");
    uAmbient_ = glGetUniformLocation(program_, "uAmbient");
    uEye_ = glGetUniformLocation(program_, "uEye");
    uFogColor_ = glGetUniformLocation(program_, "uFogColor");
    uFogDensity_ = glGetUniformLocation(program_, "uFogDensity");
    uWorldTiling_ = glGetUniformLocation(program_, "uWorldTiling");
}

// The map objects exist only once bindMap has run, from warmUp or drawMap.
SceneRenderer::~SceneRenderer() {
    if (mapFramebuffer_) glDeleteFramebuffers(1, &mapFramebuffer_);
    if (mapTexture_) glDeleteTextures(1, &mapTexture_);
    if (mapDepth_) glDeleteRenderbuffers(1, &mapDepth_);
    glDeleteProgram(program_);
}

// Works on whatever framebuffer and viewport are bound, with the depth test as the caller left it.
// The eye position feeds the sort order, the fog and the choice of lit side, so it has to agree
// with the matrix.
void SceneRenderer::drawRenderers(Engine& engine, const glm::mat4& viewProjection, glm::vec3 eye, glm::vec3 fogColor,
                                  float fogDensity) {
    RenderSettings defaults;
    // Without active settings, a default-constructed RenderSettings supplies the light and ambient
    // values.
    const RenderSettings* settings = RenderSettings::active();
    if (!settings) settings = &defaults;

    glUseProgram(program_);
    glUniformMatrix4fv(uViewProj_, 1, GL_FALSE, glm::value_ptr(viewProjection));
    // Unit 0 here has to match the active texture unit and the sampler binding below.
    glUniform1i(uTexture_, 0);
    glUniform3fv(uLightDir_, 1, glm::value_ptr(settings->lightForward()));
    glm::vec3 light = rgb(settings->lightColor) * settings->lightIntensity;
    glUniform3fv(uLightColor_, 1, glm::value_ptr(light));
    glUniform3fv(uAmbient_, 1, glm::value_ptr(rgb(settings->ambientColor)));
    glUniform3fv(uEye_, 1, glm::value_ptr(eye));
    glUniform3fv(uFogColor_, 1, glm::value_ptr(fogColor));
    glUniform1f(uFogDensity_, fogDensity);
    glActiveTexture(GL_TEXTURE0);
    // Textures repeat on meshes; the same textures as sprites stop at their edges.
    glBindSampler(0, gpu_.repeatSampler());

    struct Item {
        MeshRenderer* renderer;
        const GpuMesh* mesh;
        glm::mat4 model;
        bool transparent;
        float distance;
    };
    // The view's six planes (left, right, bottom, top, near, far), each pointing inwards.
    glm::vec4 planes[6];
    // GLM stores columns, so the transpose makes the matrix rows available as t[0] to t[3]. A
    // point is inside when -w <= x <= w, that is row3 + row0 >= 0 and row3 - row0 >= 0, and
    // likewise for y and z.
    glm::mat4 t = glm::transpose(viewProjection);
    for (int i = 0; i < 3; ++i) {
        planes[2 * i] = t[3] + t[i];
        planes[2 * i + 1] = t[3] - t[i];
    }
    // With normals of length 1, the plane test below gives distances in world units that can be
    // compared with a radius.
    for (glm::vec4& p : planes) p /= glm::length(glm::vec3(p));
    std::vector<Item> items;
    engine.forEachObject(
        [&](GameObject& o) {
            for (size_t i = 0; i < o.componentCount(); ++i) {
                auto* r = dynamic_cast<MeshRenderer*>(&o.component(i));
                if (!r || !r->isActiveAndEnabled() || !r->mesh) continue;
                // The item keeps this mesh's address until the draw loop, so loading later meshes
                // must not move earlier ones.
                const GpuMesh& mesh = gpu_.mesh(*r->mesh, &o);
                glm::mat4 model = o.transform().localToWorld();
                // What lies wholly outside the view is not drawn.
                glm::vec3 center = glm::vec3(model * glm::vec4(mesh.center, 1.0f));
                // The columns' lengths are the object's scale on each axis. The largest keeps the
                // sphere around the whole mesh: scales 1, 3 and 2 with a mesh radius of 0.5 give
                // 1.5.
                float scale = std::max({glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[1])),
                                        glm::length(glm::vec3(model[2]))});
                float radius = mesh.radius * scale;
                bool outside = false;
                // With radius 2, a center 3 units behind a plane is dropped, while one 1 unit
                // behind still reaches into the view and stays.
                for (const glm::vec4& p : planes) outside = outside || glm::dot(glm::vec3(p), center) + p.w < -radius;
                if (outside) continue;
                const Material* m = r->drawnMaterial();
                // The material color's alpha picks the pass, and no material counts as opaque. The
                // distance is to the near side of the bounding sphere, so it is negative when the
                // eye is inside it.
                items.push_back({r, &mesh, model, m && m->color.a < 255, glm::length(center - eye) - radius});
            }
            return true;
        },
        false);
    // Near to far, so the depth test spares what is hidden; see-through things far to near.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        // Equal distances keep the order the engine visited them in, since the sort is stable;
        // overlapping see-through objects then don't swap from that alone.
        if (a.transparent != b.transparent) return !a.transparent;
        return a.transparent ? a.distance > b.distance : a.distance < b.distance;
    });
    // The engine's axes are left-handed and the view flips Z: front faces wind clockwise.
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    drawn_ = 0;
    // Opaque meshes fill the depth buffer first. See-through ones are then tested against it but
    // don't write to it, so they blend over each other instead of hiding one another.
    for (int pass = 0; pass < 2; ++pass) {
        bool transparent = pass == 1;
        if (transparent) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(GL_FALSE);
        }
        for (const Item& item : items) {
            if (item.transparent != transparent) continue;
            MeshRenderer& r = *item.renderer;
            GameObject& o = r.gameObject();
            const GpuMesh& mesh = *item.mesh;
            const Material* material = r.drawnMaterial();
            glm::vec4 color = material ? rgba(material->color) : glm::vec4(1.0f);
            const GpuTexture* texture = &gpu_.white();
            if (material && material->mainTexture) {
                const Texture& t = *material->mainTexture;
                // A texture with a file is sampled. One without is a plain color, multiplied into
                // the material's over the white texture: 0.5 times 0.5 gives 0.25.
                if (!t.file.empty())
                    texture = &gpu_.texture(t.file, &o);
                else
                    color *= rgba(t.color);
            }
            // A placeholder mesh overrides the material altogether, so it shows as plain magenta;
            // world tiling is switched off for it below as well.
            if (mesh.placeholder) {
                texture = &gpu_.magenta();
                color = glm::vec4(1.0f);
            }
            const glm::mat4& model = item.model;
            // A closed mesh hides its own back faces, so they can be skipped. An open one may be
            // seen from behind and is drawn on both sides, with the fragment shader turning the
            // normal towards the eye.
            if (mesh.closed) {
                glEnable(GL_CULL_FACE);
                // A mirrored object (a negative scale) winds the other way.
                glFrontFace(glm::determinant(glm::mat3(model)) < 0.0f ? GL_CCW : GL_CW);
            } else {
                glDisable(GL_CULL_FACE);
            }
            // The inverse transpose keeps normals perpendicular to the surface under uneven scale:
            // with scale (2,1,1), the normal (1,1,0) becomes (0.5,1,0), which the fragment shader
            // normalizes.
            glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(model)));
            glUniformMatrix4fv(uModel_, 1, GL_FALSE, glm::value_ptr(model));
            glUniformMatrix3fv(uNormal_, 1, GL_FALSE, glm::value_ptr(normal));
            glUniform4fv(uColor_, 1, glm::value_ptr(color));
            glUniform1f(uWorldTiling_, material && !mesh.placeholder ? material->worldTiling : 0.0f);
            glBindTexture(GL_TEXTURE_2D, texture->id);
            glBindVertexArray(mesh.vao);
            // The null pointer is an offset of zero into the index buffer held by the vertex
            // array.
            glDrawElements(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr);
            ++drawn_;
        }
    }
    // Depth writes have to be back on before the next frame, because glClear leaves the depth
    // buffer untouched while they are masked.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glBindSampler(0, 0);
    glBindVertexArray(0);
}

// Clears even without a camera, so the picture is then plain black rather than the last frame.
void SceneRenderer::draw(Engine& engine, glm::ivec2 framebuffer) {
    glViewport(0, 0, framebuffer.x, framebuffer.y);
    Camera* camera = Camera::active();
    glm::vec4 clear = camera ? rgba(camera->backgroundColor) : glm::vec4(0, 0, 0, 1);
    glClearColor(clear.r, clear.g, clear.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!camera || framebuffer.x <= 0 || framebuffer.y <= 0) {
        drawn_ = 0;
        return;
    }
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    float aspect = static_cast<float>(framebuffer.x) / static_cast<float>(framebuffer.y);
    // The limits keep the projection finite: near stays above zero, far at least twice near (near
    // 0.3 and far 0.1 give far 0.6), and the angle clear of 0 and 180 degrees, where its tangent
    // breaks down.
    float nearPlane = std::max(camera->nearClipPlane, 0.001f);
    float farPlane = std::max(camera->farClipPlane, nearPlane * 2.0f);
    float fov = std::clamp(camera->fieldOfView, 1.0f, 179.0f);
    glm::mat4 projection = glm::perspective(glm::radians(fov), aspect, nearPlane, farPlane);
    // The engine looks along +Z; OpenGL's eye space looks along -Z.
    glm::mat4 view =
        glm::scale(glm::mat4(1.0f), glm::vec3(1, 1, -1)) * glm::inverse(camera->transform().localToWorld());
    glm::vec3 eye = camera->transform().position();
    // Fog takes the background color, so distant things fade into it. The density follows the far
    // plane: at that distance the fog is 1 - exp(-1.2), about 70 percent.
    drawRenderers(engine, projection * view, eye, glm::vec3(clear), 1.2f / farPlane);
    glDisable(GL_DEPTH_TEST);
}

void SceneRenderer::warmUp() {
    // Every state the 3D view draws with, once, into a tiny picture: the driver makes its
    // code for each now rather than in a level's first frame.
    bindMap(16);
    glEnable(GL_DEPTH_TEST);
    glUseProgram(program_);
    glm::mat4 identity(1.0f);
    // Identity matrices put the cube straight into clip space, so no camera or scene is needed.
    glUniformMatrix4fv(uViewProj_, 1, GL_FALSE, glm::value_ptr(identity));
    glUniformMatrix4fv(uModel_, 1, GL_FALSE, glm::value_ptr(identity));
    glm::mat3 normal(1.0f);
    glUniformMatrix3fv(uNormal_, 1, GL_FALSE, glm::value_ptr(normal));
    glUniform4f(uColor_, 1, 1, 1, 0.5f);
    glBindSampler(0, gpu_.repeatSampler());
    glBindTexture(GL_TEXTURE_2D, gpu_.white().id);
    Mesh cube;
    cube.primitive = MeshPrimitive::cube;
    const GpuMesh& mesh = gpu_.mesh(cube, nullptr);
    glBindVertexArray(mesh.vao);
    glFrontFace(GL_CW);
    // Eight draws cover each mix of blending, culling and world tiling; tiling 0 and 1 take the
    // two sides of the shader's branch.
    for (int blend = 0; blend < 2; ++blend)
        for (int cull = 0; cull < 2; ++cull)
            for (int tiling = 0; tiling < 2; ++tiling) {
                blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                glDepthMask(blend ? GL_FALSE : GL_TRUE);
                cull ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
                glUniform1f(uWorldTiling_, static_cast<float>(tiling));
                glDrawElements(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr);
            }
    // Waits until the driver has finished the draws, so their cost falls here.
    glFinish();
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glBindSampler(0, 0);
    glBindVertexArray(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Storage is reallocated only when the size changes; the object names are made once and kept.
// Leaves the map's framebuffer bound and the viewport at its size, so callers have to bind
// framebuffer 0 afterwards.
void SceneRenderer::bindMap(int pixels) {
    if (pixels != mapPixels_) {
        if (!mapFramebuffer_) {
            glGenFramebuffers(1, &mapFramebuffer_);
            glGenTextures(1, &mapTexture_);
            glGenRenderbuffers(1, &mapDepth_);
        }
        glBindTexture(GL_TEXTURE_2D, mapTexture_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, pixels, pixels, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // The default minifying filter expects mipmaps, which this texture lacks; without a plain
        // filter it would be incomplete and unusable for sampling.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glBindRenderbuffer(GL_RENDERBUFFER, mapDepth_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, pixels, pixels);
        glBindFramebuffer(GL_FRAMEBUFFER, mapFramebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, mapTexture_, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, mapDepth_);
        mapPixels_ = pixels;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, mapFramebuffer_);
    glViewport(0, 0, pixels, pixels);
}

// The returned texture belongs to the renderer, and the next drawMap or warmUp draws over it. The
// drawn count is replaced by the map's too.
GLuint SceneRenderer::drawMap(Engine& engine, glm::vec3 center, float span, int pixels) {
    bindMap(pixels);
    glClearColor(0.16f, 0.2f, 0.16f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    // From high above, north (+Z) up and east (+X) right.
    float height = center.y + 200.0f;
    // Maps world (x, y, z) to eye (x - center.x, z - center.z, y - height). Swapping y and z
    // mirrors the handedness just as the camera's Z flip does, so the same front-face winding
    // holds in both views.
    glm::mat4 view(1.0f);
    view[0] = glm::vec4(1, 0, 0, 0);
    view[1] = glm::vec4(0, 0, 1, 0);
    view[2] = glm::vec4(0, 1, 0, 0);
    view[3] = glm::vec4(-center.x, -center.z, -height, 1);
    float half = span * 0.5f;
    // Span is the width of the square in world units: 100 shows 50 to each side of the center.
    // With the eye 200 above, depths 0.1 to 400 cover heights from about 200 above center.y to 200
    // below.
    glm::mat4 projection = glm::ortho(-half, half, -half, half, 0.1f, 400.0f);
    // Zero density turns fog off, so the black fog color has no effect.
    drawRenderers(engine, projection * view, glm::vec3(center.x, height, center.z), glm::vec3(0), 0.0f);
    glDisable(GL_DEPTH_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return mapTexture_;
}

}  // namespace truant::window
