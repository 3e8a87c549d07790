/*
 * Guards the settings a mesh build starts from and ties the scene component to NavigationWorld,
 * which does the building.
 */
#include "platform/navigation/nav_mesh_settings.h"

#include <cmath>

#include "platform/core/registration.h"
#include "platform/engine/engine.h"
#include "platform/navigation/navigation_world.h"

namespace truant {

namespace {

// Both ends count as within; NaN and infinity do not.
bool within(float v, float low, float high) { return std::isfinite(v) && v >= low && v <= high; }

}  // namespace

NavMeshBuildSettings usable(const NavMeshBuildSettings& s, std::vector<std::string>* problems) {
    const NavMeshBuildSettings defaults;
    NavMeshBuildSettings out = s;
    // Looks at one field through its member pointer and, if it is out of range, writes the default
    // to `out` and a line to `problems`, which may be null. A cellSize of 0 becomes 0.25, so the
    // builder can divide by it.
    auto check = [&](float NavMeshBuildSettings::*m, const char* name, float low, float high, const char* range) {
        if (within(s.*m, low, high)) return;
        if (problems)
            problems->push_back(std::string("navigation ") + name + " " + formatNumber(s.*m) + " is not " + range +
                                "; " + formatNumber(defaults.*m) + " is used");
        out.*m = defaults.*m;
    };
    check(&NavMeshBuildSettings::agentRadius, "agentRadius", 0.0f, 10.0f, "from 0 to 10 metres");
    check(&NavMeshBuildSettings::agentHeight, "agentHeight", 0.1f, 20.0f, "from 0.1 to 20 metres");
    check(&NavMeshBuildSettings::maxClimb, "maxClimb", 0.0f, 10.0f, "from 0 to 10 metres");
    check(&NavMeshBuildSettings::maxSlope, "maxSlope", 0.0f, 89.0f, "from 0 to 89 degrees");
    check(&NavMeshBuildSettings::cellSize, "cellSize", 0.02f, 5.0f, "from 0.02 to 5 metres");
    return out;
}

void NavMeshSettings::onEnable() {
    // A scene with settings wants its mesh built when it loads, agents or not.
    NavigationWorld::current();
}

// Starts the build and returns; the next use of the mesh waits for it.
void NavMeshSettings::Rebuild() { NavigationWorld::current().rebuild(); }

REGISTER_COMPONENT(NavMeshSettings) {
    FIELDS(agentRadius, agentHeight, maxClimb, maxSlope, cellSize);
    OPS(Rebuild);
}

}  // namespace truant
