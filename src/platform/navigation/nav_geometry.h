#pragma once
// The static geometry a navigation mesh is built from, as triangles in world space: every
// solid collider that stays put (on an object without a moving rigid body above it, and
// not on a character that walks by itself: a NavMeshAgent or a CharacterMotor), and every
// WalkableSurface. Taken on the main thread; the build may then run on another.
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <vector>

#include "platform/core/handle.h"
#include "platform/navigation/nav_mesh_settings.h"

namespace truant {

struct ColliderShape;

struct NavGeometry {
    std::vector<float> vertices;  // x, y, z
    std::vector<int> triangles;   // three vertex indices each, counter-clockwise seen from outside

    size_t triangleCount() const { return triangles.size() / 3; }
    bool empty() const { return triangles.empty(); }
    void addBox(glm::vec3 center, glm::quat rotation, glm::vec3 halfExtents);
    void addShape(const ColliderShape& shape, glm::vec3 center, glm::quat rotation);
};

// What a build needs: the geometry and the settings.
struct NavBuildInput {
    NavGeometry geometry;
    NavMeshBuildSettings settings;
};

// Gathers the geometry under `roots` and the first NavMeshSettings found there (depth
// first, roots in order). Objects count when they are active, down from the root; with
// `asIfActive`, every object counts as active (checking a scene file whose levels switch
// on at run time). Components count when enabled. Objects in `leaveOut` are left out
// with everything below them (a door standing open).
NavBuildInput gatherNavInput(const std::vector<ObjectId>& roots, bool asIfActive,
                             const std::vector<ObjectId>& leaveOut = {});

}  // namespace truant
