/*
 * Builds triangle lists in memory, either computed from a primitive's shape or read from a mesh
 * file through Assimp. Both routes append to a Geometry: each step first takes the current vertex
 * count as the base of its indices, so several pieces can follow one another in the same lists.
 * makePrimitive puts its shapes together from quads, surfaces of revolution and discs whose
 * winding agrees with their normals. loadMeshFile imports a scene, walks its nodes from the root
 * and bakes each node's transform into the copied vertices, so the Assimp scene can be released
 * before it returns.
 */
#include "truant/window/geometry.h"

#include <assimp/cimport.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>

namespace truant::window {

namespace {

// Triangles wind so that, seen from the side their normal points to, (b - a) x (c - a)
// is the normal (taking the axes as right-handed): the renderer culls the other side.
void addQuad(Geometry& g, glm::vec3 center, glm::vec3 u, glm::vec3 v, glm::vec3 normal) {
    // u and v are half edges: the quad measures twice their lengths around its center.
    auto base = static_cast<uint32_t>(g.vertices.size());
    g.vertices.push_back({center - u - v, normal, {0, 0}});
    g.vertices.push_back({center + u - v, normal, {1, 0}});
    g.vertices.push_back({center + u + v, normal, {1, 1}});
    g.vertices.push_back({center - u + v, normal, {0, 1}});
    // The first order has (b - a) x (c - a) = 2u x (2u + 2v) = 4(u x v), which suits a normal on
    // that side; otherwise the last two corners of each triangle swap. makePrimitive's plane takes
    // the swap: (5,0,0) x (0,0,5) points to -Y while its normal is +Y.
    if (glm::dot(glm::cross(u, v), normal) >= 0.0f)
        g.indices.insert(g.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    else
        g.indices.insert(g.indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
}

// Six faces of four vertices, 24 in all: corners are not shared between faces, because each face
// needs its own flat normal.
Geometry cube() {
    Geometry g;
    const glm::vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int a = 0; a < 3; ++a)
        for (float side : {1.0f, -1.0f}) {
            glm::vec3 n = axes[a] * side;
            glm::vec3 u = axes[(a + 1) % 3] * 0.5f, v = axes[(a + 2) % 3] * 0.5f;
            // Turning u with the side keeps u x v along n on both faces of an axis, so neither
            // shows its texture mirrored relative to the other.
            addQuad(g, n * 0.5f, u * side, v, n);
        }
    return g;
}

// A surface of revolution about +Y: `profile(t)` gives (radius, height) for t in [0, 1]
// from the bottom to the top, `normal(t)` the profile's outward normal (r, y).
template <class Profile, class Normal>
void lathe(Geometry& g, int rings, int segments, Profile profile, Normal normal, float v0, float v1) {
    auto base = static_cast<uint32_t>(g.vertices.size());
    // Both loops run one past the count. The last column lies on the first but carries s = 1
    // instead of 0, or the texture would run backwards across the last segment. The sphere's 16
    // rings and 24 segments give 17 x 25 = 425 vertices.
    for (int i = 0; i <= rings; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(rings);
        glm::vec2 p = profile(t), n = normal(t);
        for (int j = 0; j <= segments; ++j) {
            float s = static_cast<float>(j) / static_cast<float>(segments);
            float angle = s * glm::two_pi<float>();
            float c = std::cos(angle), sn = std::sin(angle);
            g.vertices.push_back(
                {{p.x * c, p.y, p.x * sn}, glm::normalize(glm::vec3(n.x * c, n.y, n.x * sn)), {s, v0 + (v1 - v0) * t}});
        }
    }
    auto row = static_cast<uint32_t>(segments + 1);
    for (uint32_t i = 0; i < static_cast<uint32_t>(rings); ++i)
        for (uint32_t j = 0; j < static_cast<uint32_t>(segments); ++j) {
            // b is the vertex above a in the next row. At angle 0, up (b - a) crossed with +Z
            // (towards a + 1) gives +X, which is outward; a profile running from top to bottom
            // would turn the surface inside out.
            uint32_t a = base + i * row + j, b = a + row;
            g.indices.insert(g.indices.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
}

// `facing` is 1 or -1 and serves both as the normal's y and as the choice of winding. The rim has
// vertices of its own, apart from the side's, which keeps a cylinder's edge sharp.
void disc(Geometry& g, float y, float radius, float facing, int segments) {
    auto center = static_cast<uint32_t>(g.vertices.size());
    g.vertices.push_back({{0, y, 0}, {0, facing, 0}, {0.5f, 0.5f}});
    for (int j = 0; j <= segments; ++j) {
        float angle = static_cast<float>(j) / static_cast<float>(segments) * glm::two_pi<float>();
        float c = std::cos(angle), s = std::sin(angle);
        g.vertices.push_back({{radius * c, y, radius * s}, {0, facing, 0}, {0.5f + 0.5f * c, 0.5f + 0.5f * s}});
    }
    // Rim vertices start at center + 1, and the last one repeats the first, so j + 2 needs no
    // wrapping.
    for (uint32_t j = 0; j < static_cast<uint32_t>(segments); ++j)
        if (facing > 0.0f)
            g.indices.insert(g.indices.end(), {center, center + 2 + j, center + 1 + j});
        else
            g.indices.insert(g.indices.end(), {center, center + 1 + j, center + 2 + j});
}

}  // namespace

// A primitive of `none`, or a value outside the enumeration, comes out as a cube, so the caller
// gets something to draw.
Geometry makePrimitive(MeshPrimitive primitive) {
    Geometry g;
    constexpr float pi = glm::pi<float>();
    switch (primitive) {
        case MeshPrimitive::none:
        case MeshPrimitive::cube:
            return cube();
        case MeshPrimitive::sphere:
            lathe(
                g, 16, 24,
                [&](float t) {
                    // The angle climbs from pole to pole: t = 0 gives (0, -0.5), t = 0.5 gives
                    // (0.5, 0) and t = 1 gives (0, 0.5). The normal is the same direction at
                    // length 1.
                    float a = -pi / 2 + pi * t;
                    return glm::vec2(0.5f * std::cos(a), 0.5f * std::sin(a));
                },
                [&](float t) {
                    float a = -pi / 2 + pi * t;
                    return glm::vec2(std::cos(a), std::sin(a));
                },
                0.0f, 1.0f);
            return g;
        case MeshPrimitive::capsule: {
            // Two half spheres of radius 0.5 on a 1 high side.
            auto cap = [&](float from, float to, float y, float v0, float v1) {
                lathe(
                    g, 8, 24,
                    [&](float t) {
                        float a = from + (to - from) * t;
                        return glm::vec2(0.5f * std::cos(a), y + 0.5f * std::sin(a));
                    },
                    [&](float t) {
                        float a = from + (to - from) * t;
                        return glm::vec2(std::cos(a), std::sin(a));
                    },
                    v0, v1);
            };
            // The bottom cap spans heights -1 to -0.5, the side -0.5 to 0.5, the top cap 0.5 to 1.
            // Each starts at the v where the piece below ended (0.25, then 0.75), so a texture
            // runs on unbroken.
            cap(-pi / 2, 0.0f, -0.5f, 0.0f, 0.25f);
            lathe(
                g, 1, 24, [](float t) { return glm::vec2(0.5f, -0.5f + t); }, [](float) { return glm::vec2(1, 0); },
                0.25f, 0.75f);
            cap(0.0f, pi / 2, 0.5f, 0.75f, 1.0f);
            return g;
        }
        case MeshPrimitive::cylinder:
            lathe(
                g, 1, 24, [](float t) { return glm::vec2(0.5f, -1.0f + 2.0f * t); },
                [](float) { return glm::vec2(1, 0); }, 0.0f, 1.0f);
            disc(g, 1.0f, 0.5f, 1.0f, 24);
            disc(g, -1.0f, 0.5f, -1.0f, 24);
            return g;
        case MeshPrimitive::plane:
            addQuad(g, {0, 0, 0}, {5, 0, 0}, {0, 0, 5}, {0, 1, 0});
            // Textures repeat once a unit of the plane's size, as on a floor.
            for (auto& v : g.vertices) v.uv *= 10.0f;
            return g;
        case MeshPrimitive::quad:
            addQuad(g, {0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}, {0, 0, -1});
            return g;
    }
    return cube();
}

namespace {

void addNode(const aiScene& scene, const aiNode& node, const glm::mat4& parent, Geometry& out) {
    const aiMatrix4x4& m = node.mTransformation;
    // Assimp's matrices are row-major; glm's are column-major.
    glm::mat4 local(m.a1, m.b1, m.c1, m.d1, m.a2, m.b2, m.c2, m.d2, m.a3, m.b3, m.c3, m.d3, m.a4, m.b4, m.c4, m.d4);
    glm::mat4 world = parent * local;
    // The inverse transpose keeps normals at right angles to their surface when a node scales
    // unevenly; the world matrix itself would tilt them.
    glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(world)));
    for (unsigned i = 0; i < node.mNumMeshes; ++i) {
        const aiMesh& mesh = *scene.mMeshes[node.mMeshes[i]];
        // SortByPType has split mixed meshes by kind, so a mesh without the triangle bit holds
        // points or lines.
        if (!(mesh.mPrimitiveTypes & aiPrimitiveType_TRIANGLE)) continue;
        glm::vec4 color(1.0f);
        if (mesh.mMaterialIndex < scene.mNumMaterials) {
            const aiMaterial* material = scene.mMaterials[mesh.mMaterialIndex];
            aiColor4D c;
            // The base colour is asked for first, as glTF has it, then the diffuse colour, as OBJ
            // has it; with neither the vertices stay white.
            if (aiGetMaterialColor(material, AI_MATKEY_BASE_COLOR, &c) == aiReturn_SUCCESS ||
                aiGetMaterialColor(material, AI_MATKEY_COLOR_DIFFUSE, &c) == aiReturn_SUCCESS)
                color = {c.r, c.g, c.b, c.a};
        }
        auto base = static_cast<uint32_t>(out.vertices.size());
        for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
            Vertex vertex;
            const aiVector3D& p = mesh.mVertices[v];
            vertex.position = glm::vec3(world * glm::vec4(p.x, p.y, p.z, 1.0f));
            vertex.normal = mesh.mNormals
                                ? glm::normalize(normalMatrix *
                                                 glm::vec3(mesh.mNormals[v].x, mesh.mNormals[v].y, mesh.mNormals[v].z))
                                : glm::vec3(0, 1, 0);
            vertex.uv = mesh.mTextureCoords[0] ? glm::vec2(mesh.mTextureCoords[0][v].x, mesh.mTextureCoords[0][v].y)
                                               : glm::vec2(0.0f);
            vertex.color = color;
            out.vertices.push_back(vertex);
        }
        // An index out of range is pointed at this mesh's first vertex instead of being dropped,
        // which keeps the index count a multiple of three.
        for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
            const aiFace& face = mesh.mFaces[f];
            if (face.mNumIndices != 3) continue;
            for (unsigned k = 0; k < 3; ++k)
                if (face.mIndices[k] < mesh.mNumVertices)
                    out.indices.push_back(base + face.mIndices[k]);
                else
                    out.indices.push_back(base);
        }
    }
    // A mesh that several nodes refer to is copied once for each, in that node's place.
    for (unsigned c = 0; c < node.mNumChildren; ++c) addNode(scene, *node.mChildren[c], world, out);
}

}  // namespace

bool loadMeshFile(const std::filesystem::path& file, Geometry& out, std::string& error) {
    // Cleared first, so a failed read does not leave an earlier mesh in `out`.
    out = {};
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        error = "no such file";
        return false;
    }
    // Assimp owns the scene until aiReleaseImport, so each way out from here on has to release it
    // when it is not null.
    const aiScene* scene = aiImportFile(
        file.string().c_str(), aiProcess_Triangulate | aiProcess_GenSmoothNormals | aiProcess_JoinIdenticalVertices |
                                   aiProcess_SortByPType | aiProcess_ValidateDataStructure);
    if (!scene || !scene->mRootNode || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE)) {
        error = aiGetErrorString();
        if (error.empty()) error = "not a mesh file Assimp can read";
        if (scene) aiReleaseImport(scene);
        return false;
    }
    addNode(*scene, *scene->mRootNode, glm::mat4(1.0f), out);
    aiReleaseImport(scene);
    if (out.indices.empty()) {
        error = "the file holds no triangles";
        return false;
    }
    return true;
}

}  // namespace truant::window
