// `truant check` builds each scene's navigation mesh and warns of the agents that stand
// off it (they would wait there in play). Every object counts as active: a level scene switches its levels on at run
// time, and each level's agents stand on that level's ground.
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshQuery.h>
#include <cmath>
#include <glm/geometric.hpp>

#include "platform/engine/engine.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/navigation/nav_mesh_builder.h"
#include "platform/scene/scene_files.h"

namespace truant {

namespace {

struct QueryDeleter {
    void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
};

// To the centimetre: the mesh is measured on a grid of a few of them.
std::string metres(float v) { return formatNumber(std::round(v * 100.0f) / 100.0f + 0.0f); }
std::string describe(glm::vec3 p) { return "(" + metres(p.x) + ", " + metres(p.y) + ", " + metres(p.z) + ")"; }

void collectAgents(const GameObject& o, std::vector<const NavMeshAgent*>& out) {
    for (auto& a : o.getComponents<NavMeshAgent>()) out.push_back(a.get());
    for (ObjectId child : o.transform().children())
        if (GameObject* c = Engine::current().object(child)) collectAgents(*c, out);
}

void checkAgentsOnMesh(Engine& engine, const std::string& file, const std::vector<ObjectId>& roots,
                       std::vector<std::string>& warnings) {
    std::vector<const NavMeshAgent*> agents;
    for (ObjectId id : roots)
        if (GameObject* o = engine.object(id)) collectAgents(*o, agents);
    if (agents.empty()) return;
    BuiltNavMesh built = buildNavMesh(gatherNavInput(roots, true));
    for (const std::string& p : built.problems) warnings.push_back(file + ": " + p);
    std::unique_ptr<dtNavMeshQuery, QueryDeleter> query;
    if (built.mesh) {
        query.reset(dtAllocNavMeshQuery());
        if (query && dtStatusFailed(query->init(built.mesh.get(), 64))) query.reset();
    }
    const float lift = built.settings.cellHeight() * kSurfaceLift;
    dtQueryFilter filter;
    for (const NavMeshAgent* a : agents) {
        glm::vec3 at = a->transform().position();
        std::string where = file + ": the NavMeshAgent on \"" + a->gameObject().path() + "\" at " + describe(at);
        if (!query) {
            warnings.push_back(where +
                               " has no navigation mesh to stand on: the scene has no walkable static geometry");
            continue;
        }
        // Where it would be placed when the scene runs.
        float across = std::max(2.0f * std::max(a->radius, 0.05f), 0.5f);
        float extents[3] = {across, std::max(0.5f * a->height, 1.0f), across};
        glm::vec3 lifted = at + glm::vec3(0.0f, lift, 0.0f);
        dtPolyRef ref = 0;
        float nearest[3];
        if (dtStatusSucceed(query->findNearestPoly(&lifted.x, extents, &filter, &ref, nearest)) && ref) continue;
        std::string hint;
        float far[3] = {1e4f, 1e4f, 1e4f};
        if (dtStatusSucceed(query->findNearestPoly(&lifted.x, far, &filter, &ref, nearest)) && ref) {
            glm::vec3 n(nearest[0], nearest[1] - lift, nearest[2]);
            hint = "; the nearest walkable point is " + describe(n) + ", " + metres(glm::distance(n, at)) + " m away";
        }
        warnings.push_back(where + " stands off the navigation mesh" + hint);
    }
}

[[maybe_unused]] const bool registered = scenefiles::addBuiltSceneCheck(checkAgentsOnMesh);

}  // namespace

}  // namespace truant
