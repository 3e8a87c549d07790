#pragma once
// Textures and meshes on the GPU, made the first time something draws them and kept for
// the run (keyed by file, or by primitive). A file that cannot be read is reported once
// (AssetFiles::broken) and drawn as magenta.
#include <map>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "truant/window/asset_files.h"
#include "truant/window/geometry.h"
#include "truant/window/gl.h"

namespace truant::window {

struct GpuTexture {
    GLuint id = 0;
    glm::ivec2 size{1, 1};
    bool placeholder = false;  // the magenta stand-in for a broken file
};

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ebo = 0;
    GLsizei indexCount = 0;
    bool placeholder = false;  // a magenta cube for a broken file
    bool closed = false;       // a built-in primitive: its back faces are never seen
    glm::vec3 center{0.0f};    // a sphere around every vertex, in the mesh's own space
    float radius = 0.0f;
};

class GpuAssets {
public:
    explicit GpuAssets(AssetFiles& files);
    ~GpuAssets();
    GpuAssets(const GpuAssets&) = delete;
    GpuAssets& operator=(const GpuAssets&) = delete;

    // An image file (PNG, through stb_image); `user` is named if it is broken. Sprites stop
    // at their edges; the 3D view draws with repeatSampler() bound.
    const GpuTexture& texture(const std::string& file, const GameObject* user);
    GLuint repeatSampler() const { return repeat_; }
    // Reads the next files of the assets folder's pictures and meshes until `seconds` have
    // passed, so a scene's first frame finds them made. False once every one is made.
    bool prefetch(double seconds);
    const GpuTexture& white() const { return white_; }
    const GpuTexture& magenta() const { return magenta_; }
    const GpuMesh& mesh(const Mesh& mesh, const GameObject* user);

private:
    GpuTexture upload(const unsigned char* rgba, int width, int height);
    GpuMesh upload(const Geometry& g);

    AssetFiles& files_;
    GpuTexture white_, magenta_;
    std::map<std::string, GpuTexture> textures_;
    std::map<std::string, GpuMesh> meshes_;
    GLuint repeat_ = 0;
    std::vector<std::string> toPrefetch_;
    bool listed_ = false;
};

}  // namespace truant::window
