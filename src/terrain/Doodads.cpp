// Placing one doodad.
#include "terrain/Doodads.h"

#include "app/Random.h"

namespace Terrain {

namespace {

void Place(const std::wstring& filename, float rotation, uint8_t randomRotation, DoodadPoint point, bool placeExactly,
           bool mirrorAllowed, const std::wstring& objectTypePath, const DoodadSpawner& spawn, uint32_t& doodadHash)
{
    if (filename.empty()) return;
    const float fraction = randomRotation ? static_cast<float>(Utility::RandomBelow(512)) / 512.0f : rotation;
    const float angle = fraction * 2.0f * 3.1415927f;
    uint8_t mirror = 0;
    if (randomRotation && mirrorAllowed) mirror = Utility::RandomBelow(2) != 0 ? 1 : 0;
    const DoodadPlacement placement =
        MakeDoodadPlacement(filename, objectTypePath, point.x, point.y, mirror, angle, 1.0f);
    if (spawn) spawn(placement, placeExactly);
    doodadHash = AddToDoodadHash(doodadHash, placement.filename, point.x, point.y);
}

}  // namespace

void PlaceDoodad(const DoodadChoice& choice, DoodadPoint point, bool placeExactly, bool mirrorAllowed,
                 const std::wstring& objectTypePath, const DoodadSpawner& spawn, uint32_t& doodadHash)
{
    Place(choice.filename, choice.rotation, choice.randomRotation, point, placeExactly, mirrorAllowed, objectTypePath,
          spawn, doodadHash);
}

void PlaceDoodad(const DoodadAllEntry& entry, DoodadPoint point, bool placeExactly, bool mirrorAllowed,
                 const std::wstring& objectTypePath, const DoodadSpawner& spawn, uint32_t& doodadHash)
{
    Place(entry.filename, entry.rotation, entry.randomRotation, point, placeExactly, mirrorAllowed, objectTypePath,
          spawn, doodadHash);
}

}  // namespace Terrain
