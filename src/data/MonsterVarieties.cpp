// What a monster's object type and stats take from its variety row.
#include "data/MonsterVarieties.h"

#include <algorithm>
#include <limits>

namespace Data {

namespace {

int32_t LessOne(int32_t value)
{
    return value == std::numeric_limits<int32_t>::min() ? value : value - 1;
}

}  // namespace

MonsterTypeSetup MonsterTypeSetupOf(const MonsterVarieties_Row& row)
{
    MonsterTypeSetup setup;
    setup.scale = static_cast<float>(row.Scale) * 0.01f;
    setup.objectSize = LessOne(row.ObjectSize);
    setup.baseSpeed = row.BaseSpeed;
    setup.actorFile = row.ActorFile;
    setup.actorSize = LessOne(row.ActorSize);
    setup.bloodType = row.BloodType;
    setup.actorTypeValue = row.ActorTypeValue;
    setup.armourSurfaceType = row.ArmourSurfaceType;
    setup.animatedObjectFile = row.AnimatedObjectFile;
    return setup;
}

float PermilleFraction(int32_t permille)
{
    return static_cast<float>(std::min(permille, 1000)) * 0.001f;
}

int32_t MonsterStat124(int32_t levelDefault, int32_t stat124Percent)
{
    const int64_t product = int64_t{levelDefault} * int64_t{stat124Percent};
    // Rounded down, also for negative products.
    int64_t value = product / 100;
    if (product % 100 != 0 && product < 0) --value;
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// The loaders of the tables declared in MonsterVarieties.h.
DKR_INSTANTIATE_TABLE(MonsterVarieties)

}  // namespace Data
