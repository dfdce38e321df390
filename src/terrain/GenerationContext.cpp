// The generation context and its reset between attempts.
#include "terrain/GenerationContext.h"

#include "app/MathHelpers.h"

namespace Terrain {

// Holds the working state of one generation and clears it between attempts. The context only
// refers to the map and the parameters, so ResetAttempt reaches into both. Sub-graphs and
// placements are parallel lists matched by index, which is why they are cleared together.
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
    if (tileMap.objectFactory != nullptr) tileMap.objectFactory->ClearObjects();
}

bool GenerationContext::IsOutsideLaterSubGraphs(Utility::Point point, size_t index) const
{
    const auto& placements = parameters.subGraphPlacements;
    // A sub-graph without a placement is left out, and one of width or height 0 contains no point.
    // Right and bottom edges are exclusive, so adjoining sub-graphs share no point.
    for (size_t j = index + 1; j < subGraphs.size() && j < placements.size(); ++j) {
        const int64_t left = int64_t(TileUnits) * placements[j].x;
        const int64_t top = int64_t(TileUnits) * placements[j].y;
        const int64_t right = left + int64_t(TileUnits) * subGraphs[j].width;
        const int64_t bottom = top + int64_t(TileUnits) * subGraphs[j].height;
        if (point.x >= left && point.x < right && point.y >= top && point.y < bottom) return false;
    }
    return true;
}

uint32_t SizePercentForIncrease(uint32_t sizeIncrease)
{
    // Works on the square of the linear percentage: an increase of 21 gives 10000 + 2100 = 12100,
    // whose root is 110.
    const uint64_t area = 10000 + uint64_t(100) * sizeIncrease;
    return Utility::IntegerSquareRoot(area > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(area));
}

void ApplyAreaStats(GenerationContext& context, int32_t sizeIncrease, int32_t labyrinth)
{
    context.sizeIncrease = static_cast<uint32_t>(sizeIncrease);
    context.sizePercent = SizePercentForIncrease(context.sizeIncrease);
    context.isLabyrinth = labyrinth != 0 ? 1 : 0;
}

}  // namespace Terrain
