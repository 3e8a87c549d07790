#include "truant/window/gpu_assets.h"

#include <stb_image.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <glm/geometric.hpp>

#include "platform/core/registry.h"

namespace truant::window {

GpuAssets::GpuAssets(AssetFiles& files) : files_(files) {
    const unsigned char white[4] = {255, 255, 255, 255};
    white_ = upload(white, 1, 1);
    const unsigned char magenta[4] = {255, 0, 255, 255};
    magenta_ = upload(magenta, 1, 1);
    magenta_.placeholder = true;
    // A sampler bound to a texture unit overrides the texture's own wrapping and filters, so one
    // texture can repeat in the 3D view and still stop at its edges as a sprite.
    glGenSamplers(1, &repeat_);
    glSamplerParameteri(repeat_, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glSamplerParameteri(repeat_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(repeat_, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glSamplerParameteri(repeat_, GL_TEXTURE_WRAP_T, GL_REPEAT);
}

GpuAssets::~GpuAssets() {
    auto drop = [](GpuTexture& t) {
        if (t.id) glDeleteTextures(1, &t.id);
    };
    drop(white_);
    drop(magenta_);
    glDeleteSamplers(1, &repeat_);
    // Broken images hold copies of magenta_ with the same id, which has just been deleted. Broken
    // meshes own a cube each, so the mesh loop skips none.
    for (auto& [file, t] : textures_)
        if (!t.placeholder) drop(t);
    for (auto& [key, m] : meshes_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ebo);
    }
}

GpuTexture GpuAssets::upload(const unsigned char* rgba, int width, int height) {
    GpuTexture t;
    t.size = {width, height};
    glGenTextures(1, &t.id);
    glBindTexture(GL_TEXTURE_2D, t.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // The minifying filter reads mipmaps; without the chain the texture would be incomplete and
    // could not be sampled.
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return t;
}

const GpuTexture& GpuAssets::texture(const std::string& file, const GameObject* user) {
    const std::string& key = file;
    // References handed out stay good while more files load, since a std::map does not move its
    // entries.
    if (auto it = textures_.find(key); it != textures_.end()) return it->second;
    std::string path = files_.resolve(file).string();
    int width = 0, height = 0, channels = 0;
    // Images are stored top row first; texture coordinates here have v = 0 at the bottom.
    stbi_set_flip_vertically_on_load(1);
    // The final 4 asks for RGBA whatever the file holds, the layout upload() hands to OpenGL.
    unsigned char* pixels = stbi_load(path.c_str(), &width, &height, &channels, 4);
    if (!pixels) {
        std::error_code ec;
        std::string reason = std::filesystem::exists(path, ec)
                                 ? std::string("not an image stb_image can read (") + stbi_failure_reason() + ")"
                                 : "no such file";
        files_.broken("draw the image", file, user, reason, "drawn magenta");
        return textures_.emplace(key, magenta_).first->second;
    }
    GpuTexture t = upload(pixels, width, height);
    stbi_image_free(pixels);
    return textures_.emplace(key, t).first->second;
}

GpuMesh GpuAssets::upload(const Geometry& g) {
    GpuMesh m;
    glGenVertexArrays(1, &m.vao);
    // The vertex array records the element buffer and the attribute layout while it is bound, so
    // it is bound first and let go after the last attribute.
    glBindVertexArray(m.vao);
    glGenBuffers(1, &m.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.vertices.size() * sizeof(Vertex)), g.vertices.data(),
                 GL_STATIC_DRAW);
    glGenBuffers(1, &m.ebo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.indices.size() * sizeof(uint32_t)),
                 g.indices.data(), GL_STATIC_DRAW);
    auto attribute = [](GLuint index, GLint size, size_t offset) {
        glEnableVertexAttribArray(index);
        // OpenGL takes the attribute's offset in the bound buffer as a pointer.
        glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<const void*>(offset));  // NOLINT(performance-no-int-to-ptr)
    };
    // A vertex shader drawing these meshes has to read position, normal, uv and colour at
    // locations 0 to 3.
    attribute(0, 3, offsetof(Vertex, position));
    attribute(1, 3, offsetof(Vertex, normal));
    attribute(2, 2, offsetof(Vertex, uv));
    attribute(3, 4, offsetof(Vertex, color));
    glBindVertexArray(0);
    m.indexCount = static_cast<GLsizei>(g.indices.size());
    // The sphere sits at the middle of the bounding box and reaches the farthest vertex: for the
    // unit cube, center 0 and radius sqrt(0.75), about 0.87. Without vertices the radius stays 0.
    if (!g.vertices.empty()) {
        glm::vec3 low = g.vertices[0].position, high = low;
        for (const Vertex& v : g.vertices) {
            low = glm::min(low, v.position);
            high = glm::max(high, v.position);
        }
        m.center = (low + high) * 0.5f;
        for (const Vertex& v : g.vertices) m.radius = std::max(m.radius, glm::length(v.position - m.center));
    }
    return m;
}

bool GpuAssets::prefetch(double seconds) {
    namespace fs = std::filesystem;
    if (!listed_) {
        // Set before the walk, so the folder is listed once even when it is missing or the walk
        // stops on an error.
        listed_ = true;
        std::error_code ec;
        if (!files_.folder().empty() && fs::is_directory(files_.folder(), ec))
            for (auto it = fs::recursive_directory_iterator(files_.folder(), ec); !ec && it != fs::end(it);
                 it.increment(ec)) {
                if (!it->is_regular_file(ec)) continue;
                std::string ext = it->path().extension().string();
                if (ext == ".png" || ext == ".obj" || ext == ".gltf" || ext == ".glb")
                    toPrefetch_.push_back(fs::relative(it->path(), files_.folder(), ec).generic_string());
            }
        // Reversed so that pop_back, which moves no other entry, takes the files in the order they
        // were listed.
        std::reverse(toPrefetch_.begin(), toPrefetch_.end());
    }
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The clock is read between files, not during one, so a large file can overrun the time. With
    // 0 seconds no file is read.
    while (!toPrefetch_.empty() && std::chrono::steady_clock::now() < until) {
        std::string file = std::move(toPrefetch_.back());
        toPrefetch_.pop_back();
        // A file that does not read is reported when a scene uses it, naming who does.
        if (file.ends_with(".png")) {
            if (textures_.count(file)) continue;
            int width = 0, height = 0, channels = 0;
            stbi_set_flip_vertically_on_load(1);
            unsigned char* pixels = stbi_load(files_.resolve(file).string().c_str(), &width, &height, &channels, 4);
            if (!pixels) continue;
            textures_.emplace(file, upload(pixels, width, height));
            stbi_image_free(pixels);
        } else if (!meshes_.count(file)) {
            Geometry g;
            std::string error;
            if (!loadMeshFile(files_.resolve(file), g, error)) continue;
            // `closed` stays false, the same value mesh() gives a file that reads.
            GpuMesh m = upload(g);
            meshes_.emplace(file, m);
        }
    }
    return !toPrefetch_.empty();
}

const GpuMesh& GpuAssets::mesh(const Mesh& mesh, const GameObject* user) {
    // The prefix keeps a primitive's key apart from a file of the same name.
    std::string key = mesh.file.empty() ? "primitive:" + enumName(mesh.primitive) : mesh.file;
    if (auto it = meshes_.find(key); it != meshes_.end()) return it->second;
    Geometry g;
    bool broken = false;
    if (mesh.file.empty()) {
        g = makePrimitive(mesh.primitive);
    } else {
        std::string error;
        if (!loadMeshFile(files_.resolve(mesh.file), g, error)) {
            files_.broken("draw the mesh", mesh.file, user, error, "drawn as a magenta cube");
            g = makePrimitive(MeshPrimitive::cube);
            broken = true;
        }
    }
    GpuMesh m = upload(g);
    m.placeholder = broken;
    // A file's triangles may wind either way: drawn from both sides.
    m.closed = mesh.file.empty() || broken;
    return meshes_.emplace(key, m).first->second;
}

}  // namespace truant::window
