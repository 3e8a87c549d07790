#include "platform/navigation/nav_geometry.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include "platform/character/character_motor.h"
#include "platform/engine/engine.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/navigation/walkable_surface.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

namespace truant {

namespace {

// Round shapes become this many sides around and rings from pole to pole: the mesh is
// measured on a grid of a fifth of a metre, so more would not show.
constexpr int kAround = 12;
constexpr int kRings = 6;  // even: the equator is a ring

bool finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Appends a triangle whose front faces away from `inside`.
void addTriangle(NavGeometry& g, int a, int b, int c, glm::vec3 inside) {
    auto at = [&](int i) { return glm::vec3(g.vertices[3 * i], g.vertices[3 * i + 1], g.vertices[3 * i + 2]); };
    glm::vec3 pa = at(a), pb = at(b), pc = at(c);
    glm::vec3 normal = glm::cross(pb - pa, pc - pa);
    if (glm::dot(normal, (pa + pb + pc) / 3.0f - inside) < 0.0f) std::swap(b, c);
    g.triangles.insert(g.triangles.end(), {a, b, c});
}

int addVertex(NavGeometry& g, glm::vec3 p) {
    int index = static_cast<int>(g.vertices.size() / 3);
    g.vertices.insert(g.vertices.end(), {p.x, p.y, p.z});
    return index;
}

// A point on the shape's straight core nearest to `p` (the centre for a sphere).
glm::vec3 nearestOnSegment(glm::vec3 p, glm::vec3 a, glm::vec3 b) {
    glm::vec3 ab = b - a;
    float len2 = glm::dot(ab, ab);
    if (len2 <= 0.0f) return a;
    float t = glm::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f);
    return a + ab * t;
}

// A sphere (halfHeight 0) or a capsule along `axis`: rings of a sphere, the lower half
// pushed down and the upper half up by the straight part.
void addRound(NavGeometry& g, glm::vec3 center, glm::quat rotation, float radius, float halfHeight, int axis) {
    auto local = [&](glm::vec3 p) {
        // p is given with y along the shape's axis.
        glm::vec3 q = p;
        if (axis == 0) q = glm::vec3(p.y, -p.x, p.z);
        if (axis == 2) q = glm::vec3(p.x, p.z, -p.y);
        return center + rotation * q;
    };
    glm::vec3 coreA = local(glm::vec3(0.0f, -halfHeight, 0.0f));
    glm::vec3 coreB = local(glm::vec3(0.0f, halfHeight, 0.0f));
    std::vector<std::vector<int>> rings;
    int bottom = addVertex(g, local(glm::vec3(0.0f, -radius - halfHeight, 0.0f)));
    for (int r = 1; r < kRings; ++r) {
        float lat = -glm::half_pi<float>() + glm::pi<float>() * static_cast<float>(r) / kRings;
        // Below the equator the ring goes down by the straight part, above it up; for a
        // capsule the equator itself is two rings, the ends of the straight part.
        std::vector<float> shifts;
        if (2 * r < kRings)
            shifts = {-halfHeight};
        else if (2 * r > kRings)
            shifts = {halfHeight};
        else if (halfHeight > 0.0f)
            shifts = {-halfHeight, halfHeight};
        else
            shifts = {0.0f};
        for (float shift : shifts) {
            std::vector<int> ring;
            for (int i = 0; i < kAround; ++i) {
                float lon = glm::two_pi<float>() * static_cast<float>(i) / kAround;
                glm::vec3 p(std::cos(lat) * std::cos(lon) * radius, std::sin(lat) * radius + shift,
                            std::cos(lat) * std::sin(lon) * radius);
                ring.push_back(addVertex(g, local(p)));
            }
            rings.push_back(std::move(ring));
        }
    }
    int top = addVertex(g, local(glm::vec3(0.0f, radius + halfHeight, 0.0f)));
    auto vertex = [&](int i) { return glm::vec3(g.vertices[3 * i], g.vertices[3 * i + 1], g.vertices[3 * i + 2]); };
    auto add = [&](int a, int b, int c) {
        glm::vec3 mid = (vertex(a) + vertex(b) + vertex(c)) / 3.0f;
        addTriangle(g, a, b, c, nearestOnSegment(mid, coreA, coreB));
    };
    for (int i = 0; i < kAround; ++i) {
        int j = (i + 1) % kAround;
        add(bottom, rings.front()[i], rings.front()[j]);
        add(top, rings.back()[j], rings.back()[i]);
        for (size_t r = 0; r + 1 < rings.size(); ++r) {
            add(rings[r][i], rings[r][j], rings[r + 1][j]);
            add(rings[r][i], rings[r + 1][j], rings[r + 1][i]);
        }
    }
}

// Whether a component of type T on this object is enabled (an object's components are
// its own; the flag is the one set in the scene or by code).
template <class T>
bool hasEnabled(const GameObject& o) {
    for (auto& c : o.getComponents<T>())
        if (c->enabled()) return true;
    return false;
}

bool movesByItself(const GameObject& o) {
    for (auto& body : o.getComponents<Rigidbody>())
        if (body->enabled() && !body->isKinematic) return true;
    return hasEnabled<NavMeshAgent>(o) || hasEnabled<CharacterMotor>(o);
}

struct Gatherer {
    bool asIfActive;
    const std::vector<ObjectId>& leaveOut;
    NavBuildInput input;
    bool settingsFound = false;

    void visit(const GameObject& o, bool moving) {
        if (!asIfActive && !o.activeSelf()) return;
        if (std::find(leaveOut.begin(), leaveOut.end(), o.id()) != leaveOut.end()) return;
        moving = moving || movesByItself(o);
        for (size_t i = 0; i < o.componentCount(); ++i) {
            const Component& c = o.component(i);
            if (!c.enabled()) continue;
            if (auto* collider = dynamic_cast<const Collider*>(&c)) {
                if (moving || collider->isTrigger) continue;
                glm::vec3 center = collider->worldCenter();
                glm::quat rotation = collider->worldRotation();
                if (finite(center)) input.geometry.addShape(collider->shape(), center, rotation);
            } else if (auto* surface = dynamic_cast<const WalkableSurface*>(&c)) {
                const Transform& t = o.transform();
                glm::vec3 scale = glm::abs(t.lossyScale());
                glm::vec3 center = t.transformPoint(surface->center);
                glm::vec3 half = glm::abs(surface->size) * scale * 0.5f;
                if (finite(center) && finite(half)) input.geometry.addBox(center, t.rotation(), half);
            } else if (auto* settings = dynamic_cast<const NavMeshSettings*>(&c); settings && !settingsFound) {
                settingsFound = true;
                input.settings = settings->settings();
            }
        }
        Engine& engine = Engine::current();
        for (ObjectId child : o.transform().children())
            if (GameObject* co = engine.object(child)) visit(*co, moving);
    }
};

}  // namespace

void NavGeometry::addBox(glm::vec3 center, glm::quat rotation, glm::vec3 halfExtents) {
    int first = static_cast<int>(vertices.size() / 3);
    for (int i = 0; i < 8; ++i) {
        glm::vec3 corner((i & 1) ? halfExtents.x : -halfExtents.x, (i & 2) ? halfExtents.y : -halfExtents.y,
                         (i & 4) ? halfExtents.z : -halfExtents.z);
        addVertex(*this, center + rotation * corner);
    }
    // Each face as two triangles, by the corner bits: x = 1, y = 2, z = 4.
    static const int kFaces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                     {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
    for (const auto& f : kFaces) {
        addTriangle(*this, first + f[0], first + f[1], first + f[2], center);
        addTriangle(*this, first + f[0], first + f[2], first + f[3], center);
    }
}

void NavGeometry::addShape(const ColliderShape& shape, glm::vec3 center, glm::quat rotation) {
    switch (shape.kind) {
        case ColliderShape::box:
            addBox(center, rotation, shape.halfExtents);
            break;
        case ColliderShape::sphere:
            addRound(*this, center, rotation, shape.radius, 0.0f, 1);
            break;
        case ColliderShape::capsule:
            addRound(*this, center, rotation, shape.radius, shape.halfHeight, shape.axis);
            break;
    }
}

NavBuildInput gatherNavInput(const std::vector<ObjectId>& roots, bool asIfActive,
                             const std::vector<ObjectId>& leaveOut) {
    Gatherer g{asIfActive, leaveOut, {}};
    Engine& engine = Engine::current();
    for (ObjectId id : roots)
        if (GameObject* o = engine.object(id)) g.visit(*o, false);
    return std::move(g.input);
}

}  // namespace truant
