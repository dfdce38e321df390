// The fill tile reader (section layout of versions 0 and 2, counted layout of version
// 1) and the lookups of filling.
#include "terrain/FillTiles.h"

#include "app/MathHelpers.h"
#include "terrain/GenerationErrors.h"
#include "terrain/TextReader.h"

namespace Terrain {

namespace {

// Parses a fill tile file into one FillTiles value and then answers which entries fill a ground
// type or an edge. FillTiles::Read hands the stream to a FillReader, which checks the version and
// picks a layout. Both layouts turn a header into a Target through TargetFor and file their
// entries through Append. The stream is consumed strictly in order, and the reader's Read moves
// the result out, so a reader serves for one call.
class FillReader {
public:
    FillReader(std::wistream& in, const std::wstring& path) : in_(in), reader_(in, path) {}

    FillTiles Read()
    {
        if (reader_.RequireWord(L"Could not read version_string") != L"version") reader_.Fail(L"Expected: 'version'");
        const uint32_t version = Number(L"version_number");
        if (version > 2) {
            throw reader_.Error(L"Wrong version detected. Expected: ") << 2 << L", actual: " << version;
        }
        if (version == 1) ReadCounted();
        else ReadSections();
        return std::move(fill_);
    }

private:
    uint32_t Number(const std::wstring& label) { return reader_.RequireUnsigned(L"Could not read " + label); }
    std::wstring Quoted(const std::wstring& label) { return reader_.RequireQuoted(L"Could not read string " + label); }

    // Files one entry under its section: the full list takes it whatever its type, and the tile
    // list takes it too when the path is a tile. The tile list is thus the full list without its
    // other files, in the same order.
    void Append(WeightedFillList& entries, WeightedFillList& tiles, const FillEntry& entry)
    {
        if (!entries.Add(entry)) TooHeavy();
        if (IsTilePath(entry.path) && !tiles.Add(entry)) TooHeavy();
    }
    [[noreturn]] void TooHeavy() const
    {
        throw reader_.Error(L"The weights of a fill list add up to more than ") << MaxWeightTotal;
    }

    // The lists a section header fills. An edge header reads its side kind and loads
    // its edge type.
    struct Target {
        // Both lists live in fill_. Those held as std::map values keep their address while other
        // keys are added or erased, so the pointers hold for the whole section.
        WeightedFillList* entries;
        WeightedFillList* tiles;
        // The maps and the key let an empty section be taken out again. The maps stay null for the
        // default lists, which are plain members and cannot be erased.
        std::map<std::wstring, WeightedFillList>* entryMap = nullptr;
        std::map<std::wstring, WeightedFillList>* tileMap = nullptr;
        std::wstring key;
    };
    Target TargetFor(const std::wstring& header)
    {
        if (header == L"default") return {&fill_.defaultEntries, &fill_.defaultTiles, nullptr, nullptr, std::wstring()};
        if (header.ends_with(L".et")) {
            // The side kind stands right after the header in both layouts, so it has to be read
            // before the caller goes on to weights or a tile count.
            const uint32_t sideKind = Number(L"chirality");
            EdgeRule rule{GetEdgeTypeResource(header), sideKind};
            // Built before the rule is moved into edgeRules, since the move may leave the rule's
            // handle unset. Side kind 1 and an edge named "a.et" give "1_a.et".
            std::wstring key = EdgeKey(sideKind, rule.edgeType);
            fill_.edgeRules.push_back(std::move(rule));
            return {&fill_.entriesByEdge[key], &fill_.tilesByEdge[key], &fill_.entriesByEdge, &fill_.tilesByEdge, key};
        }
        // A missing list is created and an existing one is found again, so a header that occurs
        // twice adds to the same lists.
        return {&fill_.entriesByGroundType[header], &fill_.tilesByGroundType[header], &fill_.entriesByGroundType,
                &fill_.tilesByGroundType, header};
    }

    void ReadSections()
    {
        for (;;) {
            std::wstring header;
            if (SkipWhitespace(in_) != L'"' || !reader_.Quoted(header)) return;
            const Target target = TargetFor(header);
            for (;;) {
                const std::wint_t next = SkipWhitespace(in_);
                // An entry begins with its weight, so a quote at this place can only open the next
                // header.
                if (next == WEOF || next == L'"') break;
                FillEntry entry;
                entry.weight = Number(L"weight");
                entry.path = Quoted(L"tile");
                entry.orientation = ReadLineOrientation();
                Append(*target.entries, *target.tiles, entry);
            }
            if (target.entryMap != nullptr) {
                // An edge or ground type section without entries is removed, so GetEntriesFor
                // falls back to the default list instead of finding an empty one. The two lists
                // are tested apart: a section of non-tiles keeps its entries and loses only its
                // tile list.
                if (target.entries->IsEmpty()) target.entryMap->erase(target.key);
                if (target.tiles->IsEmpty()) target.tileMap->erase(target.key);
            }
        }
    }

    // The orientation name that may follow an entry on its own line; 8 without one.
    uint32_t ReadLineOrientation()
    {
        // Looks at the stream buffer directly, since formatted extraction skips line breaks as
        // whitespace and would take the next line's weight for an orientation. Only blanks are
        // consumed; a line break or the first character of a name stays for the next read.
        std::wstreambuf* buffer = in_.rdbuf();
        using Traits = std::wistream::traits_type;
        if (!in_.good()) return Utility::kAnyOrientation;
        for (;;) {
            const Traits::int_type c = buffer->sgetc();
            if (Traits::eq_int_type(c, Traits::eof())) {
                in_.setstate(std::ios::eofbit);
                return Utility::kAnyOrientation;
            }
            if (c > 32) break;
            if (c == L'\n' || c == L'\r') return Utility::kAnyOrientation;
            buffer->sbumpc();
        }
        return Utility::OrientationFromName(reader_.RequireWord(L"Could not read o"));
    }

    void ReadCounted()
    {
        const uint32_t lists = Number(L"num_weighted_lists");
        for (uint32_t i = 0; i < lists; ++i) {
            const std::wstring index = std::to_wstring(i);
            const Target target = TargetFor(Quoted(L"ground_type " + index));
            const uint32_t count = Number(L"num_tiles " + index);
            for (uint32_t t = 0; t < count; ++t) {
                // Used in error messages only: the third entry of list 0 is "0 2".
                const std::wstring label = index + L" " + std::to_wstring(t);
                FillEntry entry;
                entry.weight = Number(L"tile_weight " + label);
                entry.path = Quoted(L"tile_filename " + label);
                entry.orientation = Utility::kAnyOrientation;
                Append(*target.entries, *target.tiles, entry);
            }
        }
        // Tested on the tile list, so default entries that are all non-tiles fail here as well.
        if (fill_.defaultTiles.IsEmpty()) reader_.Fail(L"Did not load any default fill tiles!");
    }

    std::wistream& in_;
    TextReader reader_;
    FillTiles fill_;
};

}  // namespace

// The comparison is case-sensitive: "a.tdt" is a tile, "a.TDT" is not.
bool IsTilePath(const std::wstring& path)
{
    return path.ends_with(L".tdt");
}

std::wstring EdgeKey(uint32_t sideKind, const EdgeTypeHandle& edge)
{
    return std::to_wstring(sideKind) + L"_" + (edge ? edge->Name() : std::wstring(L"(none)"));
}

FillTiles FillTiles::Read(std::wistream& in, const std::wstring& path)
{
    return FillReader(in, path).Read();
}

FillTiles FillTiles::ReadFile(const std::wstring& path)
{
    if (path.empty()) {
        Resource::Exception error;
        error << L"No .gft file specified";
        throw error;
    }
    return ReadTextFile<FillTiles>(path);
}

const WeightedFillList& FillTiles::GetEntriesFor(const GroundTypeHandle& ground) const
{
    // The lookup uses the name read from the ground type's file, not its path, so a section header
    // must carry that name.
    if (ground) {
        const auto found = entriesByGroundType.find(ground->data.name);
        if (found != entriesByGroundType.end()) return found->second;
    }
    return defaultEntries;
}

const FillEntry& FillTiles::GetListFor(const GroundTypeHandle& ground) const
{
    const WeightedFillList* list = &GetEntriesFor(ground);
    const std::wstring what = ground ? L"ground type " + ground->data.name : std::wstring(L"default ground type");
    if (list->IsEmpty()) throw Generation::CriticalTerrainGenerationError() << L"No fill tiles found for " << what;
    // Weights play no part here: the first entry in file order is the answer. It comes from the
    // full list, so a non-tile in front throws even when tiles follow it.
    const FillEntry& first = list->First();
    if (!IsTilePath(first.path))
        throw Generation::CriticalTerrainGenerationError() << L"First fill item for " << what << L" is not a tile";
    return first;
}

const FillEntry& FillTiles::PickEdgeEntry(uint32_t sideKind, const EdgeTypeHandle& edge) const
{
    // An unset edge returns before a key is built; otherwise EdgeKey would give a "(none)" key to
    // search for.
    if (!edge) return WeightedFillList::Empty();
    const auto found = entriesByEdge.find(EdgeKey(sideKind, edge));
    return found == entriesByEdge.end() ? WeightedFillList::Empty() : found->second.PickRandom();
}

FillTilesHandle GetFillTilesResource(const std::wstring& path, Resource::ResourceManager& manager)
{
    return GetTerrainResource<FillTiles>(path, manager);
}

}  // namespace Terrain
