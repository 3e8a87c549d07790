/*
 * Moves agents over a scene's navigation mesh with Detour's crowd and answers questions about
 * places and distances on it. A build runs in the background, and the first call that needs the
 * mesh waits for it and swaps it in, dropping the crowd and query that point into the old one. A
 * frame step goes in a fixed order: mesh, crowd, syncIn to carry component settings and requests
 * into the crowd, the crowd's update, then syncOut to write positions back and judge arrival.
 * setDestination only marks an agent's entry, for the next step to act on.
 */
#include "platform/navigation/navigation_world.h"

#include <recastnavigation/DetourCrowd.h>
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>
#include <future>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <unordered_map>

#include "platform/engine/engine.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/navigation/nav_mesh_settings.h"

namespace truant {

namespace {

// A frame longer than this is stepped in parts of at most this much game time, and at
// most this many: a long hitch moves agents no further than walls allow.
constexpr double kLongestPart = 0.1;
constexpr int kMostParts = 10;
// Closer than this to the end of its path, an agent has arrived.
constexpr float kArrived = 0.05f;
// A destination that moves less than this along a complete path slides the path's end
// instead of planning again (a chase re-targets every frame).
constexpr float kSlide = 1.0f;
constexpr int kQueryNodes = 2048;
constexpr int kFirstCrowd = 64;

struct Filter : dtQueryFilter {
    Filter() {
        setIncludeFlags(0xffff);
        setExcludeFlags(0);
    }
};
const Filter kFilter;

struct CrowdDeleter {
    void operator()(dtCrowd* c) const { dtFreeCrowd(c); }
};
struct QueryDeleter {
    void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
};

bool finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
// NaN or infinity gives the fallback, and a value below `low` is raised to it: with 0.5 and 0.05,
// NaN gives 0.5 and -1 gives 0.05.
float usableOr(float v, float fallback, float low) { return std::isfinite(v) ? std::max(v, low) : fallback; }
glm::vec3 vec(const float* v) { return glm::vec3(v[0], v[1], v[2]); }
std::string describe(glm::vec3 p) {
    return "(" + formatNumber(p.x) + ", " + formatNumber(p.y) + ", " + formatNumber(p.z) + ")";
}

bool pending(unsigned char state) {
    return state == DT_CROWDAGENT_TARGET_REQUESTING || state == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           state == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

}  // namespace

// What the world knows about one agent between steps. It outlives the agent's place in the crowd:
// a new mesh, a new crowd or a move by code clears `index`, and the destination kept here is then
// asked for again.
struct AgentEntry {
    ComponentId id;
    int index = -1;              // in the crowd; -1 while not on the mesh
    bool placingFailed = false;  // the last try to put it on the mesh found none near
    bool warned = false;
    bool hasWritten = false;
    glm::vec3 written{0.0f};  // where the last step put its object
    dtCrowdAgentParams params{};

    bool hasDestination = false;
    glm::vec3 destination{0.0f};  // as asked
    bool requested = false;       // asked since the last step
    bool arrived = false;
    bool coasting = false;   // without auto-braking: the last stretch at full speed
    glm::vec3 target{0.0f};  // the destination on the mesh
    uint64_t remainingStep = ~0ull;
    float remaining = 0.0f;
    // The whole straight path worked out last, each corner with the length from it to the
    // end: while the agent walks towards one of them, its remaining distance costs no query.
    std::vector<glm::vec3> corners;
    std::vector<float> fromCorner;
    glm::vec3 cornersEnd{0.0f};
};

// Query and crowd hold plain pointers into `built.mesh`, so wherever the mesh is replaced or
// dropped they must go first.
struct NavigationWorld::Impl {
    std::future<BuiltNavMesh> building;
    BuiltNavMesh built;
    bool meshCurrent = false;  // built, or being built, for the scene as it is
    int builds = 0;
    std::unique_ptr<dtNavMeshQuery, QueryDeleter> query;
    std::unique_ptr<dtCrowd, CrowdDeleter> crowd;
    int crowdCapacity = 0;
    float crowdRadius = 0.0f;
    std::vector<std::unique_ptr<AgentEntry>> agents;  // in the order they came
    std::unordered_map<ComponentId, AgentEntry*> byId;
    uint64_t steps = 0;

    ~Impl() {
        if (building.valid()) building.wait();
        crowd.reset();
        query.reset();
    }

    // ---- the mesh ----
    void startBuild() {
        // The scene is read here, on the calling thread, and the worker gets only the gathered
        // input. A build still under way is waited for and its result dropped, as the newer one
        // replaces it.
        NavBuildInput input = gatherNavInput(Engine::current().roots(), false);
        if (building.valid()) building.wait();
        building = std::async(std::launch::async,
                              [in = std::move(input)] { return buildNavMesh(in, 0, &sharedNavTileCache()); });
        meshCurrent = true;
    }

    void finishBuild() {
        if (!building.valid()) return;
        BuiltNavMesh next = building.get();
        crowd.reset();
        query.reset();
        built = std::move(next);
        builds += 1;
        for (const std::string& p : built.problems) Log::error(p);
        if (built.mesh) {
            query.reset(dtAllocNavMeshQuery());
            if (!query || dtStatusFailed(query->init(built.mesh.get(), kQueryNodes))) query.reset();
        }
        // Every agent is placed again on the new mesh and walks on to its destination.
        for (auto& a : agents) {
            a->index = -1;
            a->placingFailed = false;
            a->coasting = false;
            if (a->hasDestination && !a->arrived) a->requested = true;
        }
        crowdCapacity = 0;
    }

    // Starts a build if the scene has none yet and waits for one under way. meshCurrent stays true
    // after a build that found nothing walkable, so such a scene is not built again on each call.
    void ensureMesh() {
        if (!building.valid() && !meshCurrent) startBuild();
        finishBuild();
    }

    // Finds the polygon nearest to `p` inside a box of half size `half`. The point returned lies
    // on the mesh, a little above the ground; onGround brings it down. A search that finds nothing
    // can still report success, with `ref` 0.
    std::optional<std::pair<dtPolyRef, glm::vec3>> nearest(glm::vec3 p, glm::vec3 half) {
        ensureMesh();
        if (!query || !finite(p) || !finite(half)) return std::nullopt;
        dtPolyRef ref = 0;
        float out[3];
        float extents[3] = {half.x, half.y, half.z};
        if (dtStatusFailed(query->findNearestPoly(&p.x, extents, &kFilter, &ref, out)) || !ref) return std::nullopt;
        return std::make_pair(ref, vec(out));
    }

    // How far the mesh lies above the ground it stands for.
    float lift() const { return built.settings.cellHeight() * kSurfaceLift; }
    // Default cells of 0.25 m are 0.1 m high, and half of that makes a drop of 0.05 m.
    glm::vec3 onGround(glm::vec3 meshPoint) const { return meshPoint - glm::vec3(0.0f, lift(), 0.0f); }

    // Starts with a small box, which is cheap to search, and makes it four times larger until
    // something is found. The twelfth reaches 2 * 4^11 m, about 8400 km, to each side.
    std::optional<std::pair<dtPolyRef, glm::vec3>> closest(glm::vec3 p) {
        glm::vec3 half(2.0f, 4.0f, 2.0f);
        for (int i = 0; i < 12; ++i, half *= 4.0f)
            if (auto n = nearest(p, half)) return n;
        return std::nullopt;
    }

    // ---- the crowd ----
    static glm::vec3 placingExtents(const dtCrowdAgentParams& p) {
        float across = std::max(2.0f * p.radius, 0.5f);
        return glm::vec3(across, std::max(0.5f * p.height, 1.0f), across);
    }

    static dtCrowdAgentParams paramsOf(const NavMeshAgent& a) {
        dtCrowdAgentParams p{};
        p.radius = usableOr(a.radius, 0.5f, 0.05f);
        p.height = usableOr(a.height, 2.0f, 0.1f);
        p.maxAcceleration = usableOr(a.acceleration, 8.0f, 0.0f);
        p.maxSpeed = a.isStopped ? 0.0f : usableOr(a.speed, 3.5f, 0.0f);
        p.collisionQueryRange = p.radius * 8.0f;
        p.pathOptimizationRange = p.radius * 30.0f;
        p.separationWeight = 2.0f;
        p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION |
                        DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
        p.obstacleAvoidanceType = 0;
        p.queryFilterType = 0;
        return p;
    }

    // Compares the fields that vary. The two ranges follow from the radius and the rest are
    // constants in paramsOf; a new field that varies has to be added here, or its changes will not
    // reach the crowd.
    static bool sameParams(const dtCrowdAgentParams& a, const dtCrowdAgentParams& b) {
        return a.radius == b.radius && a.height == b.height && a.maxAcceleration == b.maxAcceleration &&
               a.maxSpeed == b.maxSpeed && a.updateFlags == b.updateFlags;
    }

    // A crowd that holds every agent at its size; a new one places every agent again.
    void ensureCrowd() {
        float radius = 1.0f;  // also the cell of its neighbour grid: three radii
        for (auto& a : agents)
            if (auto* c = component(*a)) radius = std::max(radius, paramsOf(*c).radius);
        // Doubling makes new crowds rare as agents come: 65 agents need 128 places, which last
        // until the 129th. A crowd is not replaced by a smaller one when agents leave.
        int wanted = kFirstCrowd;
        while (wanted < static_cast<int>(agents.size())) wanted *= 2;
        if (crowd && wanted <= crowdCapacity && radius <= crowdRadius) return;
        crowd.reset(dtAllocCrowd());
        if (!crowd || !crowd->init(wanted, radius, built.mesh.get())) {
            crowd.reset();
            return;
        }
        // Adaptive sampling of velocities around the wanted one: good enough to pass each
        // other in corridors, cheap enough for a hundred agents.
        dtObstacleAvoidanceParams avoid = *crowd->getObstacleAvoidanceParams(0);
        avoid.velBias = 0.5f;
        avoid.adaptiveDivs = 5;
        avoid.adaptiveRings = 2;
        avoid.adaptiveDepth = 1;
        crowd->setObstacleAvoidanceParams(0, &avoid);
        crowdCapacity = wanted;
        crowdRadius = radius;
        // Indices of the old crowd mean nothing in the new one; syncIn places these agents again
        // in the same step.
        for (auto& a : agents) {
            a->index = -1;
            a->placingFailed = false;
            a->coasting = false;
            if (a->hasDestination && !a->arrived) a->requested = true;
        }
    }

    // Looked up by id on each use, so an entry holds no pointer to a component that may be gone;
    // callers test for null. The cast holds because add takes only NavMeshAgents.
    static NavMeshAgent* component(const AgentEntry& a) {
        return static_cast<NavMeshAgent*>(Engine::current().component(a.id));
    }

    void warnOffMesh(AgentEntry& a, NavMeshAgent& c, glm::vec3 at) {
        if (a.warned) return;
        a.warned = true;
        std::string why = built.mesh ? "it stands off the navigation mesh at " + describe(at)
                                     : "the scene has no navigation mesh (no walkable static geometry)";
        Log::error("NavMeshAgent on \"" + c.gameObject().path() + "\": " + why +
                   "; it stays where it is until it stands on the mesh");
    }

    // Puts an agent into the crowd at the mesh point nearest to its object. syncIn tries again
    // each step while `index` is -1, whether no mesh was near or the crowd had no room.
    void place(AgentEntry& a, NavMeshAgent& c) {
        glm::vec3 at = c.transform().position();
        a.params = paramsOf(c);
        // The object stands on the ground, so the search starts from the height of the mesh above
        // it.
        auto spot = nearest(at + glm::vec3(0.0f, lift(), 0.0f), placingExtents(a.params));
        if (!spot) {
            a.placingFailed = true;
            warnOffMesh(a, c, at);
            return;
        }
        a.placingFailed = false;
        a.index = crowd->addAgent(&spot->second.x, &a.params);
        if (a.index < 0) return;
        a.hasWritten = false;
        if (a.hasDestination && !a.arrived) a.requested = true;
    }

    void unplace(AgentEntry& a) {
        if (a.index >= 0 && crowd) crowd->removeAgent(a.index);
        a.index = -1;
        a.coasting = false;
    }

    // Turns the asked destination into a target on the mesh with as little planning as it can:
    // nothing if the target is the same, or if an arrived agent is still within its stopping
    // distance; a slide of the path's end if it moved less than 1 m; else a new plan.
    void request(AgentEntry& a) {
        a.requested = false;
        a.remainingStep = ~0ull;
        auto spot = closest(a.destination);
        if (!spot) return;
        auto [ref, point] = *spot;
        dtCrowdAgent* ag = crowd->getEditableAgent(a.index);
        glm::vec3 here = vec(ag->npos);
        bool settled = ag->targetState == DT_CROWDAGENT_TARGET_VALID || pending(ag->targetState);
        if (a.arrived && glm::distance(point, a.target) < 1e-3f) return;
        if (!a.arrived && !a.coasting && settled && glm::distance(point, a.target) < 1e-3f) return;
        const NavMeshAgent* c = component(a);
        float stopAt = std::max(c ? c->stoppingDistance : 0.0f, kArrived);
        if (a.arrived && glm::distance(point, here) <= stopAt) {
            a.target = point;
            return;
        }
        a.arrived = false;
        // A complete path whose end moves a little: slide the end along the mesh.
        if (!a.coasting && ag->targetState == DT_CROWDAGENT_TARGET_VALID && ag->corridor.getPathCount() > 0 &&
            ag->corridor.getLastPoly() == ag->targetRef && glm::distance(point, a.target) < kSlide) {
            ag->corridor.moveTargetPosition(&point.x, query.get(), &kFilter);
            // A wall can stop the slide short of the point; then a new path is planned instead.
            if (glm::distance(vec(ag->corridor.getTarget()), point) < 1e-3f) {
                // The crowd may plan again when a path's last polygon is not its target, so the
                // target has to move with the path's end.
                ag->targetRef = ag->corridor.getLastPoly();
                std::copy_n(ag->corridor.getTarget(), 3, ag->targetPos);
                a.target = point;
                return;
            }
        }
        a.coasting = false;
        a.target = point;
        crowd->requestMoveTarget(a.index, ref, &point.x);
    }

    // Without auto-braking, the last stretch in sight of the end is walked at full speed.
    void coast(AgentEntry& a) {
        // Asked for anew each step because the direction changes as the agent moves. A velocity
        // request replaces the target in the crowd, so the path is no longer followed.
        const dtCrowdAgent* ag = crowd->getAgent(a.index);
        glm::vec3 towards = a.target - vec(ag->npos);
        towards.y = 0.0f;
        float d = glm::length(towards);
        glm::vec3 v = d > 1e-6f ? towards / d * a.params.maxSpeed : glm::vec3(0.0f);
        crowd->requestMoveVelocity(a.index, &v.x);
    }

    void syncIn() {
        for (auto& ap : agents) {
            AgentEntry& a = *ap;
            NavMeshAgent* c = component(a);
            if (!c) continue;
            glm::vec3 at = c->transform().position();
            if (a.index >= 0 && a.hasWritten && at != a.written) unplace(a);  // moved by code
            if (a.index < 0) {
                place(a, *c);
                if (a.index < 0) continue;
            }
            if (a.requested) request(a);
            const dtCrowdAgent* ag = crowd->getAgent(a.index);
            dtCrowdAgentParams p = paramsOf(*c);
            // In sight of the end, walls no longer repel it: the mesh already keeps it
            // a radius from them, and it would stop short of a destination beside one.
            if (ag->ncorners > 0 && (ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END)) {
                glm::vec3 end = vec(&ag->cornerVerts[3 * (ag->ncorners - 1)]);
                if (glm::distance(glm::vec2(end.x, end.z), glm::vec2(ag->npos[0], ag->npos[2])) < 3.0f * p.radius)
                    p.updateFlags &= static_cast<unsigned char>(~DT_CROWD_OBSTACLE_AVOIDANCE);
            }
            if (!sameParams(p, a.params)) {
                a.params = p;
                crowd->updateAgentParameters(a.index, &a.params);
            }
            // Detour slows an agent within two radii of its path's end, so coasting takes over at
            // that distance, once the end is the only corner left: 1 m for a radius of 0.5.
            if (!c->autoBraking && !a.coasting && !a.arrived && ag->targetState == DT_CROWDAGENT_TARGET_VALID &&
                ag->ncorners == 1 && (ag->cornerFlags[0] & DT_STRAIGHTPATH_END) &&
                glm::distance(vec(ag->npos), a.target) <= 2.0f * a.params.radius)
                a.coasting = true;
            if (a.coasting) coast(a);
        }
    }

    // Turns about the vertical axis towards the direction of travel, by at most the angular speed.
    // Very slow movement gives no steady direction and is ignored. The rotation set is yaw alone,
    // so any tilt of the object is lost.
    void turn(Transform& t, glm::vec3 v, float degreesPerSecond, double seconds) {
        if (glm::length(glm::vec2(v.x, v.z)) < 0.01f || !(degreesPerSecond > 0.0f)) return;
        glm::vec3 f = t.rotation() * glm::vec3(0.0f, 0.0f, 1.0f);
        float current = std::atan2(f.x, f.z);
        float wanted = std::atan2(v.x, v.z);
        // remainder picks the shorter way round. From 170 to -170 degrees the difference of -340
        // becomes 20; at 120 degrees a second over 0.1 s, 12 of them are turned.
        float delta = std::remainder(wanted - current, glm::two_pi<float>());
        float most = glm::radians(degreesPerSecond) * static_cast<float>(seconds);
        float yaw = current + std::clamp(delta, -most, most);
        t.setRotation(glm::angleAxis(yaw, glm::vec3(0.0f, 1.0f, 0.0f)));
    }

    void syncOut(double seconds) {
        for (auto& ap : agents) {
            AgentEntry& a = *ap;
            NavMeshAgent* c = a.index >= 0 ? component(a) : nullptr;
            if (!c) continue;
            dtCrowdAgent* ag = crowd->getEditableAgent(a.index);
            Transform& t = c->transform();
            glm::vec3 p = onGround(vec(ag->npos));
            glm::vec3 before = a.hasWritten ? a.written : p;
            t.setPosition(p);
            // Read back instead of copying `p`: syncIn compares it exactly with the object's
            // position, and rounding inside the transform must not look like a move by code.
            a.written = t.position();
            a.hasWritten = true;
            // Vertical speed is taken from the change in height, as the crowd steers in the plane.
            // On the first step after placing there is no earlier position, and it comes out as 0.
            c->velocity = glm::vec3(ag->vel[0], static_cast<float>((p.y - before.y) / seconds), ag->vel[2]);
            turn(t, c->velocity, c->angularSpeed, seconds);
            // An unreachable destination: the path ends as near as it gets, and that is
            // where the agent goes (Detour would otherwise plan again and again).
            if (ag->targetState == DT_CROWDAGENT_TARGET_VALID && ag->corridor.getPathCount() > 0 &&
                ag->corridor.getLastPoly() != ag->targetRef) {
                ag->targetRef = ag->corridor.getLastPoly();
                std::copy_n(ag->corridor.getTarget(), 3, ag->targetPos);
                a.target = vec(ag->targetPos);
            }
            if (!a.hasDestination || a.arrived) continue;
            if (a.coasting) {
                glm::vec3 left = a.target - vec(ag->npos);
                left.y = 0.0f;
                float step = a.params.maxSpeed * static_cast<float>(seconds);
                // Within one step's travel of the end, the next step could overshoot: at 3.5 m/s
                // and 1/60 s that is about 0.058 m. An agent no longer moving towards the end
                // counts as arrived too.
                if (glm::length(left) <= std::max(step, kArrived) || glm::dot(left, vec(ag->vel)) <= 0.0f) arrive(a);
                continue;
            }
            if (ag->targetState != DT_CROWDAGENT_TARGET_VALID) continue;
            if (remainingOf(a) <= std::max(c->stoppingDistance, kArrived)) arrive(a);
        }
    }

    // The destination is kept, so it can still be read; without a target the crowd brings the
    // agent to rest.
    void arrive(AgentEntry& a) {
        a.arrived = true;
        a.coasting = false;
        crowd->resetMoveTarget(a.index);
    }

    // Straight distances stand in while there is no path to follow. With one, the length along it
    // is worked out once a step and serves later calls until `steps` moves on or a request marks
    // it stale with ~0.
    float remainingOf(AgentEntry& a) {
        if (!a.hasDestination || a.arrived) return 0.0f;
        NavMeshAgent* c = component(a);
        glm::vec3 here = c ? c->transform().position() : a.target;
        if (a.index < 0 || !crowd) return glm::distance(here, a.destination);
        const dtCrowdAgent* ag = crowd->getAgent(a.index);
        if (a.requested || pending(ag->targetState)) return glm::distance(here, a.requested ? a.destination : a.target);
        if (a.coasting || ag->targetState != DT_CROWDAGENT_TARGET_VALID || ag->corridor.getPathCount() == 0)
            return glm::distance(vec(ag->npos), a.target);
        if (a.remainingStep == steps) return a.remaining;
        a.remaining = alongPath(a, *ag);
        a.remainingStep = steps;
        return a.remaining;
    }

    // Adds the distance to the next corner to the stored length from there on. With three corners
    // 5 m and 3 m apart, fromCorner is 8, 3, 0; an agent 2 m before the middle one has 2 + 3 = 5 m
    // left. The stored corners are worked out again when the path's end moves or the next corner
    // is not among them.
    float alongPath(AgentEntry& a, const dtCrowdAgent& ag) {
        glm::vec3 here = vec(ag.npos);
        if (ag.ncorners == 0) return glm::distance(here, vec(ag.corridor.getTarget()));
        // The corners in sight reach the end.
        if (ag.cornerFlags[ag.ncorners - 1] & DT_STRAIGHTPATH_END) {
            float total = 0.0f;
            for (int i = 0; i < ag.ncorners; ++i) {
                glm::vec3 corner = vec(&ag.cornerVerts[3 * i]);
                total += glm::distance(here, corner);
                here = corner;
            }
            return total;
        }
        glm::vec3 next = vec(ag.cornerVerts);
        glm::vec3 end = vec(ag.corridor.getTarget());
        auto known = [&]() -> std::optional<float> {
            if (glm::distance(a.cornersEnd, end) > 1e-4f) return std::nullopt;
            for (size_t i = 0; i < a.corners.size(); ++i)
                if (glm::distance(a.corners[i], next) < 1e-3f) return glm::distance(here, next) + a.fromCorner[i];
            return std::nullopt;
        };
        if (auto d = known()) return *d;
        constexpr int kMostCorners = 256;
        float points[kMostCorners * 3];
        int count = 0;
        a.corners.clear();
        a.fromCorner.clear();
        a.cornersEnd = end;
        if (dtStatusFailed(query->findStraightPath(ag.npos, ag.corridor.getTarget(), ag.corridor.getPath(),
                                                   ag.corridor.getPathCount(), points, nullptr, nullptr, &count,
                                                   kMostCorners)))
            return glm::distance(here, end);
        for (int i = 0; i < count; ++i) a.corners.push_back(vec(&points[3 * i]));
        a.fromCorner.assign(a.corners.size(), 0.0f);
        for (size_t i = a.corners.size(); i-- > 1;)
            a.fromCorner[i - 1] = a.fromCorner[i] + glm::distance(a.corners[i - 1], a.corners[i]);
        if (auto d = known()) return *d;
        return a.corners.empty() ? glm::distance(here, end) : glm::distance(here, a.corners[0]) + a.fromCorner[0];
    }

    AgentEntry* entry(const NavMeshAgent& c) const {
        auto it = byId.find(c.id());
        return it == byId.end() ? nullptr : it->second;
    }
};

// ---------------------------------------------------------------- the module

NavigationWorld& NavigationWorld::current() { return Engine::current().module<NavigationWorld>(); }

NavigationWorld* NavigationWorld::find() {
    return Engine::exists() ? Engine::current().findModule<NavigationWorld>() : nullptr;
}

NavigationWorld::NavigationWorld() : impl_(std::make_unique<Impl>()) {}
NavigationWorld::~NavigationWorld() = default;

// Waits for the old scene's build and drops its result, so that its mesh is not taken for the new
// scene's. Entries keep their old `index` until finishBuild clears it, so an index alone does not
// prove that there is a crowd.
void NavigationWorld::sceneLoaded() {
    Impl& w = *impl_;
    if (w.building.valid()) w.building.wait();
    w.building = {};
    w.crowd.reset();
    w.query.reset();
    w.built = BuiltNavMesh{};
    w.crowdCapacity = 0;
    w.meshCurrent = false;
    // Only a scene that navigates pays for a mesh; it is built while the first frame runs.
    if (!w.agents.empty() || Engine::current().findObjectOfType<NavMeshSettings>()) w.startBuild();
}

void NavigationWorld::rebuild() { impl_->startBuild(); }

const dtNavMesh* NavigationWorld::mesh() {
    impl_->ensureMesh();
    return impl_->built.mesh.get();
}

const BuiltNavMesh& NavigationWorld::lastBuild() {
    impl_->ensureMesh();
    return impl_->built;
}

// Counts builds taken in by finishBuild; one replaced before that is not among them.
int NavigationWorld::buildCount() const { return impl_->builds; }

std::optional<glm::vec3> NavigationWorld::nearestPoint(glm::vec3 p, glm::vec3 halfExtents) {
    auto n = impl_->nearest(p, halfExtents);
    return n ? std::optional<glm::vec3>(impl_->onGround(n->second)) : std::nullopt;
}

std::optional<glm::vec3> NavigationWorld::closestPointOnMesh(glm::vec3 p) {
    auto n = impl_->closest(p);
    return n ? std::optional<glm::vec3>(impl_->onGround(n->second)) : std::nullopt;
}

void NavigationWorld::frameStep(double seconds) {
    Impl& w = *impl_;
    if (w.agents.empty() || !(seconds > 0.0)) return;
    w.ensureMesh();
    if (!w.built.mesh || !w.query) {
        // Marked as failed so that pathPending does not report a path that cannot come.
        for (auto& a : w.agents)
            if (NavMeshAgent* c = Impl::component(*a)) {
                a->placingFailed = true;
                w.warnOffMesh(*a, *c, c->transform().position());
            }
        return;
    }
    w.ensureCrowd();
    if (!w.crowd) return;
    w.syncIn();
    // A frame of 0.35 s is stepped as 4 parts of 0.0875 s. One of 3 s is held to 10 parts of 0.1
    // s, and syncOut is given the 1 s that was simulated, so speeds and turns fit the distance
    // moved.
    int parts = std::clamp(static_cast<int>(std::ceil(seconds / kLongestPart)), 1, kMostParts);
    double part = std::min(seconds / parts, kLongestPart);
    for (int i = 0; i < parts; ++i) w.crowd->update(static_cast<float>(part), nullptr);
    w.steps += 1;
    w.syncOut(part * parts);
}

// ---------------------------------------------------------------- agents

void NavigationWorld::add(NavMeshAgent& agent) {
    Impl& w = *impl_;
    // Adding an agent twice changes nothing. byId can point at the entries because the vector
    // holds them by unique_ptr, so they stay put when it grows.
    if (w.byId.count(agent.id())) return;
    auto e = std::make_unique<AgentEntry>();
    e->id = agent.id();
    w.byId[e->id] = e.get();
    w.agents.push_back(std::move(e));
}

void NavigationWorld::remove(NavMeshAgent& agent) {
    Impl& w = *impl_;
    AgentEntry* e = w.entry(agent);
    if (!e) return;
    w.unplace(*e);
    w.byId.erase(agent.id());
    std::erase_if(w.agents, [&](const std::unique_ptr<AgentEntry>& x) { return x.get() == e; });
}

// Only marks the request; the next step plans, so of several calls in one frame the last one
// counts. A target that is not finite is ignored and the old one stays.
void NavigationWorld::setDestination(NavMeshAgent& agent, glm::vec3 target) {
    AgentEntry* e = impl_->entry(agent);
    if (!e || !finite(target)) return;
    e->hasDestination = true;
    e->destination = target;
    e->requested = true;
}

void NavigationWorld::resetPath(NavMeshAgent& agent) {
    Impl& w = *impl_;
    AgentEntry* e = w.entry(agent);
    if (!e) return;
    e->hasDestination = false;
    e->requested = false;
    e->arrived = false;
    e->coasting = false;
    if (e->index >= 0 && w.crowd) w.crowd->resetMoveTarget(e->index);
}

std::optional<glm::vec3> NavigationWorld::destination(const NavMeshAgent& agent) const {
    const AgentEntry* e = impl_->entry(agent);
    return e && e->hasDestination ? std::optional<glm::vec3>(e->destination) : std::nullopt;
}

bool NavigationWorld::pathPending(const NavMeshAgent& agent) const {
    const Impl& w = *impl_;
    const AgentEntry* e = w.entry(agent);
    if (!e) return false;
    // A request waits for the next step and counts as pending, unless the agent could not be
    // placed and so has no path coming.
    if (e->requested) return !e->placingFailed;
    return e->index >= 0 && w.crowd && pending(w.crowd->getAgent(e->index)->targetState);
}

float NavigationWorld::remainingDistance(const NavMeshAgent& agent) {
    AgentEntry* e = impl_->entry(agent);
    return e ? impl_->remainingOf(*e) : 0.0f;
}

bool NavigationWorld::hasPath(const NavMeshAgent& agent) const {
    const Impl& w = *impl_;
    const AgentEntry* e = w.entry(agent);
    if (!e || !e->hasDestination || e->arrived || e->index < 0 || !w.crowd) return false;
    // While coasting, the crowd follows a velocity, so its state no longer shows a valid target.
    return w.crowd->getAgent(e->index)->targetState == DT_CROWDAGENT_TARGET_VALID || e->coasting;
}

bool NavigationWorld::onMesh(const NavMeshAgent& agent) const {
    const AgentEntry* e = impl_->entry(agent);
    return e && e->index >= 0;
}

size_t NavigationWorld::agentCount() const { return impl_->agents.size(); }

}  // namespace truant
