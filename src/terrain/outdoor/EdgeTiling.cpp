// The edge tiling context: the grid and the edge ends that chains start from.
#include "terrain/outdoor/EdgeTiling.h"

#include <stdexcept>

namespace Terrain::Generation::Outdoor {

EdgeTilingContext::EdgeTilingContext(OutdoorGenerator& g) : generator(g), grid(*g.view)
{
    throw std::logic_error("not built yet");
}

bool IsAttachedEnd(const OutdoorEdge&, uint32_t) { throw std::logic_error("not built yet"); }
void BlockEdgeEnd(TilePathGrid&, const OutdoorEdge&, uint32_t) { throw std::logic_error("not built yet"); }
int32_t EdgeSizeOf(const GraphEdge&) { throw std::logic_error("not built yet"); }

}  // namespace Terrain::Generation::Outdoor
