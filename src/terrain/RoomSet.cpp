// The room set reader and its queries.
#include "terrain/RoomSet.h"

#include <algorithm>
#include <array>
#include <memory>
#include <set>
#include <unordered_map>

#include "app/Log.h"
#include "app/Strings.h"
#include "app/MathHelpers.h"
#include "platform/Text.h"
#include "terrain/GenerationErrors.h"
#include "terrain/TextReader.h"

namespace Terrain {

namespace {

// Slots equal in edge type, height and chirality hash equal.
struct SlotHash {
    // Doubling before each character makes the order of characters count: "ab" gives 97, then 98 ^
    // 194 = 160. An unset edge type adds nothing.
    size_t operator()(const RoomEdgeSlot& slot) const
    {
        uint32_t h = 0;
        if (slot.edgeType)
            for (const wchar_t c : slot.edgeType->Name()) h = static_cast<uint32_t>(c) ^ (2 * h);
        // The cast lets a negative height wrap as unsigned. Height 1 with chirality 1 gives 257,
        // so the name "ab" ends at 160 ^ 257 = 417.
        return h ^ (static_cast<uint32_t>(slot.height) * 256 + slot.chirality);
    }
};

// Parses one room set. Each line loads a room, which goes either to the special lists or through
// AddRoomForEdge and AddRoom into the indexes; sizes per edge are gathered on the side and turned
// into weighted lists at the end. An object serves for one Read, which moves the set out.
class RoomSetReader {
public:
    RoomSetReader(std::wistream& in, const std::wstring& path) : in_(in), reader_(in, path) {}

    RoomSet Read()
    {
        if (!in_.good()) reader_.Fail(L"Could not find file \"" + reader_.Path() + L"\".");
        if (!reader_.Expect(L"version")) reader_.Fail(L"Bad start of file");
        if (!reader_.Expect(L"2")) reader_.Fail(L"Invalid version number");
        // Must be set before the first line is read, because AddRoom compares edges with it.
        set_.borderEdgeType = GetRoomExitEdgeType();
        std::wstring line;
        while (std::getline(in_, line, L'\n')) ReadLine(line);
        // Appended after the last line, so the unnumbered rooms stay the last entry even when
        // there are none. With 3 as the highest number they land at index 4.
        set_.specialRooms.push_back(std::move(unnumbered_));
        // Failing only here lets one read name each room that did not load.
        if (!badRooms_.empty()) {
            std::wstring text = L"Bad rooms in .rs file: \n";
            for (const std::string& bad : badRooms_) text += Platform::WideFromUtf8(bad) + L"\n";
            reader_.Fail(text);
        }
        BuildSizesByEdge();
        return std::move(set_);
    }

private:
    // Takes a quoted path, optionally after a weight and a space. A first word that does not begin
    // with a digit is skipped and the weight stays 1; a line without a readable quoted path is
    // ignored.
    void ReadLine(const std::wstring& line)
    {
        if (line.empty() || line[0] == L'\r' || line[0] == L'\n') return;
        uint32_t weight = 1;
        std::wistringstream rest;
        if (line[0] == L'"') {
            rest.str(line);
        } else {
            const size_t space = line.find(L' ');
            // A line without a space holds no room.
            if (space == std::wstring::npos) return;
            if (line[0] >= L'0' && line[0] <= L'9') weight = ParseUnsigned(line);
            rest.str(line.substr(space + 1));
        }
        std::wstring path;
        if (!Utility::ReadQuotedString(rest, path)) return;
        RoomHandle room;
        try {
            room = GetRoomResource(path);
        } catch (const std::exception& error) {
            Utility::LogMessage(L"Could not load room \"" + path + L"\", reason: " + Platform::WideFromUtf8(error.what()), 0,
                                Utility::LogLevel::Warn);
            badRooms_.emplace_back(error.what());
            return;
        }
        const Room& data = room->data;
        // Special rooms are kept out of the edge, type and filler indexes, and their weight is not
        // used.
        if (data.isSpecial) {
            if (data.specialIndex < 0) {
                unnumbered_.push_back(room);
            } else {
                const size_t n = static_cast<size_t>(data.specialIndex);
                // Numbers come from files: a gap is an empty entry, but no list may
                // grow past what the index can address sensibly.
                if (n >= MaxSpecialIndex) reader_.Fail(L"Special room number too large");
                if (set_.specialRooms.size() <= n) set_.specialRooms.resize(n + 1);
                set_.specialRooms[n].push_back(room);
            }
            return;
        }
        // Turned once per room here, then shared by the records of its registrations.
        Perimeters perimeters;
        for (uint32_t o = 0; o < Utility::kOrientationCount; ++o)
            perimeters[o] = std::make_shared<const RoomEdges>(data.exits.Orient(o));
        bool registered = false;
        // Registers the room once per set slot, not once per distinct edge. A room with three
        // slots of one edge adds its weight to that edge's sizes three times and files 24 oriented
        // records.
        for (const RoomEdgeSlot& slot : data.exits.slots) {
            if (!slot.edgeType) continue;
            AddRoomForEdge(room, perimeters, slot.edgeType, weight);
            registered = true;
        }
        // A room with no set exit slot is still filed once, under its own exit edge type.
        if (!registered) AddRoomForEdge(room, perimeters, data.exitEdgeType, weight);
    }

    using Perimeters = std::array<OrientedPerimeter, Utility::kOrientationCount>;

    // A virtual edge whose two inner split edges are the same set edge also files the room under
    // that inner edge, so lookups by either edge find it.
    void AddRoomForEdge(const RoomHandle& room, const Perimeters& perimeters, const EdgeTypeHandle& edge, uint32_t weight)
    {
        AddRoom(room, perimeters, edge, weight);
        if (edge && edge->data.isVirtual && edge->data.innerSplitEdgeA &&
            edge->data.innerSplitEdgeA == edge->data.innerSplitEdgeB)
            AddRoom(room, perimeters, edge->data.innerSplitEdgeA, weight);
    }

    [[noreturn]] void TooHeavy() const
    {
        throw reader_.Error(L"The room weights of a room set add up to more than ") << MaxWeightTotal;
    }
    template <class Entry> void Add(WeightedList<Entry>& list, Entry entry)
    {
        if (!list.Add(std::move(entry))) TooHeavy();
    }

    // Files one registration of the room under one edge. It gathers size weights, works out the
    // four side edges, adds filler entries for a plain room, then writes a record for each of the
    // eight orientations.
    void AddRoom(const RoomHandle& room, const Perimeters& perimeters, const EdgeTypeHandle& edge, uint32_t weight)
    {
        const Room& data = room->data;
        const uint32_t w = data.sizeX;
        const uint32_t h = data.sizeY;
        const std::wstring edgeKey = ResourcePath(edge);
        auto& sizeWeights = sizeWeights_[edgeKey];
        // A 2 x 3 room of weight 4 adds 4 to both 2 x 3 and 3 x 2. A square room has one size
        // after turning and must be added once, or its weight would double.
        sizeWeights[{w, h}] += weight;
        if (w != h) sizeWeights[{h, w}] += weight;

        if (!data.isUnique && edge) {
            // For the border edge type, a size is allowed only by a room whose exit slots are all
            // set and at height 0. Other edges have no such condition.
            const bool allowed = edge != set_.borderEdgeType ||
                                 std::all_of(data.exits.slots.begin(), data.exits.slots.end(), [](const RoomEdgeSlot& s) {
                                     return s.edgeType && s.height == 0;
                                 });
            if (allowed) {
                allowedSizes_[edgeKey].insert({w, h});
                if (w != h) allowedSizes_[edgeKey].insert({h, w});
            }
        }

        EdgeTypeHandle sides[4];
        // One set edge in the room's key is enough to use the key for all four sides, unset ones
        // included. Otherwise a side gets the edge when an exit slot on it carries that edge.
        if (std::any_of(std::begin(data.key.edges), std::end(data.key.edges), [](const EdgeTypeHandle& e) { return bool(e); })) {
            std::copy(std::begin(data.key.edges), std::end(data.key.edges), sides);
        } else if (edge) {
            // Slot ranges per side, clockwise from the top. For a 2 x 3 room the bounds are 0, 2,
            // 5, 7, 10: top 0-1, right 2-4, bottom 5-6, left 7-9.
            const uint64_t bounds[5] = {0, w, uint64_t(w) + h, 2 * uint64_t(w) + h, 2 * (uint64_t(w) + h)};
            for (uint32_t k = 0; k < 4; ++k) {
                for (uint64_t s = bounds[k]; s < bounds[k + 1] && s < data.exits.slots.size(); ++s) {
                    if (data.exits.slots[s].edgeType == edge) {
                        sides[k] = edge;
                        break;
                    }
                }
            }
        }

        set_.roomPaths.push_back(room->Name());
        const uint32_t keySlots = static_cast<uint32_t>(std::count_if(
            data.exits.slots.begin(), data.exits.slots.end(), [&](const RoomEdgeSlot& s) { return s.edgeType == edge; }));

        // Fillers are filed by the first ground type of the key alone.
        if (data.isPlain) {
            const std::wstring ground = ResourcePath(data.key.groundTypes[0]);
            WeightedRoomSizes& sizes = set_.fillerSizesByGround[ground];
            auto& fillers = set_.fillerRoomsByGround[ground];
            Add(sizes, WeightedRoomSize{w, h, weight});
            if (w == h) {
                Add(fillers[{w, h}], RoomChoice{room, {0, 1, 2, 3, 4, 5, 6, 7}, weight});
            } else {
                Add(sizes, WeightedRoomSize{h, w, weight});
                // Even orientations keep width and height and odd ones exchange them, so a room
                // that is not square is split between two size entries.
                Add(fillers[{w, h}], RoomChoice{room, {0, 2, 4, 6}, weight});
                Add(fillers[{h, w}], RoomChoice{room, {1, 3, 5, 7}, weight});
            }
        }

        std::deque<OrientedRoom>& byType = set_.roomsByType[data.roomType];
        for (uint32_t o = 0; o < Utility::kOrientationCount; ++o) {
            OrientedRoom oriented;
            static_cast<OrientedRoomRef&>(oriented) = MakeOrientedRoomRef(room, o);
            // Looks up which of the room's own sides faces side n after turning. Plain pointers
            // are kept, to be compared by identity in FindMatchingRooms.
            for (uint32_t n = 0; n < 4; ++n) oriented.sides[n] = sides[Utility::OrientedSide(o, n)].Get();
            oriented.perimeter = perimeters[o];
            // Unique rooms get no candidate record, so FindRoomsForPerimeter does not return them,
            // while the type index used by the other two searches still holds them.
            if (!data.isUnique) {
                RoomCandidate candidate;
                static_cast<OrientedRoomRef&>(candidate) = oriented;
                candidate.perimeter = oriented.perimeter;
                candidate.keySlotCount = keySlots;
                candidate.weight = weight;
                set_.candidatesByEdge[edgeKey][{candidate.width, candidate.height}].push_back(std::move(candidate));
            }
            byType.push_back(std::move(oriented));
        }
    }

    // Runs after the last line, when the weights are complete. A size is kept if at least one
    // registration allowed it, and its weight is then the sum over the registrations of that size.
    // Sizes come out in ascending width, then height.
    void BuildSizesByEdge()
    {
        for (const auto& [edge, sizes] : sizeWeights_) {
            const auto allowed = allowedSizes_.find(edge);
            if (allowed == allowedSizes_.end()) continue;
            for (const auto& [size, weight] : sizes) {
                if (!allowed->second.count(size)) continue;
                // Checked before the cast to 32 bits, which would turn a sum of 4294967296 into 0.
                if (weight > MaxWeightTotal) TooHeavy();
                Add(set_.sizesByEdge[edge], WeightedRoomSize{size.first, size.second, static_cast<uint32_t>(weight)});
            }
        }
    }

    static constexpr size_t MaxSpecialIndex = 4096;

    std::wistream& in_;
    TextReader reader_;
    RoomSet set_;
    std::vector<RoomHandle> unnumbered_;
    std::vector<std::string> badRooms_;
    // Per edge path: weights per size in 64 bits, and the sizes allowed for the edge.
    std::map<std::wstring, std::map<RoomSize, uint64_t>> sizeWeights_;
    std::map<std::wstring, std::set<RoomSize>> allowedSizes_;
};

// Compares slot by slot from the same corner; turning is covered by the candidates having one
// record per orientation. An unset query slot accepts anything, so the candidate may have exits
// the query does not mention.
bool PerimeterMatches(const RoomEdges& query, const RoomEdges& candidate)
{
    if (query.slots.size() != candidate.slots.size()) return false;
    for (size_t i = 0; i < query.slots.size(); ++i) {
        const RoomEdgeSlot& q = query.slots[i];
        if (!q.edgeType) continue;
        const RoomEdgeSlot& c = candidate.slots[i];
        if (c.edgeType != q.edgeType || c.height != q.height) return false;
        if (q.edgeType->data.IsChiral() && c.chirality != q.chirality) return false;
    }
    return true;
}

// Compares counts and ignores positions. Each required slot uses up one equal perimeter slot, so
// two required copies fail against a perimeter with only one. Chirality counts here for any edge
// type, unlike in PerimeterMatches.
bool ContainsExits(const RoomEdges& perimeter, const std::vector<RoomEdgeSlot>& required)
{
    std::unordered_map<RoomEdgeSlot, uint32_t, SlotHash> counts(8);
    counts.max_load_factor(1.0f);
    for (const RoomEdgeSlot& slot : perimeter.slots) ++counts[slot];
    for (const RoomEdgeSlot& slot : required) {
        const auto found = counts.find(slot);
        if (found == counts.end() || found->second == 0) return false;
        --found->second;
    }
    return true;
}

}  // namespace

std::wstring ResourcePath(const Resource::ResourceHandle& handle)
{
    return handle ? handle.Get()->Name() : std::wstring();
}

OrientedRoomRef MakeOrientedRoomRef(const RoomHandle& room, uint32_t orientation)
{
    const bool odd = (orientation & 1) != 0;
    return {room, orientation, odd ? room->data.sizeY : room->data.sizeX, odd ? room->data.sizeX : room->data.sizeY};
}

// An unset side matches only an unset side. A room registered several times appears several times
// in the result, which raises its share when one entry is picked evenly.
std::vector<OrientedRoomRef> RoomSet::FindMatchingRooms(const std::wstring& roomType,
                                                        const EdgeTypeHandle (&sides)[4]) const
{
    std::vector<OrientedRoomRef> out;
    const auto found = roomsByType.find(roomType);
    if (found == roomsByType.end()) return out;
    for (const OrientedRoom& room : found->second) {
        if (std::equal(std::begin(room.sides), std::end(room.sides), std::begin(sides),
                       [](const Resource::LoadedResource* a, const EdgeTypeHandle& b) { return a == b.Get(); }))
            out.push_back(room);
    }
    return out;
}

// Narrows by edge path and exact size, then merges neighbouring matches of the same room into one
// choice that lists their orientations. Relies on AddRoom filing a room's orientations one after
// another.
WeightedRoomChoices RoomSet::FindRoomsForPerimeter(const EdgeTypeHandle& edge, const RoomEdges& query) const
{
    WeightedRoomChoices out;
    const auto byEdge = candidatesByEdge.find(ResourcePath(edge));
    if (byEdge == candidatesByEdge.end()) return out;
    const auto bySize = byEdge->second.find({query.width, query.height});
    if (bySize == byEdge->second.end()) return out;
    const uint64_t slots = 2 * (uint64_t(query.width) + query.height);
    RoomChoice run;
    const RoomCandidate* previous = nullptr;
    // Stores the choice gathered so far and starts a new one. The first call finds no room set and
    // adds nothing.
    auto finish = [&] {
        if (run.room && !out.Add(std::move(run)))
            throw Generation::CriticalTerrainGenerationError()
                << L"Room weights for a perimeter add up to more than " << MaxWeightTotal;
        run = RoomChoice();
    };
    for (const RoomCandidate& candidate : bySize->second) {
        if (!PerimeterMatches(query, *candidate.perimeter)) continue;
        if (previous == nullptr || previous->room != candidate.room) {
            finish();
            // Fewer slots of the filing edge give a higher weight. With 8 slots, 3 of them keyed,
            // and weight 5, the result is ((8 - 3) * 10 + 1) * 5 = 255; with all 8 keyed it is 5.
            // The minimum keeps the subtraction from going below zero.
            const uint64_t weight = ((slots - std::min<uint64_t>(slots, candidate.keySlotCount)) * 10 + 1) * candidate.weight;
            if (weight > MaxWeightTotal)
                throw Generation::CriticalTerrainGenerationError()
                    << L"Room weights for a perimeter add up to more than " << MaxWeightTotal;
            run.room = candidate.room;
            run.weight = static_cast<uint32_t>(weight);
        }
        run.orientations.push_back(candidate.orientation);
        previous = &candidate;
    }
    // The last room has no successor to trigger its storing, so it would be lost without this
    // call.
    finish();
    return out;
}

std::vector<OrientedRoomRef> RoomSet::FindRoomsWithExits(const std::wstring& roomType,
                                                         const std::vector<RoomEdgeSlot>& required) const
{
    std::vector<OrientedRoomRef> out;
    const auto found = roomsByType.find(roomType);
    if (found == roomsByType.end()) return out;
    for (const OrientedRoom& room : found->second) {
        if (ContainsExits(*room.perimeter, required)) out.push_back(room);
    }
    return out;
}

const WeightedRoomChoices& RoomSet::GetFillerRooms(const GroundTypeHandle& ground, uint32_t width, uint32_t height) const
{
    // Static, so the reference returned for a missing ground type or size stays valid after the
    // call.
    static const WeightedRoomChoices empty;
    const auto byGround = fillerRoomsByGround.find(ResourcePath(ground));
    if (byGround == fillerRoomsByGround.end()) return empty;
    const auto bySize = byGround->second.find({width, height});
    return bySize == byGround->second.end() ? empty : bySize->second;
}

// Uses a fresh reader for each call, since Read leaves its reader's set moved from.
RoomSet RoomSet::Read(std::wistream& in, const std::wstring& path)
{
    return RoomSetReader(in, path).Read();
}

RoomSet RoomSet::ReadFile(const std::wstring& path)
{
    return ReadTextFile<RoomSet>(path);
}

RoomSetHandle GetRoomSetResource(const std::wstring& path, Resource::ResourceManager& manager)
{
    return GetTerrainResource<RoomSet>(path, manager);
}

}  // namespace Terrain
