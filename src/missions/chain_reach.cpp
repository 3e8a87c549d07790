// `truant check` walks each level's checkpoint chains from the player's start and warns
// of a checkpoint the player cannot get to: on foot over the navigation mesh of the level's
// walkable ground, in the vehicle over a second mesh built for the vehicle's size, through
// the doors that the player can open on the way, with the vehicle entered and left and the
// transponders' teleports. docs/levels.md says what it checks and what it leaves out.
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <memory>
#include <set>
#include <unordered_set>

#include "frontend/lvl.h"
#include "levelcontrol/enter_exit_car.h"
#include "levelcontrol/enter_exit_player.h"
#include "levelcontrol/level_manager.h"
#include "missions/check_point_system.h"
#include "missions/garage_door_controller.h"
#include "missions/main_door.h"
#include "missions/transponder.h"
#include "platform/animation/animator.h"
#include "platform/engine/engine.h"
#include "platform/navigation/nav_mesh_builder.h"
#include "platform/physics/collider.h"
#include "platform/scene/scene_files.h"

namespace truant {

namespace {

// The get-in ray reaches this far in front of the player; getting out puts him beside the car.
constexpr float kGetInReach = 2.0f;
constexpr float kGetOutReach = 2.0f;

// Detour allocates the query itself, so it must go back through dtFreeNavMeshQuery; a plain delete
// would bypass its allocator.
struct QueryDeleter {
    void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
};

// Rounds to two decimals. Adding 0.0f turns a negative zero into zero, so -0.001 becomes 0 and not
// -0.
std::string metres(float v) { return formatNumber(std::round(v * 100.0f) / 100.0f + 0.0f); }
std::string describe(glm::vec3 p) { return "(" + metres(p.x) + ", " + metres(p.y) + ", " + metres(p.z) + ")"; }
std::string quoted(const GameObject& o) { return "\"" + o.path() + "\""; }

// Starts inside out, with min above max, so the first add sets both corners. A box that got no
// point keeps that state, which is what empty tests. Adding the corners of an empty box to another
// box would blow that one up to 1e30.
struct Box {
    glm::vec3 min{1e30f}, max{-1e30f};
    bool empty() const { return min.x > max.x; }
    void add(glm::vec3 p) {
        min = glm::min(min, p);
        max = glm::max(max, p);
    }
    glm::vec3 center() const { return (min + max) * 0.5f; }
};

// The world box around a collider's shape.
Box bounds(const Collider& c) {
    ColliderShape s = c.shape();
    glm::vec3 center = c.worldCenter();
    Box b;
    if (s.kind == ColliderShape::box) {
        glm::quat r = c.worldRotation();
        // The three low bits of i pick the sign on each axis: i = 5 is binary 101 and gives the
        // corner at +x, -y, +z.
        for (int i = 0; i < 8; ++i)
            b.add(center + r * glm::vec3((i & 1) ? s.halfExtents.x : -s.halfExtents.x,
                                         (i & 2) ? s.halfExtents.y : -s.halfExtents.y,
                                         (i & 4) ? s.halfExtents.z : -s.halfExtents.z));
    } else {
        // Any other shape gets a cube, whatever its rotation: a capsule of radius 0.3 and half
        // height 0.6 reaches 0.9 along each axis, which holds it whichever way it points.
        float reach = s.radius + (s.kind == ColliderShape::capsule ? s.halfHeight : 0.0f);
        b.add(center - glm::vec3(reach));
        b.add(center + glm::vec3(reach));
    }
    return b;
}

// The trigger volume on an object: the box around its trigger colliders.
Box triggerVolume(const GameObject& o) {
    // Several triggers merge into one box, the gaps between them included. With no enabled trigger
    // the box stays empty: reachFrom then skips the door, and walk warns about the checkpoint.
    Box b;
    for (auto& c : o.getComponents<Collider>())
        if (c->isTrigger && c->enabled()) {
            Box one = bounds(*c);
            b.add(one.min);
            b.add(one.max);
        }
    return b;
}

void forEachObject(Engine& engine, const std::vector<ObjectId>& roots, const std::function<void(GameObject&)>& f) {
    // Depth first with an explicit stack. Roots and children are pushed in reverse so that they
    // come off in scene order: roots A and B, with C under A, give A, C, B. Callers that keep the
    // first match depend on this order. Nothing here tests whether an object is active, so chain
    // members still switched off are visited too.
    std::vector<ObjectId> todo(roots.rbegin(), roots.rend());
    while (!todo.empty()) {
        GameObject* o = engine.object(todo.back());
        todo.pop_back();
        if (!o) continue;
        f(*o);
        auto& children = o->transform().children();
        todo.insert(todo.end(), children.rbegin(), children.rend());
    }
}

// One way of moving: a mesh built for a body of that size, and how far the body reaches
// around the mesh point it stands on.
struct Mover {
    NavMeshBuildSettings settings;
    float across = 0.5f;  // from the body's centre line to its side
    float height = 2.0f;
    NavMeshPtr mesh;
    std::unique_ptr<dtNavMeshQuery, QueryDeleter> query;
    dtQueryFilter filter;

    // With keepSettings the mesh is built for the size already in `settings` (the vehicle);
    // without it the gathered input decides (the player). The settings used are copied back
    // because lift and polysTouching compute with them.
    void build(const std::vector<ObjectId>& roots, const std::vector<ObjectId>& leaveOut, bool keepSettings,
               NavTileCache& cache) {
        NavBuildInput input = gatherNavInput(roots, true, leaveOut);
        if (keepSettings) input.settings = settings;
        BuiltNavMesh built = buildNavMesh(input, 0, &cache);
        settings = built.settings;
        mesh = std::move(built.mesh);
        // The old query refers to the mesh just replaced. Dropping it before the return means that
        // a build without a mesh leaves no query, and polysNear and standingAt then find nothing.
        query.reset();
        if (!mesh) return;
        query.reset(dtAllocNavMeshQuery());
        // A small node pool is enough: the query only looks up polygons by position, and flood
        // follows the links itself instead of searching a path.
        if (query && dtStatusFailed(query->init(mesh.get(), 64))) query.reset();
    }
    float lift() const { return settings.cellHeight() * kSurfaceLift; }

    // The polygons within `half` of `center` (their bounds overlap the box).
    std::vector<dtPolyRef> polysNear(glm::vec3 center, glm::vec3 half) const {
        // This is also the limit of one search: of a box that overlaps more polygons, the first
        // 4096 are returned.
        std::vector<dtPolyRef> found(4096);
        int count = 0;
        if (!query || dtStatusFailed(query->queryPolygons(&center.x, &half.x, &filter, found.data(), &count,
                                                          static_cast<int>(found.size()))))
            return {};
        found.resize(static_cast<size_t>(count));
        return found;
    }
    // The polygons a body standing on them could touch the box from.
    std::vector<dtPolyRef> polysTouching(const Box& b) const {
        float margin = settings.maxClimb + lift();
        // The body stands on the mesh and rises from it, so ground up to a body height below the
        // box still counts. For a box from y = 0 to 2, a height of 2 and a margin of 0.4, ground
        // between -2.4 and 2.4 is taken, and `across` widens it sideways.
        Box reach{b.min - glm::vec3(across, height + margin, across), b.max + glm::vec3(across, margin, across)};
        return polysNear(reach.center(), (reach.max - reach.min) * 0.5f);
    }
    // Every polygon linked to the seeds, the seeds included.
    void flood(std::vector<dtPolyRef> todo, std::unordered_set<dtPolyRef>& reached) const {
        if (!mesh) return;
        while (!todo.empty()) {
            dtPolyRef ref = todo.back();
            todo.pop_back();
            // The result set doubles as the visited set, so loops in the mesh end. A set filled by
            // an earlier flood can be passed in again to be extended: seeds already in it are
            // skipped, as their links were followed then.
            if (!reached.insert(ref).second) continue;
            const dtMeshTile* tile = nullptr;
            const dtPoly* poly = nullptr;
            if (dtStatusFailed(mesh->getTileAndPolyByRef(ref, &tile, &poly))) continue;
            // The links lead to neighbours in adjoining tiles as well as in this one, so the flood
            // crosses tile borders. The filter is not consulted here.
            for (unsigned int l = poly->firstLink; l != DT_NULL_LINK; l = tile->links[l].next)
                if (tile->links[l].ref && !reached.count(tile->links[l].ref)) todo.push_back(tile->links[l].ref);
        }
    }
    glm::vec3 polyCenter(dtPolyRef ref) const {
        const dtMeshTile* tile = nullptr;
        const dtPoly* poly = nullptr;
        glm::vec3 c(0.0f);
        if (dtStatusFailed(mesh->getTileAndPolyByRef(ref, &tile, &poly)) || poly->vertCount == 0) return c;
        for (int i = 0; i < poly->vertCount; ++i) {
            // Detour keeps the vertices as a flat array of three floats each, so vertex 4 starts
            // at float 12.
            const float* v = &tile->verts[3 * poly->verts[i]];
            c += glm::vec3(v[0], v[1], v[2]);
        }
        return c / static_cast<float>(poly->vertCount);
    }
    // The polygon a body placed at `p` stands on, or 0.
    dtPolyRef standingAt(glm::vec3 p) const {
        if (!query) return 0;
        glm::vec3 lifted = p + glm::vec3(0.0f, lift(), 0.0f);
        // How far off the mesh a point may lie and still count as standing on it: across 0.3 and
        // height 1.8 give 0.6 sideways and 1.0 up or down.
        glm::vec3 half(std::max(2.0f * across, 0.5f), std::max(0.5f * height, 1.0f), std::max(2.0f * across, 0.5f));
        dtPolyRef ref = 0;
        float nearest[3];
        // Finding no polygon is not a failure to Detour: the call succeeds and leaves ref at 0,
        // which is this method's answer for off the ground.
        if (dtStatusFailed(query->findNearestPoly(&lifted.x, &half.x, &filter, &ref, nearest))) return 0;
        return ref;
    }
};

bool touches(const Mover& m, const std::unordered_set<dtPolyRef>& reached, const Box& b) {
    for (dtPolyRef ref : m.polysTouching(b))
        if (reached.count(ref)) return true;
    return false;
}

// A door that reachFrom opened stays open for the members and chains walked after it; the trial in
// why opens all doors and then puts the list back.
struct Door {
    const GameObject* opener;  // its trigger volume opens the door
    ObjectId panel;            // the door itself, left out of the ground while it stands open
    bool open = false;
};

// Where the player can be at one point of a chain.
struct Situation {
    // Empty when the level starts in the vehicle. A transponder replaces the whole list with its
    // target.
    std::vector<glm::vec3> footAt;  // places he stands on foot
    bool inVehicle = false;         // seated at the start of the level
};

// Two sets, because a polygon reference has a meaning only in the mesh it came from.
struct Reach {
    std::unordered_set<dtPolyRef> foot, vehicle;
};

// Checks one level: collect finds the manager, doors and chains, buildMeshes makes the ground, and
// walk follows each chain from the same start. The engine, the tile cache and the warning list are
// held by reference and must outlive it.
class LevelReach {
public:
    LevelReach(Engine& engine, std::string file, std::vector<ObjectId> roots, NavTileCache& cache,
               std::vector<std::string>& warnings)
        : engine_(engine), file_(std::move(file)), roots_(std::move(roots)), cache_(cache), warnings_(warnings) {}

    void run() {
        collect();
        if (!manager_ || !player_ || chains_.empty()) return;
        buildMeshes();
        Situation start;
        // A level that starts on the ride but names no vehicle is checked as a start on foot.
        // vehicleStand_ is set by buildMeshes, so the meshes must be built before this test.
        if (manager_->PlayerStartState == PlayerState::onRide && vehicle_) {
            start.inVehicle = true;
            if (!vehicleStand_) {
                warn("the vehicle's start " + describe(vehicleStart_) + " of " + quoted(manager_->gameObject()) +
                     " is off the drivable ground: no checkpoint of the level is checked");
                return;
            }
        } else {
            if (!foot_.standingAt(footStart_)) {
                warn("the player's start " + describe(footStart_) + " of " + quoted(manager_->gameObject()) +
                     " is off the walkable ground: no checkpoint of the level is checked");
                return;
            }
            start.footAt.push_back(footStart_);
        }
        for (const GameObject* chain : chains_) walk(*chain, start);
    }

private:
    void warn(const std::string& text) {
        std::string line = file_ + ": " + text;
        // Chains in the shared ground are walked once for each level, so the same line can turn up
        // again; it is listed once.
        if (std::find(warnings_.begin(), warnings_.end(), line) == warnings_.end()) warnings_.push_back(line);
    }

    void collect() {
        // Tells whether a parent is already listed, so a chain of five checkpoints is walked once.
        // The walking order comes from chains_, since a set of pointers sorts by address.
        std::set<const GameObject*> chainSet;
        forEachObject(engine_, roots_, [&](GameObject& o) {
            if (!manager_)
                if (auto lm = o.getComponent<LevelManager>()) manager_ = lm.get();
            if (auto g = o.getComponent<GarageDoorController>(); g && g->GarageDoor)
                doors_.push_back({&o, g->GarageDoor->gameObject().id()});
            if (o.getComponent<MainDoor>()) doors_.push_back({&o, mainDoorPanel(o)});
            if (o.getComponent<CheckPointSystem>() || o.getComponent<Transponder>())
                if (Transform* parent = o.transform().parent())
                    if (chainSet.insert(&parent->gameObject()).second) chains_.push_back(&parent->gameObject());
        });
        if (!manager_) return;
        player_ = manager_->Player.get();
        vehicle_ = manager_->Playervehicle.get();
        if (player_) {
            footStart_ = player_->transform().position();
            if (manager_->PlayerStartState == PlayerState::onFoot && manager_->MovePlayerToTransform &&
                manager_->PlayerInitialPosition)
                footStart_ = manager_->PlayerInitialPosition->position();
        }
        if (vehicle_) {
            // One field serves two starts: on the ride, PlayerInitialPosition moves the vehicle;
            // on foot, VehicleInitialPosition does. Without the matching flag and transform the
            // vehicle counts from where the scene puts it.
            vehicleStart_ = vehicle_->transform().position();
            if (manager_->PlayerStartState == PlayerState::onRide && manager_->MovePlayerToTransform &&
                manager_->PlayerInitialPosition)
                vehicleStart_ = manager_->PlayerInitialPosition->position();
            else if (manager_->PlayerStartState == PlayerState::onFoot && manager_->MoveVehicleToTransform &&
                     manager_->VehicleInitialPosition)
                vehicleStart_ = manager_->VehicleInitialPosition->position();
        }
        // Getting in and out needs both components. Without them a player who starts on foot gets
        // no vehicle reach, and one who starts seated gets no foot reach until a transponder moves
        // him.
        canSwitch_ =
            player_ && vehicle_ && player_->getComponent<EnterExitPlayer>() && vehicle_->getComponent<EnterExitCar>();
    }

    // The door a MainDoor opens is the object its animation controller is on.
    ObjectId mainDoorPanel(const GameObject& o) {
        // Climbs from the object itself and stops before a root: taking a root with an animator as
        // the panel would leave its whole tree out of the ground once the door opens. With no
        // animator on the way, the object is its own panel.
        for (const Transform* t = &o.transform(); t; t = t->parent()) {
            bool isRoot = std::find(roots_.begin(), roots_.end(), t->gameObject().id()) != roots_.end();
            if (isRoot) break;
            if (t->gameObject().getComponent<Animator>()) return t->gameObject().id();
        }
        return o.id();
    }

    // The doors standing open are left out of the ground, the closed ones stand in the way.
    std::vector<ObjectId> openPanels() const {
        std::vector<ObjectId> open;
        for (const Door& d : doors_)
            if (d.open) open.push_back(d.panel);
        return open;
    }

    // Must run after every change to a door's open flag. It replaces both meshes, so polygon
    // references taken earlier no longer apply; that is why vehicleStand_ is looked up again at
    // the end.
    void buildMeshes() {
        std::vector<ObjectId> leaveOut = openPanels();
        foot_.build(roots_, leaveOut, false, cache_);
        foot_.across = foot_.settings.agentRadius;
        foot_.height = foot_.settings.agentHeight;
        // A solid collider on the player gives the size used for touching volumes. The mesh itself
        // keeps the clearance of its own settings.
        if (auto body = player_->getComponent<Collider>(); body && !body->isTrigger) {
            Box b = bounds(*body);
            foot_.across = std::max(b.max.x - b.min.x, b.max.z - b.min.z) * 0.5f;
            foot_.height = b.max.y - b.min.y;
        }
        if (vehicle_) {
            Box b;
            for (auto& c : vehicle_->getComponents<Collider>())
                if (!c->isTrigger) {
                    Box one = bounds(*c);
                    b.add(one.min);
                    b.add(one.max);
                }
            // Without a solid collider the vehicle counts as 2 wide, 1.5 high and 4 long, which
            // gives a clearance of 1 from walls and an `across` of 2.
            glm::vec3 size = b.empty() ? glm::vec3(2.0f, 1.5f, 4.0f) : b.max - b.min;
            // The car's mesh keeps half its width from walls; its body reaches half its length.
            vehicle_mover_.settings = {std::max(0.5f * std::min(size.x, size.z), 0.3f), std::max(size.y, 1.0f), 0.3f,
                                       30.0f, 0.4f};
            vehicle_mover_.across = 0.5f * std::max(size.x, size.z);
            vehicle_mover_.height = size.y;
            vehicle_mover_.build(roots_, leaveOut, true, cache_);
            vehicleStand_ = vehicle_mover_.standingAt(vehicleStart_);
        }
    }

    // Everything the player can get to from `s`, opening the doors he comes to.
    Reach reachFrom(const Situation& s) {
        // Each pass floods from scratch and then opens the doors it touches. Another pass follows
        // only if one opened, and no door closes here, so three shut doors mean four passes at
        // most. On return the meshes match the doors, and the result belongs to those meshes.
        for (;;) {
            Reach r;
            std::vector<dtPolyRef> seeds;
            for (glm::vec3 p : s.footAt)
                if (dtPolyRef ref = foot_.standingAt(p)) seeds.push_back(ref);
            foot_.flood(seeds, r.foot);
            bool takesVehicle = s.inVehicle;
            if (!takesVehicle && canSwitch_ && vehicle_) {
                // The vehicle is looked for at its start position, after a teleport too. With an
                // `across` of 2 the box extends 2 + 2 = 4 along x and z to each side;
                // polysTouching adds the player's own size.
                Box spot;
                spot.add(vehicleStart_);
                spot.min -= glm::vec3(vehicle_mover_.across + kGetInReach, 0.0f, vehicle_mover_.across + kGetInReach);
                spot.max += glm::vec3(vehicle_mover_.across + kGetInReach, 0.0f, vehicle_mover_.across + kGetInReach);
                takesVehicle = touches(foot_, r.foot, spot);
            }
            if (takesVehicle && vehicleStand_) {
                vehicle_mover_.flood({vehicleStand_}, r.vehicle);
                if (canSwitch_) {
                    // He can get out wherever the car goes.
                    float out = vehicle_mover_.across + kGetOutReach;
                    // Gathers the ground beside the polygons the vehicle reaches, then floods it
                    // in one go. Polygons already in r.foot are left out because flood would skip
                    // them anyway.
                    std::vector<dtPolyRef> outside;
                    for (dtPolyRef ref : r.vehicle)
                        for (dtPolyRef f : foot_.polysNear(vehicle_mover_.polyCenter(ref), glm::vec3(out, 1.0f, out)))
                            if (!r.foot.count(f)) outside.push_back(f);
                    foot_.flood(outside, r.foot);
                }
            }
            bool opened = false;
            // All doors are tested against the reach of this pass, so a door behind another one
            // waits for the next pass. A vehicle opens a door as well as a player on foot.
            for (Door& d : doors_) {
                if (d.open) continue;
                Box volume = triggerVolume(*d.opener);
                if (volume.empty()) continue;
                if (touches(foot_, r.foot, volume) ||
                    (!r.vehicle.empty() && touches(vehicle_mover_, r.vehicle, volume)))
                    d.open = opened = true;
            }
            if (!opened) return r;
            buildMeshes();
        }
    }

    // Why a volume nobody reaches is out of reach.
    std::string why(bool onFoot, const Box& volume, const Situation& s) {
        const Mover& m = onFoot ? foot_ : vehicle_mover_;
        std::string ground = onFoot ? "walkable ground" : "drivable ground";
        if (m.polysTouching(volume).empty()) return "no " + ground + " is near it";
        std::vector<std::string> shut;
        for (const Door& d : doors_)
            if (const GameObject* panel = engine_.object(d.panel); panel && !d.open) shut.push_back(quoted(*panel));
        if (!shut.empty()) {
            // Would it be in reach with every door open?
            std::vector<Door> kept = doors_;
            // A trial on the real members: open all doors, rebuild, measure, restore. `m` is a
            // reference, so it sees the trial mesh.
            for (Door& d : doors_) d.open = true;
            buildMeshes();
            Reach r = reachFrom(s);
            // Has to come before the rebuild below, because `r` holds references into the trial
            // mesh.
            bool behindDoor = touches(m, onFoot ? r.foot : r.vehicle, volume);
            doors_ = std::move(kept);
            // walk goes on with the reach it took before the trial, so this rebuild must bring
            // back the same ground with the same polygon references.
            buildMeshes();
            if (behindDoor) {
                std::string names;
                for (auto& n : shut) names += (names.empty() ? "" : ", ") + n;
                return "it lies behind a door that nothing the player gets to opens (" + names + ")";
            }
        }
        return "the " + ground + " near it cannot be got to from the player's start";
    }

    // Takes the members in child order. One that is out of reach gets its warning and the walk
    // goes on with the same reach. Passing a checkpoint changes nothing; a transponder does. `s`
    // is a copy, so the next chain begins at the level's start again.
    void walk(const GameObject& chain, Situation s) {
        Reach r = reachFrom(s);
        for (ObjectId id : chain.transform().children()) {
            GameObject* member = engine_.object(id);
            if (!member) continue;
            auto checkpoint = member->getComponent<CheckPointSystem>();
            auto transponder = member->getComponent<Transponder>();
            if (!checkpoint && !transponder) continue;
            Box volume = triggerVolume(*member);
            std::string name = (checkpoint ? "the checkpoint " : "the Transponder ") + quoted(*member);
            if (volume.empty()) {
                warn(name + " has no trigger volume (an enabled trigger collider on its object): nothing can fire it");
                continue;
            }
            // A transponder counts as fired on foot. Testing it first also keeps `checkpoint` from
            // being read when the member has none.
            bool onFoot = transponder || checkpoint->trigger == Trigger::Player;
            bool reached = onFoot ? touches(foot_, r.foot, volume)
                                  : !r.vehicle.empty() && touches(vehicle_mover_, r.vehicle, volume);
            if (!reached) {
                std::string how = onFoot ? "the player on foot" : "the player's vehicle";
                if (!onFoot && !vehicle_)
                    warn(name + " waits for the player's vehicle, and the level has none");
                else
                    warn(name + " at " + describe(volume.center()) + " cannot be reached by " + how + ": " +
                         why(onFoot, volume, s));
                continue;
            }
            if (transponder && transponder->TargetLocation) {
                glm::vec3 target = transponder->TargetLocation->position();
                if (!foot_.standingAt(target)) {
                    warn(name + " sends the player to " + describe(target) + ", off the walkable ground");
                    continue;
                }
                // After the teleport only the target counts as a place to stand, so earlier ground
                // needs a way back. He is no longer seated and has to reach the vehicle's start on
                // foot to drive again.
                s.footAt = {target};
                s.inVehicle = false;
                r = reachFrom(s);
            }
        }
    }

    Engine& engine_;
    std::string file_;
    std::vector<ObjectId> roots_;
    NavTileCache& cache_;
    std::vector<std::string>& warnings_;
    const LevelManager* manager_ = nullptr;
    const GameObject* player_ = nullptr;
    const GameObject* vehicle_ = nullptr;
    glm::vec3 footStart_{0.0f}, vehicleStart_{0.0f};
    bool canSwitch_ = false;
    std::vector<Door> doors_;
    std::vector<const GameObject*> chains_;
    Mover foot_, vehicle_mover_;
    // The polygon under vehicleStart_ in the vehicle's present mesh; 0 means no vehicle or no
    // drivable ground there, and then nothing is driven.
    dtPolyRef vehicleStand_ = 0;
};

// Each level of a scene with the ground it shares: the roots `lvl` switches on, each with
// the roots that are no level's; a scene without `lvl` is one level.
void checkChainsReachable(Engine& engine, const std::string& file, const std::vector<ObjectId>& roots,
                          std::vector<std::string>& warnings) {
    std::vector<ObjectId> levelRoots;
    forEachObject(engine, roots, [&](GameObject& o) {
        // The first `lvl` that names at least one object supplies the levels; later ones are
        // ignored, and empty entries are skipped.
        if (auto l = o.getComponent<lvl>(); l && levelRoots.empty())
            for (auto& root : l->lvls)
                if (root) levelRoots.push_back(root->id());
    });
    // The levels share the town: its tiles are built once.
    NavTileCache cache;
    if (levelRoots.empty()) {
        LevelReach(engine, file, roots, cache, warnings).run();
        return;
    }
    std::vector<ObjectId> shared;
    for (ObjectId id : roots)
        if (std::find(levelRoots.begin(), levelRoots.end(), id) == levelRoots.end()) shared.push_back(id);
    for (ObjectId level : levelRoots) {
        std::vector<ObjectId> own{level};
        // The level's own root goes first because collect keeps the first LevelManager it meets,
        // so the level's manager wins over one in the shared roots.
        own.insert(own.end(), shared.begin(), shared.end());
        LevelReach(engine, file, own, cache, warnings).run();
    }
}

// Initialising this constant registers the check at program start; nothing reads the value.
[[maybe_unused]] const bool registered = scenefiles::addBuiltSceneCheck(checkChainsReachable);

}  // namespace

}  // namespace truant
