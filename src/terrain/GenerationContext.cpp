// The generation context and its reset between attempts.
#include "terrain/GenerationContext.h"

#include "app/MathHelpers.h"

namespace Terrain {

GenerationContext::GenerationContext(TileMap& map, GenerationParameters& parameters_)
    : tileMap(map), parameters(parameters_)
{
}

GenerationContext::~GenerationContext()
{
    subGraphs.clear();
}

void GenerationContext::ResetAttempt()
{
    subGraphs.clear();
    parameters.roomLists.clear();
    parameters.outdoorGraphs.clear();
    parameters.subGraphPlacements.clear();
    doodadHash = 0;
    tileMap.ClearPassabilityGrids();
}

uint32_t SizePercentForIncrease(uint32_t sizeIncrease)
{
    const uint64_t area = 10000 + uint64_t(100) * sizeIncrease;
    return Utility::IntegerSquareRoot(area > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(area));
}

}  // namespace Terrain
