#pragma once
// Triangle meshes on the CPU: the built-in primitives, and meshes read from glTF 2.0 or
// OBJ files (through Assimp), before they go to the GPU.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/render/mesh.h"

namespace truant::window {

struct Vertex {
    glm::vec3 position;
    glm::vec3 normal;
    glm::vec2 uv;
    glm::vec4 color{1.0f};  // the file's own material colour; white for primitives
};

struct Geometry {
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;  // triangles
};

// Sizes as a level designer expects them: a unit cube, a sphere of diameter 1, a capsule
// and a cylinder 2 high and 1 across, a 10 x 10 plane facing up, a unit quad facing -Z.
Geometry makePrimitive(MeshPrimitive primitive);

// The triangles of every mesh in the file, in the file's node transforms. False with
// `error` set when the file cannot be read or holds no triangles.
bool loadMeshFile(const std::filesystem::path& file, Geometry& out, std::string& error);

}  // namespace truant::window
