#pragma once
// How a scene's navigation mesh is built: the size of the characters it is made for and
// the grid it is measured on. Put one NavMeshSettings on any object of a scene (the first
// active one counts); a scene without one gets these defaults, made for people.
#include <string>
#include <vector>

#include "platform/core/component.h"

namespace truant {

struct NavMeshBuildSettings {
    float agentRadius = 0.5f;  // metres kept clear of walls
    float agentHeight = 2.0f;  // the headroom a place needs to be walkable
    float maxClimb = 0.4f;     // the highest step walked up or down
    float maxSlope = 45.0f;    // degrees: steeper ground is not walkable
    float cellSize = 0.25f;    // metres across one cell of the grid the mesh is measured on

    // Heights are measured finer than the grid: steps and floors are placed to 5 cm or so.
    float cellHeight() const { return cellSize * 0.4f; }
    bool operator==(const NavMeshBuildSettings&) const = default;
};

// The settings with every value that cannot be used replaced by its default; each
// replacement adds a line to `problems`.
NavMeshBuildSettings usable(const NavMeshBuildSettings& s, std::vector<std::string>* problems);

class NavMeshSettings : public Component {
public:
    float agentRadius = NavMeshBuildSettings{}.agentRadius;
    float agentHeight = NavMeshBuildSettings{}.agentHeight;
    float maxClimb = NavMeshBuildSettings{}.maxClimb;
    float maxSlope = NavMeshBuildSettings{}.maxSlope;
    float cellSize = NavMeshBuildSettings{}.cellSize;

    NavMeshBuildSettings settings() const { return {agentRadius, agentHeight, maxClimb, maxSlope, cellSize}; }

    void onEnable() override;

    // Builds the scene's navigation mesh again from its static geometry as it is now: the
    // mesh follows changes of walls and floors only when asked.
    void Rebuild();
};

}  // namespace truant
