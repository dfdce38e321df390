// Void corridors, branching, the discarding of unused corridor rooms and the release
// of the "delayed" mark.
#include "terrain/dungeon/Corridors.h"

#include <deque>
#include <utility>

#include "app/Random.h"
#include "terrain/GenerationErrors.h"
#include "terrain/dungeon/ConnectionSteps.h"
#include "terrain/dungeon/Doors.h"
#include "terrain/dungeon/NodeAreas.h"
#include "terrain/dungeon/NodeSides.h"
#include "terrain/dungeon/RoomGrid.h"

namespace Terrain::Generation::Dungeon {

namespace {

// A room a chain may branch into, from a room of the chain or of an earlier branch.
struct BranchCandidate {
    // An index that serves both the grid's rooms and the connector's records, as does source.
    uint32_t target = 0;
    uint32_t source = 0;
    int32_t height = 0;
    // Percent chance, rolled when the candidate leaves the queue; a claimed room passes it on
    // unchanged to its own neighbours.
    uint32_t factor = 0;
    uint32_t extraDoorPercent = 0;
    EdgeTypeHandle edgeType;
};

class Brancher {
public:
    Brancher(EdgeConnector& connector, uint8_t impenetrable, uint32_t impenetrability)
        : connector_(connector), grid_(connector.grid), roomEdge_(GetRoomExitEdgeType()), impenetrable_(impenetrable),
          impenetrability_(impenetrability)
    {
    }

    // Seeds the queue from the chains that pass their roll, then works first in, first out, so
    // branches spread outward. Claim links its target and linked rooms are passed over, so a room
    // is claimed at most once and the loop ends.
    void Run()
    {
        for (const ConnectorChain& chain : connector_.chains) {
            if (chain.branchingFactor == 0) continue;
            if (Utility::RandomBelow(100) >= chain.branchingPercent) continue;
            // The first and last instances are the chain's end rooms and grow no branches. A chain
            // of two rooms has no middle and queues nothing.
            for (size_t i = 1; i + 1 < chain.instances.size(); ++i)
                QueueAround(chain.instances[i], chain.height, chain.branchingFactor, chain.extraDoorPercent,
                            chain.edgeType);
        }
        while (!queue_.empty()) {
            const BranchCandidate candidate = std::move(queue_.front());
            queue_.pop_front();
            // A room can be queued from several sources. Once one of them has claimed it, its
            // other entries drop out without using up a random number.
            if (connector_.records[candidate.target].linked) continue;
            if (Utility::RandomBelow(100) >= candidate.factor) continue;
            Claim(candidate);
        }
        // The chains hold room indices, which DiscardUnlinkedRooms is about to reorder, so they
        // must not outlive this call.
        connector_.chains.clear();
    }

private:
    void Claim(const BranchCandidate& c)
    {
        RoomInstance& target = grid_.rooms[c.target];
        target.heightOffset = c.height;
        target.edgeType = c.edgeType;
        target.impenetrable = impenetrable_;
        target.accessible = 1;
        ConnectorRecord& record = connector_.records[c.target];
        record.blocked = impenetrable_;
        record.cost = int32_t(impenetrability_);
        record.linked = 1;
        OpenDoors(grid_.rooms[c.source], target, c.extraDoorPercent, c.edgeType, 0);
        // Rooms touching the new one, even at a corner, must now suit its height. A room that
        // asked nothing becomes {height} and can be branched into; one that asked another height
        // now holds two, which QueueAround turns down.
        VisitSidesAndCorners(grid_, c.target + FirstInstanceCell, [&](Utility::Point, uint32_t value) {
            if (value < FirstInstanceCell) return;
            const uint32_t m = value - FirstInstanceCell;
            if (!connector_.records[m].linked && !grid_.rooms[m].room) connector_.records[m].heights.insert(c.height);
        });
        // Must follow the height inserts above, since QueueAround takes only rooms that ask
        // exactly one height.
        QueueAround(c.target, c.height, c.factor, c.extraDoorPercent, c.edgeType);
    }

    // Queues the unclaimed rooms beside s that ask exactly this height and may take a
    // door of the default room edge type from s.
    void QueueAround(uint32_t s, int32_t height, uint32_t factor, uint32_t extraDoorPercent,
                     const EdgeTypeHandle& edgeType)
    {
        VisitSides(grid_, s + FirstInstanceCell, [&](Utility::Point, uint32_t value) {
            if (value < FirstInstanceCell) return;
            const uint32_t m = value - FirstInstanceCell;
            const ConnectorRecord& record = connector_.records[m];
            if (record.heights.size() != 1 || *record.heights.begin() != height) return;
            if (record.linked || record.blocked) return;
            if (!CanOpenDoorBetween(0, grid_.rooms[s], grid_.rooms[m], height, roomEdge_)) return;
            queue_.push_back(BranchCandidate{m, s, height, factor, extraDoorPercent, edgeType});
        });
    }

    EdgeConnector& connector_;
    RoomList& grid_;
    const EdgeTypeHandle roomEdge_;
    const uint8_t impenetrable_;
    const uint32_t impenetrability_;
    std::deque<BranchCandidate> queue_;
};

// The cell of a point in graph resolution units.
Utility::Point PointCell(const DungeonGraph& graph, Utility::Point p)
{
    DungeonNode at;
    at.x = p.x;
    at.y = p.y;
    return NodeCell(graph, at);
}

}  // namespace

void BranchChains(EdgeConnector& connector, uint8_t impenetrable, uint32_t impenetrability)
{
    Brancher(connector, impenetrable, impenetrability).Run();
}

// Partitions rooms and records in step, linked ones first, then cuts off the rest. The order is
// not kept, so room indices and cell values taken before the call are stale. With linked flags 1,
// 0, 1 the last two swap and two rooms remain.
void DiscardUnlinkedRooms(EdgeConnector& connector)
{
    RoomList& grid = connector.grid;
    auto& rooms = grid.rooms;
    auto& records = connector.records;
    // Without rooms, size() - 1 below would wrap.
    if (rooms.empty()) return;
    size_t b = 0, e = rooms.size() - 1;
    // Everything before b is linked and everything after e is not; the room where they meet is
    // still untested and is settled after the loop.
    while (b < e) {
        if (records[b].linked) {
            ++b;
        } else {
            std::swap(rooms[b], rooms[e]);
            std::swap(records[b], records[e]);
            --e;
        }
    }
    const size_t kept = records[b].linked ? b + 1 : b;
    rooms.resize(kept);
    records.resize(kept);
    // Reserved cells, such as the carved void corridors, stay closed. The others are freed,
    // because the rooms that owned them have gone or have a new index.
    for (uint32_t& cell : grid.cells)
        if (cell != ReservedCell) cell = FreeCell;
    for (size_t n = 0; n < kept; ++n) {
        const RoomInstance& r = rooms[n];
        for (uint32_t j = 0; j < r.heightUnits; ++j)
            for (uint32_t i = 0; i < r.widthUnits; ++i)
                grid.cells[size_t(r.y + j) * grid.gridWidth + r.x + i] = uint32_t(n) + FirstInstanceCell;
    }
}

// FillFreeCells starts rooms only on free cells, and DiscardUnlinkedRooms leaves reserved ones
// alone, so a carved corridor stays out of later edge groups. An edge without points becomes one
// straight line between its nodes.
void CarveVoidEdges(const DungeonGraph& graph, RoomList& grid, const std::vector<DungeonEdge*>& voidEdges)
{
    for (const DungeonEdge* edge : voidEdges) {
        if (!edge->first || !edge->second) continue;
        std::vector<Utility::Point> route{NodeCell(graph, *edge->first)};
        for (const Utility::Point& p : edge->points) route.push_back(PointCell(graph, p));
        route.push_back(NodeCell(graph, *edge->second));
        for (size_t i = 0; i + 1 < route.size(); ++i)
            WalkLineCells(route[i].x, route[i].y, route[i + 1].x, route[i + 1].y,
                          [&](Utility::Point cell) { Reserve(grid, cell.x, cell.y); });
    }
}

// The mark comes from the EdgeConnector constructor, which appends it. It is therefore the first
// description only where the area had none before, and areas with descriptions of their own keep
// them.
void ReleaseDelayedRooms(RoomList& grid, const EdgeConnector& connector)
{
    for (size_t n = 0; n < grid.rooms.size() && n < connector.records.size(); ++n) {
        RoomInstance& r = grid.rooms[n];
        if (connector.records[n].linked && !r.room && !r.names.empty() && r.names[0].starts_with(L"delayed"))
            r.names.clear();
    }
}

}  // namespace Terrain::Generation::Dungeon
