#pragma once
// Builds a Detour navigation mesh from static geometry with Recast, tile by tile on worker
// threads. The result depends on the input alone: tiles are built apart and joined in a
// fixed order, so every build of the same scene gives the same mesh.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/navigation/nav_geometry.h"

class dtNavMesh;

namespace truant {

struct NavMeshDeleter {
    void operator()(dtNavMesh* mesh) const;
};
using NavMeshPtr = std::unique_ptr<dtNavMesh, NavMeshDeleter>;

struct BuiltNavMesh {
    NavMeshPtr mesh;                    // null when there was nothing walkable to build from
    NavMeshBuildSettings settings;      // the ones used
    std::vector<std::string> problems;  // for the log: settings replaced, tiles too large
    int tiles = 0;                      // tiles with polygons
    int polygons = 0;
};

// The mesh lies this many cells (of cellHeight) above the surfaces it was built from.
inline constexpr float kSurfaceLift = 0.5f;

// The tiles of earlier builds, to be taken again by a build whose tile has the same
// triangles and settings: checking many levels on one shared town builds each tile of the
// town once.
class NavTileCache {
public:
    // Keeps at most about `byteBudget` bytes of keys and tiles; past that it starts afresh.
    explicit NavTileCache(size_t byteBudget = SIZE_MAX);
    ~NavTileCache();
    size_t tileCount() const;
    struct Impl;
    std::unique_ptr<Impl> impl;
};

// The tiles the game's own builds share for as long as the program runs: a level loaded
// again (a retry, the next playtest) finds its unchanged tiles built already.
NavTileCache& sharedNavTileCache();

// `threads` 0 picks a number for this machine.
BuiltNavMesh buildNavMesh(const NavBuildInput& input, int threads = 0, NavTileCache* cache = nullptr);

}  // namespace truant
