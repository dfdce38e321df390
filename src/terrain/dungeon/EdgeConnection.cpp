// The edge connector: corridor rooms in the free cells, the chain search over
// neighbouring rooms, the doors along each chain and the heights a chain asks of the
// rooms beside it.
#include "terrain/dungeon/EdgeConnection.h"

#include <set>
#include <utility>

#include "app/Random.h"
#include "app/Strings.h"
#include "app/Wrap32.h"
#include "terrain/GenerationErrors.h"
#include "terrain/RoomSet.h"
#include "terrain/dungeon/ConnectionSteps.h"
#include "terrain/dungeon/Doors.h"
#include "terrain/dungeon/NodeAreas.h"
#include "terrain/dungeon/RoomGrid.h"
#include "terrain/dungeon/RoomPlacer.h"

namespace Terrain::Generation::Dungeon {

namespace {

// Predecessors are kept as cell values (index + 2) so that 0 can mean none.
uint32_t CellValue(uint32_t index)
{
    return index + FirstInstanceCell;
}

// The weighted room sizes the set holds for an edge type.
const WeightedRoomSizes& RoomSizesForEdge(const RoomSet& set, const EdgeTypeHandle& edge)
{
    // Static, so that the reference returned for an unknown edge type stays valid after the call.
    static const WeightedRoomSizes empty;
    const auto found = set.sizesByEdge.find(ResourcePath(edge));
    return found == set.sizesByEdge.end() ? empty : found->second;
}

bool SizeFitsAt(const RoomList& grid, const WeightedRoomSize& size, uint32_t x, uint32_t y)
{
    // Widened so that a large size cannot wrap past the grid's edge; the bounds are tested before
    // any cell is read.
    return uint64_t(x) + size.width <= grid.gridWidth && uint64_t(y) + size.height <= grid.gridHeight &&
           IsAreaFree(grid, x, y, size.width, size.height);
}

// Twice an instance's centre along each axis.
Utility::Point DoubledCentre(const RoomInstance& r)
{
    // Doubling keeps half cells whole: a room at x 1 with width 3 has its centre at 2.5, kept here
    // as 5.
    return {int32_t(2 * r.x + r.widthUnits), int32_t(2 * r.y + r.heightUnits)};
}

// The distance between centres in cells: doubled centres 6 and 8 apart give a root of 10 and a
// distance of 5. The differences may wrap below zero, but their squares come out right in unsigned
// arithmetic.
uint32_t HalfDistance(const RoomInstance& a, const RoomInstance& b)
{
    const Utility::Point p = DoubledCentre(a), q = DoubledCentre(b);
    const uint32_t dx = uint32_t(p.x - q.x), dy = uint32_t(p.y - q.y);
    return Utility::IntegerSquareRoot(dx * dx + dy * dy) / 2;
}

enum class Side { Top, Bottom, Left, Right };

// The heights a chain asks of the unclaimed rooms beside its middle room p, so that
// the corners p shares with them can be tiled.
class CornerHeights {
public:
    CornerHeights(EdgeConnector& connector, uint32_t p) : connector_(connector), grid_(connector.grid), p_(p) {}

    // Expects p's doors to both neighbours to be open already, since it tells open sides by their
    // slots. A chiral edge asks heights only around the sides with doors; any other edge asks on
    // all four sides, and only when rooms overlap and so share corners.
    void Demand(uint32_t u, uint32_t q, const EdgeTypeHandle& edgeType, uint8_t chirality)
    {
        if (edgeType && edgeType->data.IsChiral()) {
            const int32_t k = chirality ? 0 : 1;
            // The two chiralities mirror how ConnectDungeonEdge opened the doors: p has the edge's
            // own chirality towards u and the opposite one towards q.
            const int32_t su = FacingSide(u, chirality ? 0 : 1, edgeType);
            const int32_t sq = FacingSide(q, chirality, edgeType);
            // The turns are 1 and 3, so the two grounds look at opposite sides of the door. With
            // chirality 1, k is 0 and a door on side 0 makes groundTypeA test side 1 and
            // groundTypeB side 3.
            if (IsUnsetOrFirstFlag(edgeType->data.groundTypeA)) {
                DemandSideIfOpen(su, 2 * k + 1);
                DemandSideIfOpen(sq, 2 * k + 1);
            }
            if (IsUnsetOrFirstFlag(edgeType->data.groundTypeB)) {
                DemandSideIfOpen(su, 3 - 2 * k);
                DemandSideIfOpen(sq, 3 - 2 * k);
            }
        } else if (grid_.roomOverlap != 0) {
            for (const Side side : {Side::Top, Side::Bottom, Side::Left, Side::Right}) DemandBeyond(side);
        }
    }

private:
    const RoomInstance& P() const { return grid_.rooms[p_]; }

    // The side of p (0 top, 1 right, 2 bottom, 3 left) that its first shared slot with
    // the neighbour lies on; -1 when they share none.
    int32_t FacingSide(uint32_t neighbour, uint8_t chirality, const EdgeTypeHandle& edgeType) const
    {
        const std::vector<uint32_t> slots = FindSharedBorder(P(), grid_.rooms[neighbour], edgeType, chirality);
        if (slots.empty()) return -1;
        const uint32_t i = slots[0], w = P().widthUnits, h = P().heightUnits;
        // Reads the side off the clockwise slot ranges: in a 3 x 2 room slot 6 is past 3 and 5 but
        // below 8, so it lies on the bottom.
        return i < w ? 0 : i < w + h ? 1 : i < 2 * w + h ? 2 : 3;
    }

    // Side t = (side + turn) & 3: when none of its slots has an edge type, the side that
    // t stands for asks the heights (0 the top, 1 the bottom, 2 the left, 3 the right).
    void DemandSideIfOpen(int32_t side, int32_t turn)
    {
        if (side < 0) return;
        const uint32_t t = uint32_t(side + turn) & 3;
        const uint32_t w = P().widthUnits, h = P().heightUnits;
        const uint32_t first[4] = {0, w, w + h, 2 * w + h};
        const uint32_t count[4] = {w, h, w, h};
        const auto& slots = P().doors.slots;
        for (uint32_t i = first[t]; i < first[t] + count[t] && i < slots.size(); ++i)
            if (slots[i].edgeType) return;
        static constexpr Side acts[4] = {Side::Top, Side::Bottom, Side::Left, Side::Right};
        DemandBeyond(acts[t]);
    }

    // Pairs the cells just outside one side of p with the slots that face them. A side on the
    // border of the grid has nothing beyond it and returns before a cell outside the grid is
    // formed.
    void DemandBeyond(Side side)
    {
        const RoomInstance& p = P();
        const int32_t x = int32_t(p.x), y = int32_t(p.y), w = int32_t(p.widthUnits), h = int32_t(p.heightUnits);
        const size_t count = p.doors.slots.size();
        switch (side) {
        case Side::Top:
            if (y == 0) return;
            for (int32_t j = 0; j < w; ++j) DemandCell(size_t(j), {x + j, y - 1});
            return;
        case Side::Bottom:
            if (uint32_t(y + h) >= grid_.gridHeight) return;
            // Bottom slots run from right to left, so the leftmost cell of a 3 x 2 room belongs to
            // slot 7.
            for (int32_t j = 0; j < w; ++j) DemandCell(size_t(2 * w + h - j - 1), {x + j, y + h});
            return;
        case Side::Left:
            if (x == 0) return;
            // Left slots run upwards and end with the last slot, which faces the top cell. Without
            // any slots the subtraction wraps to a huge number, which DemandCell rejects.
            for (int32_t j = 0; j < h; ++j) DemandCell(count - size_t(j) - 1, {x - 1, y + j});
            return;
        case Side::Right:
            if (uint32_t(x + w) >= grid_.gridWidth) return;
            for (int32_t j = 0; j < h; ++j) DemandCell(size_t(w + j), {x + w, y + j});
            return;
        }
    }

    // A slot without an edge type hands its height to an unclaimed room beyond it.
    void DemandCell(size_t slot, Utility::Point cell)
    {
        const RoomInstance& p = P();
        if (slot >= p.doors.slots.size() || p.doors.slots[slot].edgeType) return;
        const uint32_t value = GridCell(grid_, cell.x, cell.y);
        if (value < FirstInstanceCell) return;
        const uint32_t m = value - FirstInstanceCell;
        ConnectorRecord& record = connector_.records.at(m);
        // Linked rooms and rooms from the set have settled heights and take no further demands.
        if (record.linked || grid_.rooms[m].room) return;
        // Slot heights are relative to their room, so the room's own offset is added. Differing
        // demands pile up in the set, and FindRoomChain and Brancher then judge whether the room
        // can still be used.
        record.heights.insert(Utility::Wrap32(int64_t(p.doors.slots[slot].height) + p.heightOffset));
    }

    EdgeConnector& connector_;
    RoomList& grid_;
    uint32_t p_;
};

}  // namespace

// Rooms present at this moment count as linked and so survive DiscardUnlinkedRooms. Those without
// a room get a description, by which PrepareConnector later recognises them and blocks them as a
// way through.
EdgeConnector::EdgeConnector(const DungeonGraph& graph, RoomList& grid) : graph(graph), grid(grid)
{
    SizeConnectorRecords(*this);
    for (size_t n = 0; n < grid.rooms.size(); ++n) {
        records[n].linked = 1;
        if (!grid.rooms[n].room) grid.rooms[n].names.push_back(L"delayed");
    }
}

// Brings the records up to the number of rooms, one for each index, and has to run after rooms
// were added and before records are indexed by room. Existing records keep their noise, so a
// room's noise is drawn only once.
void SizeConnectorRecords(EdgeConnector& connector)
{
    while (connector.records.size() < connector.grid.rooms.size()) {
        ConnectorRecord record;
        record.noise = int32_t(Utility::RandomBelow(128));
        connector.records.push_back(std::move(record));
    }
    for (ConnectorRecord& record : connector.records) record.previous = 0;
}

// Judges the height by a's slots alone; b is only asked whether its facing slot takes the edge. A
// caller that needs both sides to agree has to ask again with the rooms and the chirality swapped.
bool CanOpenDoorBetween(uint8_t chirality, const RoomInstance& a, const RoomInstance& b, int32_t height,
                        const EdgeTypeHandle& edgeType)
{
    for (const uint32_t i : FindSharedBorder(a, b, edgeType, chirality)) {
        if (i >= a.doors.slots.size()) continue;
        const RoomEdgeSlot& slot = a.doors.slots[i];
        // A blank slot of a corridor room can still take any height. Otherwise the slot must have
        // this edge at the absolute height: a slot at 2 in a room raised by 4 serves only height
        // 6.
        if (!a.room && !slot.edgeType) return true;
        if (slot.edgeType == edgeType && Utility::Wrap32(int64_t(slot.height) + a.heightOffset) == height) return true;
    }
    return false;
}

// Scans the grid row by row and covers the free cells with corridor rooms for the chains to run
// through. The rooms added here have no records until PrepareConnector runs.
void FillFreeCells(DungeonLayoutState& layout, const EdgeTypeHandle& edgeType)
{
    RoomList& grid = *layout.grid;
    const WeightedRoomSizes& sizes = RoomSizesForEdge(layout.roomSet->data, edgeType);
    if (sizes.IsEmpty()) return;
    // A size without cells would never move the scan on.
    for (const WeightedRoomSize& size : sizes.Entries())
        if (size.width == 0 || size.height == 0)
            throw CriticalTerrainGenerationError() << L"Room size without cells for " << ResourcePath(edgeType);
    RoomInstanceSettings corridor;
    corridor.edgeType = edgeType;
    for (uint32_t y = 0; y < grid.gridHeight; ++y) {
        for (uint32_t x = 0; x < grid.gridWidth;) {
            if (GridCell(grid, int32_t(x), int32_t(y)) != FreeCell) {
                ++x;
                continue;
            }
            // The fallback when five weighted picks in a row do not fit at this cell.
            const WeightedRoomSize* chosen = &sizes.First();
            for (int tries = 0; tries < 5; ++tries) {
                const WeightedRoomSize& pick = sizes.PickRandom();
                if (SizeFitsAt(grid, pick, x, y)) {
                    chosen = &pick;
                    break;
                }
            }
            if (SizeFitsAt(grid, *chosen, x, y)) {
                corridor.impenetrable = 0;
                PlaceRoom(grid, RoomPlacement{{}, 0, chosen->width, chosen->height}, x, y, corridor);
            } else {
                // Not even the fallback fits, so a single impenetrable cell closes the gap.
                corridor.impenetrable = 1;
                PlaceRoom(grid, RoomPlacement{{}, 0, 1, 1}, x, y, corridor);
            }
            x += chosen->width;
        }
    }
}

void PrepareConnector(EdgeConnector& connector, const DungeonLayoutState& layout)
{
    RoomList& grid = connector.grid;
    // Comes first, because the loops below index the records by room number.
    SizeConnectorRecords(connector);
    // Heights go into ordered sets, so the map's order does not matter.
    for (const auto& [cell, height] : layout.requiredHeights) {
        const uint32_t value = GridCell(grid, cell.x, cell.y);
        if (value < FirstInstanceCell) continue;
        const uint32_t n = value - FirstInstanceCell;
        // Only corridor rooms still unclaimed take the required heights; the others have settled
        // theirs.
        if (!connector.records[n].linked && !grid.rooms[n].room) connector.records[n].heights.insert(height);
    }
    for (size_t n = 0; n < grid.rooms.size(); ++n) {
        if (grid.rooms[n].room) {
            connector.records[n].linked = 1;
        } else if (!grid.rooms[n].names.empty()) {
            // An area with descriptions but no room is kept and may end a chain, but linked and
            // blocked together stop FindRoomChain from passing through it.
            connector.records[n].linked = 1;
            connector.records[n].blocked = 1;
        }
    }
}

// A best-first search from s to t over rooms that can share a door at this height. On success the
// path can be read backwards from t through previous, with 0 at s. On failure the marks of the
// attempt remain and the caller has to clear them.
bool FindRoomChain(EdgeConnector& connector, uint32_t s, uint32_t t, int32_t height, uint32_t fuzzy,
                   const EdgeTypeHandle& edgeType, uint8_t chirality)
{
    RoomList& grid = connector.grid;
    auto& records = connector.records;
    // A chiral edge widens the range of heights a room may ask: with height 4 and a chiral value
    // of 2, rooms asking 4 to 6 pass, while 3 or 7 rules a room out.
    const uint32_t step = edgeType ? edgeType->data.chiral : 0;
    const uint8_t backwards = chirality ? 0 : 1;
    // Ordered by g + h, then by the smaller instance.
    std::set<std::pair<int32_t, uint32_t>> open;
    std::vector<uint8_t> closed(records.size(), 0);
    std::vector<uint8_t> inOpen(records.size(), 0);
    auto key = [&](uint32_t n) { return std::make_pair(Utility::Wrap32(int64_t(records[n].g) + records[n].h), n); };
    records[s].g = 0;
    records[s].previous = 0;
    records[t].h = 0;
    open.insert(key(s));
    inOpen[s] = 1;
    while (!open.empty()) {
        const uint32_t cur = open.begin()->second;
        open.erase(open.begin());
        inOpen[cur] = 0;
        // Tested when t is taken from the set, not when it is first seen, so a cheaper way to it
        // can still replace the first one.
        if (cur == t) return true;
        closed[cur] = 1;
        std::vector<uint32_t> neighbours;
        VisitSides(grid, CellValue(cur), [&](Utility::Point, uint32_t value) {
            if (value < FirstInstanceCell) return;
            const uint32_t n = value - FirstInstanceCell;
            if (CanOpenDoorBetween(chirality, grid.rooms[cur], grid.rooms[n], height, edgeType)) neighbours.push_back(n);
        });
        for (const uint32_t n : neighbours) {
            ConnectorRecord& record = records[n];
            // The target is exempt from these tests, since an end room may well be blocked or ask
            // another height.
            if (n != t) {
                if (record.linked && record.blocked) continue;
                if (closed[n] || int64_t(CellValue(n)) == records[cur].previous) continue;
                bool outside = false;
                for (const int32_t h : record.heights)
                    if (h < height || int64_t(h) > int64_t(height) + step) outside = true;
                if (outside) continue;
            }
            // The neighbour test looked at the slots of cur; this one looks at those of n, so that
            // the door fits both rooms.
            if (!CanOpenDoorBetween(backwards, grid.rooms[n], grid.rooms[cur], height, edgeType)) continue;
            const int32_t g = Utility::Wrap32(int64_t(records[cur].g) + HalfDistance(grid.rooms[n], grid.rooms[cur]));
            if (!inOpen[n]) {
                // Distance counts 100 - fuzzy and noise counts fuzzy, so 0 heads straight for t
                // and 100 goes by noise and cost; a value above 100 would wrap. Distance 10, cost
                // 50, noise 64 and fuzzy 20 give 800 + 64 + 1280 = 2144. Since g adds plain
                // distance, the estimate dominates and the chain found need not be the shortest.
                const uint32_t estimate = HalfDistance(grid.rooms[n], grid.rooms[t]) * (100 - fuzzy) +
                                          uint32_t(record.cost) * 128 / 100 + uint32_t(record.noise) * fuzzy;
                record.h = Utility::Wrap32(estimate);
                record.g = g;
                open.insert(key(n));
                inOpen[n] = 1;
                record.previous = int32_t(CellValue(cur));
            } else if (g < record.g) {
                // The set is ordered by g + h, so the old entry has to go before g changes;
                // afterwards its key could no longer be found.
                open.erase(key(n));
                record.g = g;
                open.insert(key(n));
                record.previous = int32_t(CellValue(cur));
            }
        }
    }
    return false;
}

// Finds a chain between the rooms at the edge's two nodes, then walks it once from t to s to claim
// the rooms, open the doors and ask heights of the rooms beside it. Returns false, with nothing
// claimed, when an end has no room or no chain exists.
bool ConnectDungeonEdge(EdgeConnector& connector, const DungeonEdge& edge)
{
    RoomList& grid = connector.grid;
    auto instanceAt = [&](const GraphNode* node, uint32_t& n) {
        if (!node) return false;
        const Utility::Point cell = NodeCell(connector.graph, *node);
        // A node outside the grid reads as a free cell and so counts as having no room. The
        // subtraction below may then wrap, but n goes unused when false is returned.
        const uint32_t value = InsideGrid(grid, cell) ? GridCell(grid, cell.x, cell.y) : FreeCell;
        n = value - FirstInstanceCell;
        return value >= FirstInstanceCell;
    };
    uint32_t s = 0, t = 0;
    if (!instanceAt(edge.first, s) || !instanceAt(edge.second, t)) return false;
    // The whole chain runs at the height of the higher end: offsets 0 and 2 give 2.
    const int32_t height = std::max(grid.rooms[s].heightOffset, grid.rooms[t].heightOffset);
    const bool found = FindRoomChain(connector, s, t, height, edge.fuzzyPercent, edge.edgeType, edge.chirality);
    if (!found) {
        // Clears the steps left by the failed search, so that the next one starts without
        // predecessors.
        for (ConnectorRecord& record : connector.records) record.previous = 0;
        return false;
    }
    ConnectorChain chain;
    chain.edgeType = edge.edgeType;
    chain.branchingPercent = edge.branchingPercent;
    chain.branchingFactor = edge.branchingFactor;
    chain.extraDoorPercent = edge.extraDoorPercent;
    chain.height = height;
    // From t back to s: p is the room walked before u, q the one before p.
    uint32_t p = 0, q = 0;
    for (uint32_t u = CellValue(t); u != 0;) {
        const uint32_t n = u - FirstInstanceCell;
        const uint32_t next = uint32_t(connector.records[n].previous);
        ConnectorRecord& record = connector.records[n];
        RoomInstance& room = grid.rooms[n];
        chain.instances.push_back(n);
        // Replaces whatever was asked before, so later chains can pass through only if their range
        // includes this height.
        record.heights = {height};
        record.linked = 1;
        // Only corridor rooms take on the edge's settings and height; rooms from the set keep
        // their own. The cost makes later searches avoid the corridor the more impenetrable it is.
        if (!room.room) {
            record.cost = int32_t(edge.impenetrability);
            record.blocked = edge.isImpenetrable;
            room.heightOffset = height;
        }
        if (p != 0) {
            OpenDoors(grid.rooms[p - FirstInstanceCell], room, edge.extraDoorPercent, edge.edgeType, edge.chirality);
            if (n != s && n != t) room.accessible |= edge.isAccessible;
            // The heights are asked one step late, when both doors of p are open. For a chain t,
            // a, s this happens once, for a, on reaching s; the end rooms ask nothing.
            if (q != 0)
                CornerHeights(connector, p - FirstInstanceCell)
                    .Demand(n, q - FirstInstanceCell, edge.edgeType, edge.chirality);
        }
        q = p;
        p = u;
        u = next;
    }
    connector.chains.push_back(std::move(chain));
    for (ConnectorRecord& record : connector.records) record.previous = 0;
    return true;
}

// Connects the edges of one group in order: corridor rooms are laid into the free cells, chains
// are searched through them, branches grow and unused rooms are removed. The first edge supplies
// the corridor sizes and the branch settings for the whole group.
void ConnectEdgeGroup(DungeonRoomPlacer& placer, RoomList& grid, EdgeConnector& connector, DungeonLayoutState& layout,
                      const std::vector<DungeonEdge*>& group)
{
    if (group.empty()) return;
    const DungeonEdge& first = *group.front();
    FillFreeCells(layout, first.edgeType);
    PrepareConnector(connector, layout);
    for (const DungeonEdge* edge : group) {
        if (ConnectDungeonEdge(connector, *edge)) continue;
        // TileDungeon reads this flag and leaves out the fills.
        grid.connectFailed = true;
        auto position = [](const GraphNode* node) {
            return Utility::PointToString(node ? Utility::Point{node->x, node->y} : Utility::Point{});
        };
        placer.FailGroup(L"Failed to connect edge " + position(edge->first) + position(edge->second) + L" of type " +
                         ResourcePath(edge->edgeType));
        break;
    }
    if (!placer.failed) BranchChains(connector, first.isImpenetrable, first.impenetrability);
    // Runs after a failure too, so the cells of unused corridor rooms are free again for the next
    // group.
    DiscardUnlinkedRooms(connector);
}

}  // namespace Terrain::Generation::Dungeon
