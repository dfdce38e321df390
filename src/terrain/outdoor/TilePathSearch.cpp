// The tile path grid, its stamps and the search over it.
#include "terrain/outdoor/TilePathSearch.h"

#include <stdexcept>

namespace Terrain::Generation::Outdoor {

namespace {
[[noreturn]] void NotBuilt()
{
    throw std::logic_error("not built yet");
}
}  // namespace

int32_t PathInfo::EdgeSize() const { NotBuilt(); }
TilePathGrid::TilePathGrid(TileMapView& v) : view(&v) { NotBuilt(); }
uint32_t TilePathGrid::IndexOf(Utility::Point) const { NotBuilt(); }
Utility::Point TilePathGrid::CellAt(uint32_t) const { NotBuilt(); }
Utility::Point SnapToBlock(Utility::Point, int32_t) { NotBuilt(); }
Utility::Point SnapToTileOrigin(const TilePathGrid&, Utility::Point) { NotBuilt(); }
uint32_t AverageBlockCost(const TilePathGrid&, Utility::Point) { NotBuilt(); }
bool IsBlockBlocked(const TilePathGrid&, Utility::Point) { NotBuilt(); }
void StampEdgeLines(TilePathGrid&, const OutdoorEdge&) { NotBuilt(); }
void EaseEdgeLines(TilePathGrid&, const OutdoorEdge&) { NotBuilt(); }
void EaseSegment(TilePathGrid&, Utility::Point, Utility::Point, int32_t, bool) { NotBuilt(); }
void StampPathInterior(TilePathGrid&, const PathInfo&) { NotBuilt(); }
void UnblockPathInterior(TilePathGrid&, const PathInfo&, int32_t) { NotBuilt(); }
void ClaimBlock(TilePathGrid&, Utility::Point) { NotBuilt(); }
void ReleaseBlock(TilePathGrid&, int32_t, Utility::Point) { NotBuilt(); }
void SetSearchEnds(TilePathGrid&, PathInfo&, Utility::Point) { NotBuilt(); }
std::vector<Utility::Point> TilePathNeighbours(const TilePathGrid&, Utility::Point) { NotBuilt(); }
bool FindTilePath(TilePathGrid&, Utility::Point, const std::vector<Utility::Point>&, size_t, size_t) { NotBuilt(); }
uint32_t NoiseKey(uint32_t) { NotBuilt(); }
uint32_t CellNoise(Utility::Point, uint32_t, uint32_t) { NotBuilt(); }
void TraceStack::PushStart(uint32_t, uint32_t) { NotBuilt(); }
void TraceStack::Push(uint32_t, uint32_t) { NotBuilt(); }
bool BacktrackTrace(TilePathGrid&, TraceStack&, std::vector<Utility::Point>&, int32_t, uint32_t&) { NotBuilt(); }

}  // namespace Terrain::Generation::Outdoor
