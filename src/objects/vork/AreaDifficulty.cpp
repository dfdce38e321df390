// The difficulty of a world's area.
#include "objects/vork/AreaDifficulty.h"

#include "objects/World.h"

namespace Game {

// Reads the difficulty row of a world's area and turns its row index into a number from 1, leaving
// 0 for a missing area or difficulty.
Data::RowRef<Data::Difficulties_Row> GetAreaDifficultyRef(const Data::WorldAreas_Row& area)
{
    return area.Difficulty;
}

int32_t GetAreaDifficultyIndex(const World& world)
{
    const Data::RowRef<Data::WorldAreas_Row> area = world.AreaRow();
    if (!area) return 0;
    const Data::RowRef<Data::Difficulties_Row> difficulty = GetAreaDifficultyRef(*area);
    if (!difficulty) return 0;
    return static_cast<int32_t>(difficulty.Index() + 1);
}

}  // namespace Game
