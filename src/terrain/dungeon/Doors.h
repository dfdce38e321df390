// Doors between two rooms placed side by side: the perimeter slots of each that face
// the other, which of them may hold a door, and the seeded choice of those that open.
#pragma once

#include <cstdint>
#include <vector>

#include "app/MathHelpers.h"
#include "terrain/RoomList.h"

namespace Terrain::Generation::Dungeon {

// The cell just outside a room's border that perimeter slot k stands for.
Utility::Point RoomBorderPosition(uint32_t slot, Utility::Point position, uint32_t width, uint32_t height);
// The slot of b that faces slot k of a, for b directly against a side of a.
uint32_t OppositeBorderSlot(const RoomInstance& a, const RoomInstance& b, uint32_t slot);
// The slots of a where a door to b may go, in order along the shared border. A slot
// qualifies when both facing slots carry the door edge (a room instance without a room
// accepts any slot on its side); for a chiral door edge a's slot must have chirality
// (chirality is 0) and b's chirality `chirality`.
std::vector<uint32_t> FindSharedBorder(const RoomInstance& a, const RoomInstance& b, const EdgeTypeHandle& door,
                                       uint8_t chirality);
// Opens one door between the rooms at a shuffled shared slot, then each further slot
// with the given percent chance. CriticalTerrainGenerationError when no slot qualifies.
void OpenDoors(RoomInstance& b, RoomInstance& a, uint32_t extraDoorPercent, const EdgeTypeHandle& door,
               uint8_t chirality);

}  // namespace Terrain::Generation::Dungeon
