// Perimeter numbering, the search for facing slots and the opening of doors.
#include "terrain/dungeon/Doors.h"

#include <algorithm>

#include "terrain/GenerationErrors.h"
#include "terrain/dungeon/PlacementGroups.h"

namespace Terrain::Generation::Dungeon {

namespace {

// The side of the first room that the second one lies against.
enum class Facing { Above, Below, Left, Right };

// Where b lies against a; the four cases are tried in this order.
Facing FacingOf(const RoomInstance& a, const RoomInstance& b)
{
    // The sums are widened so that unsigned coordinates cannot wrap. Right is the answer for
    // whatever the first three tests leave, so b has to lie directly against a.
    if (int64_t(b.y) + b.heightUnits == a.y) return Facing::Above;
    if (int64_t(a.y) + a.heightUnits == b.y) return Facing::Below;
    if (int64_t(b.x) + b.widthUnits == a.x) return Facing::Left;
    return Facing::Right;
}

// A slot accepts a door when its room is unknown, or it carries the door edge with the
// chirality asked for (any chirality for an edge that is not chiral).
bool SlotTakesDoor(const RoomInstance& room, int64_t slot, const EdgeTypeHandle& door, uint8_t chirality)
{
    // Tested first, because an instance without a room may have no slots to look at.
    if (!room.room) return true;
    if (slot < 0 || size_t(slot) >= room.doors.slots.size()) return false;
    const RoomEdgeSlot& edge = room.doors.slots[size_t(slot)];
    if (edge.edgeType != door) return false;
    return !(door && door->data.IsChiral()) || edge.chirality == chirality;
}

// Equates the cell coordinates of the two facing slots and solves for b's slot. Take Above with a
// at x 0 and b at x 1, 3 wide and 2 high: slot 2 of a gives 2 * 3 + 1 + 2 - 0 - 2 - 1 = 6, the
// middle of b's bottom side, which also lies at x 2.
int64_t OppositeSlot(const RoomInstance& a, const RoomInstance& b, int64_t k)
{
    const int64_t ax = a.x, ay = a.y, aw = a.widthUnits, ah = a.heightUnits;
    const int64_t bx = b.x, by = b.y, bw = b.widthUnits, bh = b.heightUnits;
    switch (FacingOf(a, b)) {
    case Facing::Above: return 2 * bw + bx + bh - ax - k - 1;
    case Facing::Below: return 2 * aw + ax + ah - bx - k - 1;
    case Facing::Left: return 2 * (ah + aw) + bw + ay - by - k - 1;
    case Facing::Right: break;
    }
    return aw + 2 * (bh + bw) + by - ay - k - 1;
}

}  // namespace

// Slots run clockwise from the top left corner. For a 3 x 2 room at (0, 0), slots 0 to 2 lie
// above, 3 and 4 on the right, 5 to 7 below from right to left, and 8 and 9 on the left from
// bottom to top; slot 5 gives (2, 2) and slot 8 gives (-1, 1).
Utility::Point RoomBorderPosition(uint32_t slot, Utility::Point position, uint32_t width, uint32_t height)
{
    const int32_t k = static_cast<int32_t>(slot);
    const int32_t w = static_cast<int32_t>(width);
    const int32_t h = static_cast<int32_t>(height);
    const int32_t x = position.x;
    const int32_t y = position.y;
    if (k < w) return {x + k, y - 1};
    if (k < w + h) return {x + w, y + k - w};
    if (k < 2 * w + h) return {x + 2 * w + h - k - 1, y + h};
    return {x - 1, y + 2 * w + 2 * h - k - 1};
}

uint32_t OppositeBorderSlot(const RoomInstance& a, const RoomInstance& b, uint32_t slot)
{
    return static_cast<uint32_t>(OppositeSlot(a, b, slot));
}

std::vector<uint32_t> FindSharedBorder(const RoomInstance& a, const RoomInstance& b, const EdgeTypeHandle& door,
                                       uint8_t chirality)
{
    const int64_t ax = a.x, ay = a.y, aw = a.widthUnits, ah = a.heightUnits;
    const Facing facing = FacingOf(a, b);
    const bool horizontal = facing == Facing::Above || facing == Facing::Below;
    // The shared stretch is half open, so rooms that touch only at a corner give first == end and
    // no slots. With a over x 0 to 3 and b over x 2 to 6 it is 2 to 3.
    const int64_t first = horizontal ? std::max<int64_t>(a.x, b.x) : std::max<int64_t>(a.y, b.y);
    const int64_t end = horizontal ? std::min<int64_t>(ax + aw, int64_t(b.x) + b.widthUnits)
                                   : std::min<int64_t>(ay + ah, int64_t(b.y) + b.heightUnits);
    std::vector<uint32_t> slots;
    for (int64_t i = first; i < end; ++i) {
        int64_t k = 0;
        switch (facing) {
        case Facing::Above: k = i - ax; break;
        // The bottom side is numbered from right to left, so slot numbers fall as i rises: for a 4
        // x 2 room at x 0, i = 2 gives slot 7 and i = 3 gives slot 6.
        case Facing::Below: k = ah + 2 * aw + ax - 1 - i; break;
        case Facing::Left: k = ay + 2 * (aw + ah) - 1 - i; break;
        case Facing::Right: k = i + aw - ay; break;
        }
        if (SlotTakesDoor(a, k, door, chirality == 0 ? 1 : 0) &&
            SlotTakesDoor(b, OppositeSlot(a, b, k), door, chirality))
            slots.push_back(static_cast<uint32_t>(k));
    }
    return slots;
}

// The chirality given is the one b's slots receive; a's slots receive the opposite one, as
// FindSharedBorder demanded of them.
void OpenDoors(RoomInstance& b, RoomInstance& a, uint32_t extraDoorPercent, const EdgeTypeHandle& door,
               uint8_t chirality)
{
    std::vector<uint32_t> slots = FindSharedBorder(a, b, door, chirality);
    if (slots.empty()) throw CriticalTerrainGenerationError() << L"Could not open doors!?";
    ShuffleEntries(slots);
    auto open = [&](uint32_t k) {
        // Rooms without a room may have no slots to mark.
        if (k < a.doors.slots.size()) a.doors.slots[k].SetEdgeType(door, chirality == 0 ? 1 : 0);
        const int64_t facing = OppositeSlot(a, b, k);
        if (facing >= 0 && size_t(facing) < b.doors.slots.size())
            b.doors.slots[size_t(facing)].SetEdgeType(door, chirality);
    };
    // After the shuffle the first entry is a random shared slot. It opens without a roll, so the
    // rooms are connected even at 0 percent.
    open(slots[0]);
    for (size_t i = 1; i < slots.size(); ++i)
        if (Utility::RandomBelow(100) < extraDoorPercent) open(slots[i]);
}

}  // namespace Terrain::Generation::Dungeon
