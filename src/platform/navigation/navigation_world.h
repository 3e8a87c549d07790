#pragma once
// The navigation world, on Recast/Detour: the scene's navigation mesh and Detour's crowd,
// which plans and steers every NavMeshAgent. The engine steps it once per frame, after the
// timed calls and routines, with the frame's game time: paused, nothing moves.
//
// The mesh is built from the scene's static geometry (nav_geometry.h) when a scene loads
// that has agents or a NavMeshSettings, on worker threads while the first frame runs; the
// first navigation step that needs it waits for it, so agents start in the same frame
// every time. It is built again only when asked (rebuild). Agents are placed on it, and
// the objects stay the truth for where they are: an agent moved by code walks on from
// there.
#include <glm/vec3.hpp>
#include <memory>
#include <optional>

#include "platform/core/engine_module.h"
#include "platform/navigation/nav_mesh_builder.h"

class dtNavMesh;

namespace truant {

class NavMeshAgent;

class NavigationWorld : public EngineModule {
public:
    static constexpr int kStepOrder = 200;

    // The current engine's world, made on first use.
    static NavigationWorld& current();
    static NavigationWorld* find();

    NavigationWorld();
    ~NavigationWorld() override;

    void frameStep(double seconds) override;
    void sceneLoaded() override;

    // ---- the mesh ----
    // Builds the mesh again from the scene's static geometry as it is now (in the
    // background; the next navigation step or query waits for it). Agents are placed again.
    void rebuild();
    // The mesh in use, after any build under way has finished; null when the scene has no
    // walkable geometry.
    const dtNavMesh* mesh();
    const BuiltNavMesh& lastBuild();
    // How many builds have finished since the world was made.
    int buildCount() const;

    // The nearest point of the mesh within `halfExtents` of `p`.
    std::optional<glm::vec3> nearestPoint(glm::vec3 p, glm::vec3 halfExtents);
    // The nearest point of the mesh, however far.
    std::optional<glm::vec3> closestPointOnMesh(glm::vec3 p);

    // ---- agents: kept up to date by NavMeshAgent ----
    void add(NavMeshAgent& agent);
    void remove(NavMeshAgent& agent);
    void setDestination(NavMeshAgent& agent, glm::vec3 target);
    void resetPath(NavMeshAgent& agent);
    std::optional<glm::vec3> destination(const NavMeshAgent& agent) const;
    bool pathPending(const NavMeshAgent& agent) const;
    float remainingDistance(const NavMeshAgent& agent);
    bool hasPath(const NavMeshAgent& agent) const;
    bool onMesh(const NavMeshAgent& agent) const;
    size_t agentCount() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace truant
