/*
 * Turns a scene's triangles into a Detour mesh by cutting the ground into square tiles, running
 * them through Recast and joining the results. buildNavMesh lays out the grid first; the workers
 * then share it read-only and write each tile to a result slot of its own, so only the tile
 * counter and the cache need synchronising. A tile comes from the cache if the bytes of its key
 * match, else from buildTile. Once the workers are joined, a single thread adds the tiles in index
 * order, and the memory of each passes from its result to the mesh.
 */
#include "platform/navigation/nav_mesh_builder.h"

#include <recastnavigation/DetourAlloc.h>
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/Recast.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "platform/core/registry.h"

namespace truant {

void NavMeshDeleter::operator()(dtNavMesh* mesh) const { dtFreeNavMesh(mesh); }

namespace {

// Cells along one side of a tile. Tiles are built on separate threads.
constexpr int kTileCells = 128;
// A grid larger than this many tiles is measured in coarser cells.
constexpr int kMaxTiles = 1 << 14;
// Polygon references have 22 bits for the tile and the polygon within it.
constexpr int kRefBits = 22;
constexpr unsigned short kWalkFlag = 1;

// The fewest bits that can number `count` things from 0: 1 gives 0, while 100 and 128 both give 7.
int bitsFor(int count) {
    int bits = 0;
    while ((1 << bits) < count) ++bits;
    return bits;
}

// Holds a Recast object and frees it on whichever return buildTile takes. It may hold null, which
// is how a failed allocation is seen; copying is barred because two holders would free the object
// twice.
template <class T, void (*Free)(T*)>
struct Owned {
    T* p;
    explicit Owned(T* x) : p(x) {}
    ~Owned() {
        if (p) Free(p);
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    T* operator->() const { return p; }
    T& operator*() const { return *p; }
    explicit operator bool() const { return p != nullptr; }
};

// Has three outcomes: data with polygons, neither data nor problem for a tile with nothing to walk
// on, or a problem and no data. Until the mesh takes `data`, the holder has to free it.
struct TileResult {
    unsigned char* data = nullptr;  // Detour's tile, freed by the mesh once added
    int size = 0;
    int polygons = 0;
    std::string problem;
};

// Filled by buildNavMesh before the first worker starts and only read after that, which lets the
// workers share it without a lock.
struct Grid {
    rcConfig config{};  // for one tile, its bounds left to fill
    float bmin[3], bmax[3];
    int tilesX = 0, tilesZ = 0;
    float tileWorld = 0.0f;
    int polyBits = 0;
    std::vector<std::vector<int>> trianglesOfTile;  // by tile (z * tilesX + x)
};

// Turns metres into cells, rounding against the agent: height and radius up, climb down. With the
// defaults, cells are 0.25 m across and 0.1 m high, so 2 m of headroom is 20 cells, a 0.4 m step
// is 4 and the 0.5 m radius is 2.
rcConfig tileConfig(const NavMeshBuildSettings& s) {
    rcConfig c{};
    c.cs = s.cellSize;
    c.ch = s.cellHeight();
    c.walkableSlopeAngle = s.maxSlope;
    c.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / c.ch));
    c.walkableClimb = static_cast<int>(std::floor(s.maxClimb / c.ch));
    c.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / c.cs));
    c.maxEdgeLen = static_cast<int>(12.0f / c.cs);
    c.maxSimplificationError = 1.3f;
    c.minRegionArea = 8 * 8;
    c.mergeRegionArea = 20 * 20;
    c.maxVertsPerPoly = 6;
    c.tileSize = kTileCells;
    // The border lets a tile see walls just outside it, which erosion by the agent's radius has to
    // know about. A radius of 2 cells makes a border of 5 and a field of 128 + 2 * 5 = 138 cells a
    // side.
    c.borderSize = c.walkableRadius + 3;
    c.width = c.tileSize + 2 * c.borderSize;
    c.height = c.tileSize + 2 * c.borderSize;
    c.detailSampleDist = 6.0f * c.cs;
    c.detailSampleMaxError = c.ch;
    return c;
}

// The tiles each triangle reaches, its tile's border included.
void binTriangles(const NavGeometry& g, Grid& grid) {
    grid.trianglesOfTile.assign(static_cast<size_t>(grid.tilesX) * grid.tilesZ, {});
    const float border = static_cast<float>(grid.config.borderSize) * grid.config.cs;
    for (size_t t = 0; t < g.triangleCount(); ++t) {
        float lo[2] = {INFINITY, INFINITY}, hi[2] = {-INFINITY, -INFINITY};
        for (int k = 0; k < 3; ++k) {
            const float* v = &g.vertices[3 * static_cast<size_t>(g.triangles[3 * t + k])];
            lo[0] = std::min(lo[0], v[0]);
            hi[0] = std::max(hi[0], v[0]);
            lo[1] = std::min(lo[1], v[2]);
            hi[1] = std::max(hi[1], v[2]);
        }
        auto tileOf = [&](float w, float origin, int count) {
            return std::clamp(static_cast<int>(std::floor((w - origin) / grid.tileWorld)), 0, count - 1);
        };
        // Widening by the border also puts a triangle into neighbours whose border it touches.
        // With tiles of 32 m from 0 and a border of 1.25 m, a triangle from x 31 to 31.5 covers
        // 29.75 to 32.75 and goes into tiles 0 and 1. Anything beyond the grid is clamped to its
        // edge tiles.
        int x0 = tileOf(lo[0] - border, grid.bmin[0], grid.tilesX),
            x1 = tileOf(hi[0] + border, grid.bmin[0], grid.tilesX);
        int z0 = tileOf(lo[1] - border, grid.bmin[2], grid.tilesZ),
            z1 = tileOf(hi[1] + border, grid.bmin[2], grid.tilesZ);
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x)
                grid.trianglesOfTile[static_cast<size_t>(z) * grid.tilesX + x].push_back(static_cast<int>(t));
    }
}

TileResult buildTile(const NavGeometry& g, const Grid& grid, const NavMeshBuildSettings& s, int tx, int tz) {
    TileResult result;
    const std::vector<int>& ids = grid.trianglesOfTile[static_cast<size_t>(tz) * grid.tilesX + tx];
    if (ids.empty()) return result;
    rcConfig c = grid.config;
    const float border = static_cast<float>(c.borderSize) * c.cs;
    // The sides are padded by the border, but the vertical range is the whole grid's, so that
    // neighbouring tiles count heights from the same zero. Tile 1 of 32 m with a 1.25 m border
    // runs from 30.75 to 65.25 m, the 138 cells of c.width.
    c.bmin[0] = grid.bmin[0] + static_cast<float>(tx) * grid.tileWorld - border;
    c.bmin[1] = grid.bmin[1];
    c.bmin[2] = grid.bmin[2] + static_cast<float>(tz) * grid.tileWorld - border;
    c.bmax[0] = grid.bmin[0] + static_cast<float>(tx + 1) * grid.tileWorld + border;
    c.bmax[1] = grid.bmax[1];
    c.bmax[2] = grid.bmin[2] + static_cast<float>(tz + 1) * grid.tileWorld + border;

    rcContext ctx(false);
    std::vector<int> tris;
    tris.reserve(ids.size() * 3);
    for (int t : ids)
        tris.insert(tris.end(), &g.triangles[3 * static_cast<size_t>(t)], &g.triangles[3 * static_cast<size_t>(t)] + 3);
    const int nt = static_cast<int>(ids.size());
    const int nv = static_cast<int>(g.vertices.size() / 3);
    std::vector<unsigned char> areas(static_cast<size_t>(nt), RC_NULL_AREA);

    Owned<rcHeightfield, rcFreeHeightField> solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&ctx, *solid, c.width, c.height, c.bmin, c.bmax, c.cs, c.ch)) {
        result.problem = "out of memory for a tile's height field";
        return result;
    }
    // Marks only triangles flatter than the slope limit. The others keep RC_NULL_AREA and are
    // rasterised all the same, as obstacles.
    rcMarkWalkableTriangles(&ctx, c.walkableSlopeAngle, g.vertices.data(), nv, tris.data(), nt, areas.data());
    if (!rcRasterizeTriangles(&ctx, g.vertices.data(), nv, tris.data(), areas.data(), nt, *solid, c.walkableClimb)) {
        result.problem = "a tile's triangles could not be rasterised";
        return result;
    }
    // The order matters: this filter can make a span walkable that lies a small step above a
    // walkable one, so it comes before the two that take walkable spans away, or it could undo
    // their work.
    rcFilterLowHangingWalkableObstacles(&ctx, c.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, c.walkableHeight, c.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, c.walkableHeight, *solid);

    Owned<rcCompactHeightfield, rcFreeCompactHeightfield> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, c.walkableHeight, c.walkableClimb, *solid, *chf)) {
        result.problem = "out of memory for a tile's compact height field";
        return result;
    }
    if (!rcErodeWalkableArea(&ctx, c.walkableRadius, *chf) ||
        !rcBuildLayerRegions(&ctx, *chf, c.borderSize, c.minRegionArea)) {
        result.problem = "a tile's regions could not be built";
        return result;
    }
    Owned<rcContourSet, rcFreeContourSet> contours(rcAllocContourSet());
    if (!contours || !rcBuildContours(&ctx, *chf, c.maxSimplificationError, c.maxEdgeLen, *contours)) {
        result.problem = "a tile's contours could not be built";
        return result;
    }
    if (contours->nconts == 0) return result;
    Owned<rcPolyMesh, rcFreePolyMesh> poly(rcAllocPolyMesh());
    if (!poly || !rcBuildPolyMesh(&ctx, *contours, c.maxVertsPerPoly, *poly)) {
        result.problem = "a tile's polygons could not be built";
        return result;
    }
    Owned<rcPolyMeshDetail, rcFreePolyMeshDetail> detail(rcAllocPolyMeshDetail());
    if (!detail || !rcBuildPolyMeshDetail(&ctx, *poly, *chf, c.detailSampleDist, c.detailSampleMaxError, *detail)) {
        result.problem = "a tile's detail mesh could not be built";
        return result;
    }
    if (poly->npolys == 0) return result;
    // A reference has only polyBits for the polygon: a grid of 16384 tiles takes 14 of the 22 bits
    // and leaves 8, so a tile there holds at most 256 polygons.
    if (poly->nverts >= 0xffff || poly->npolys > (1 << grid.polyBits)) {
        result.problem = "a tile has more polygons than a tile can hold; it is left out";
        return result;
    }
    for (int i = 0; i < poly->npolys; ++i) {
        if (poly->areas[i] == RC_WALKABLE_AREA) poly->areas[i] = 0;
        poly->flags[i] = kWalkFlag;
    }
    dtNavMeshCreateParams p{};
    p.verts = poly->verts;
    p.vertCount = poly->nverts;
    p.polys = poly->polys;
    p.polyAreas = poly->areas;
    p.polyFlags = poly->flags;
    p.polyCount = poly->npolys;
    p.nvp = poly->nvp;
    p.detailMeshes = detail->meshes;
    p.detailVerts = detail->verts;
    p.detailVertsCount = detail->nverts;
    p.detailTris = detail->tris;
    p.detailTriCount = detail->ntris;
    p.walkableHeight = s.agentHeight;
    p.walkableRadius = s.agentRadius;
    p.walkableClimb = s.maxClimb;
    p.tileX = tx;
    p.tileY = tz;
    p.tileLayer = 0;
    // The polygon mesh's bounds no longer include the border, unlike those in `c`. Detour needs
    // the tile's own edges here to link it with its neighbours.
    rcVcopy(p.bmin, poly->bmin);
    rcVcopy(p.bmax, poly->bmax);
    p.cs = c.cs;
    p.ch = c.ch;
    p.buildBvTree = true;
    if (!dtCreateNavMeshData(&p, &result.data, &result.size)) {
        result.problem = "a tile's navigation data could not be made";
        result.data = nullptr;
        return result;
    }
    result.polygons = poly->npolys;
    return result;
}

// What decides a tile: the settings, the grid and its triangles, as bytes.
std::string tileKey(const NavGeometry& g, const Grid& grid, const NavMeshBuildSettings& s, int tx, int tz) {
    const std::vector<int>& ids = grid.trianglesOfTile[static_cast<size_t>(tz) * grid.tilesX + tx];
    std::string key;
    auto put = [&](const void* p, size_t n) { key.append(static_cast<const char*>(p), n); };
    put(&s, sizeof s);
    // Bounds and position belong to the key because the tile's data holds its coordinates and
    // world position, and the polygon limit follows from the grid. The same triangles in a level
    // with other bounds get another key.
    put(grid.bmin, sizeof grid.bmin);
    put(grid.bmax, sizeof grid.bmax);
    put(&tx, sizeof tx);
    put(&tz, sizeof tz);
    // Positions go in, not indices, so how the vertices are numbered makes no difference to the
    // key.
    for (int t : ids)
        for (int k = 0; k < 3; ++k)
            put(&g.vertices[3 * static_cast<size_t>(g.triangles[3 * static_cast<size_t>(t) + k])], 3 * sizeof(float));
    return key;
}

}  // namespace

struct NavTileCache::Impl {
    std::mutex lock;
    struct Tile {
        std::vector<unsigned char> data;
        int polygons = 0;
    };
    std::unordered_map<std::string, Tile> tiles;
    size_t byteBudget = SIZE_MAX;
    size_t bytes = 0;

    // Fills `r` with a copy of the kept tile (the mesh frees its tiles' data), if there is one.
    bool take(const std::string& key, TileResult& r) {
        std::lock_guard<std::mutex> held(lock);
        auto it = tiles.find(key);
        if (it == tiles.end()) return false;
        if (!it->second.data.empty()) {
            r.size = static_cast<int>(it->second.data.size());
            // Must come from dtAlloc, since the mesh later releases it with Detour's own free.
            r.data = static_cast<unsigned char*>(dtAlloc(it->second.data.size(), DT_ALLOC_PERM));
            std::memcpy(r.data, it->second.data.data(), it->second.data.size());
        }
        r.polygons = it->second.polygons;
        return true;
    }

    void keep(std::string key, const TileResult& r) {
        Tile tile;
        if (r.data) tile.data.assign(r.data, r.data + r.size);
        tile.polygons = r.polygons;
        size_t size = key.size() + tile.data.size();
        std::lock_guard<std::mutex> held(lock);
        // Subtracting first avoids a sum that could wrap round when the budget is SIZE_MAX. With a
        // budget of 100 and 90 in use, 20 more bytes exceed the 10 left: the cache is emptied and
        // then holds 20. An entry larger than the whole budget is not kept.
        if (size > byteBudget - std::min(bytes, byteBudget)) {
            tiles.clear();
            bytes = 0;
            if (size > byteBudget) return;
        }
        // Two overlapping builds may both have missed this tile; the second emplace changes
        // nothing, so its bytes are not counted.
        if (tiles.emplace(std::move(key), std::move(tile)).second) bytes += size;
    }
};

NavTileCache::NavTileCache(size_t byteBudget) : impl(std::make_unique<Impl>()) { impl->byteBudget = byteBudget; }
NavTileCache::~NavTileCache() = default;

size_t NavTileCache::tileCount() const {
    std::lock_guard<std::mutex> held(impl->lock);
    return impl->tiles.size();
}

NavTileCache& sharedNavTileCache() {
    // Every playtest's tiles together take about a megabyte; a program that wanders further forgets.
    static NavTileCache cache(256u << 20);
    return cache;
}

BuiltNavMesh buildNavMesh(const NavBuildInput& input, int threads, NavTileCache* cache) {
    BuiltNavMesh out;
    out.settings = usable(input.settings, &out.problems);
    const NavGeometry& g = input.geometry;
    if (g.empty()) return out;

    Grid grid;
    rcCalcBounds(g.vertices.data(), static_cast<int>(g.vertices.size() / 3), grid.bmin, grid.bmax);
    if (!std::isfinite(grid.bmin[0] + grid.bmin[1] + grid.bmin[2] + grid.bmax[0] + grid.bmax[1] + grid.bmax[2])) {
        out.problems.push_back("navigation: the static geometry is not finite; no mesh is built");
        return out;
    }
    // Headroom above the highest surface, so that its top is walkable.
    grid.bmax[1] += out.settings.agentHeight;
    // Surfaces are measured in whole cells, rounded up: half a cell lower, a surface at a
    // whole number of cells above the lowest point comes out half a cell high, and the
    // world takes that half back (kSurfaceLift).
    grid.bmin[1] -= out.settings.cellHeight() * 0.5f;
    auto tilesAlong = [&](float extent, float cell) {
        return std::max(1, static_cast<int>(std::ceil(extent / (cell * kTileCells))));
    };
    float cell = out.settings.cellSize;
    // Cells grow by half until the grid fits. A level 10 km square needs 313 * 313 tiles at 0.25
    // m, 209 * 209 at 0.375 m, 139 * 139 at 0.5625 m and 93 * 93 = 8649 at 0.84375 m, which is
    // within 16384.
    for (;;) {
        int tx = tilesAlong(grid.bmax[0] - grid.bmin[0], cell), tz = tilesAlong(grid.bmax[2] - grid.bmin[2], cell);
        if (static_cast<long long>(tx) * tz <= kMaxTiles) break;
        cell *= 1.5f;
    }
    if (cell != out.settings.cellSize) {
        out.problems.push_back("navigation: the level is too large for cells of " +
                               formatNumber(out.settings.cellSize) + " m; cells of " + formatNumber(cell) +
                               " m are used");
        out.settings.cellSize = cell;
    }
    grid.config = tileConfig(out.settings);
    grid.tileWorld = static_cast<float>(kTileCells) * grid.config.cs;
    grid.tilesX = tilesAlong(grid.bmax[0] - grid.bmin[0], grid.config.cs);
    grid.tilesZ = tilesAlong(grid.bmax[2] - grid.bmin[2], grid.config.cs);
    const int tileCount = grid.tilesX * grid.tilesZ;
    const int tileBits = bitsFor(tileCount);
    grid.polyBits = kRefBits - tileBits;
    binTriangles(g, grid);

    std::vector<TileResult> results(static_cast<size_t>(tileCount));
    std::atomic<int> next{0};
    auto work = [&] {
        // Each index is claimed once and has its own slot, so `results` needs no lock, and the
        // order in which threads claim tiles does not change the outcome.
        for (int i = next++; i < tileCount; i = next++) {
            int tx = i % grid.tilesX, tz = i / grid.tilesX;
            TileResult& r = results[static_cast<size_t>(i)];
            if (!cache) {
                r = buildTile(g, grid, out.settings, tx, tz);
                continue;
            }
            std::string key = tileKey(g, grid, out.settings, tx, tz);
            if (cache->impl->take(key, r)) continue;
            r = buildTile(g, grid, out.settings, tx, tz);
            // A tile with a problem is not kept, so the next build tries it again.
            if (r.problem.empty()) cache->impl->keep(std::move(key), r);
        }
    };
    // hardware_concurrency may answer 0 when it does not know, which the clamp turns into 1.
    if (threads <= 0) threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 16u));
    threads = std::min(threads, tileCount);
    std::vector<std::thread> pool;
    for (int i = 1; i < threads; ++i) pool.emplace_back(work);
    work();
    for (auto& t : pool) t.join();

    dtNavMeshParams params{};
    rcVcopy(params.orig, grid.bmin);
    params.tileWidth = grid.tileWorld;
    params.tileHeight = grid.tileWorld;
    // Both are powers of two whose bits add up to 22. Detour keeps the other 10 of its 32-bit
    // reference for a salt and refuses to work with fewer.
    params.maxTiles = 1 << tileBits;
    params.maxPolys = 1 << grid.polyBits;
    NavMeshPtr mesh(dtAllocNavMesh());
    if (!mesh || dtStatusFailed(mesh->init(&params))) {
        for (auto& r : results) dtFree(r.data);
        out.problems.push_back("navigation: the mesh could not be made");
        return out;
    }
    // Joined in tile order: the references of polygons come out the same every time.
    for (auto& r : results) {
        if (!r.problem.empty() &&
            std::find(out.problems.begin(), out.problems.end(), "navigation: " + r.problem) == out.problems.end())
            out.problems.push_back("navigation: " + r.problem);
        if (!r.data) continue;
        // On success the mesh owns the data and will free it; on failure it is still ours to free.
        if (dtStatusFailed(mesh->addTile(r.data, r.size, DT_TILE_FREE_DATA, 0, nullptr))) {
            dtFree(r.data);
            continue;
        }
        out.tiles += 1;
        out.polygons += r.polygons;
    }
    if (out.tiles > 0) out.mesh = std::move(mesh);
    return out;
}

}  // namespace truant
