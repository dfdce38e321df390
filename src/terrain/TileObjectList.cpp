// Reading and writing tile object lists.
#include "terrain/TileObjectList.h"

#include <algorithm>
#include <map>
#include <utility>

#include "app/MathHelpers.h"
#include "app/Strings.h"
#include "file/FileAccess.h"
#include "file/PackFile.h"
#include "platform/Bytes.h"
#include "terrain/ResourceCache.h"

namespace Terrain {

namespace {

// Record sizes by version 1-3.
constexpr uint32_t RecordSizes[4] = {0, 20, 24, 28};
// Render units to world units.
constexpr float WorldPerRenderUnit = 0.092f;

// A local static is built on first use, so makers can be registered even while other globals are
// still being constructed.
TileObjectTypeMakers& Makers()
{
    static TileObjectTypeMakers makers;
    return makers;
}

// The string at a unit index of the table, up to its 0 unit.
std::wstring TableString(const std::wstring& path, const std::u16string& table, uint32_t index)
{
    // The index counts 16-bit units, not strings. In a table of "ab", 0, "cd", 0, index 3 gives
    // "cd" and index 4 gives "d"; index 6 is past the end and fails.
    if (index >= table.size()) Resource::FailFile(path, L"String index beyond the string table");
    const size_t end = table.find(u'\0', index);
    if (end == std::u16string::npos) Resource::FailFile(path, L"String without its terminating 0 in the string table");
    return std::wstring(table.begin() + index, table.begin() + static_cast<std::ptrdiff_t>(end));
}

bool Exists(const std::wstring& path)
{
    return File::FileExists(path, File::ProcessPack());
}

// The mesh text's pieces between ";", trimmed, empty ones skipped.
std::vector<std::wstring> MeshPieces(std::wstring_view text)
{
    std::vector<std::wstring> pieces;
    size_t start = 0;
    // Using <= lets a start equal to the size run once more, on an empty piece that is dropped.
    // The last piece ends at the size, which puts start one past it and ends the loop.
    while (start <= text.size()) {
        const size_t end = std::min(text.find(L';', start), text.size());
        std::wstring piece = Utility::TrimWhitespace(text.substr(start, end - start));
        // Skipped pieces leave no gap, so "a;;b" gives a and b as the first two.
        if (!piece.empty()) pieces.push_back(std::move(piece));
        start = end + 1;
    }
    return pieces;
}

// Tries the ".ao" file under the full base name, then under the name without the prefix, and only
// then builds a type from the mesh text. With prefix "cave_", "cave_rock" is looked up as
// "cave_rock.ao" and then as "rock.ao". Where no maker is registered, the path is still set and
// the handle stays empty.
void ResolveType(TileObjectEntry& entry, const std::wstring& baseName, const std::wstring& meshText,
                 const std::wstring& basePath, const std::wstring& prefix)
{
    const TileObjectTypeMakers& makers = Makers();
    const std::wstring named = basePath + baseName + L".ao";
    if (Exists(named)) {
        entry.typePath = named;
        if (makers.animated) entry.objectType = makers.animated(named);
        return;
    }
    if (!prefix.empty() && baseName.starts_with(prefix)) {
        const std::wstring unprefixed = basePath + baseName.substr(prefix.size()) + L".ao";
        if (Exists(unprefixed)) {
            entry.typePath = unprefixed;
            if (makers.animated) entry.objectType = makers.animated(unprefixed);
            return;
        }
    }
    entry.typePath = named;
    if (meshText.size() >= 4 && meshText.ends_with(L".fmt")) {
        if (makers.fixedMesh) entry.objectType = makers.fixedMesh(meshText, named);
        return;
    }
    std::vector<std::wstring> pieces = MeshPieces(meshText);
    // Pads missing pieces with empty strings and drops extra ones, so the three indices below are
    // valid for any text.
    pieces.resize(3);
    // The text names the metadata, the skeleton and the mesh; the maker takes the
    // skeleton first.
    if (makers.skinnedMesh) entry.objectType = makers.skinnedMesh({pieces[1], pieces[0], pieces[2]}, named);
}

}  // namespace

// Replaces all three makers at once. Entries read earlier keep the handles they have, so this must
// run before the first list whose types are needed.
void SetTileObjectTypeMakers(TileObjectTypeMakers makers)
{
    Makers() = std::move(makers);
}

std::wstring AliasTileObjectName(std::wstring_view baseName)
{
    // These two names also contain "transition", so they must be tested before the table, which
    // would make them plain area transitions.
    if (baseName == L"beachtown_south_entrance_area_transition" || baseName == L"beachencampment_v01_01_area_transition1")
        return L"Metadata/QuestObjects/SouthBeachTownEntrance";
    // The order decides when a name contains several parts: the first match wins, so
    // "chest_animated" becomes a chest and not an animated doodad.
    static const std::pair<std::wstring_view, std::wstring_view> contains[] = {
        {L"basin", L"Metadata/MiscellaneousObjects/Fountain"},
        {L"stash", L"Metadata/MiscellaneousObjects/Stash"},
        {L"chest", L"Metadata/Chests/Chest"},
        {L"waypoint", L"Metadata/MiscellaneousObjects/Waypoint"},
        {L"transition", L"Metadata/MiscellaneousObjects/AreaTransition"},
        {L"animated", L"Metadata/MiscellaneousObjects/AnimatedTileDoodad"},
    };
    for (const auto& [part, name] : contains)
        if (baseName.find(part) != std::wstring_view::npos) return std::wstring(name);
    return L"Metadata/MiscellaneousObjects/Doodad";
}

void ReadTileObjectList(const std::wstring& path, std::vector<TileObjectEntry>& out, const std::wstring& basePath,
                        const std::wstring& prefix)
{
    // The stream stays open in this scope until the parser has finished with its bytes.
    const std::unique_ptr<File::FileStream> stream = File::OpenFileStream(path);
    ReadTileObjectList(path, stream->Bytes(), out, basePath, prefix);
}

// The strings lie behind the records, so the records are skipped, the table is read, and the
// reader then goes back to resolve each record. The output is assigned last: if anything throws,
// it keeps its former contents.
void ReadTileObjectList(const std::wstring& path, std::span<const uint8_t> bytes, std::vector<TileObjectEntry>& out,
                        const std::wstring& basePath, const std::wstring& prefix)
{
    Platform::ByteReader in(bytes, path, Platform::ByteOrder::Little, &ThrowFileTooShort);
    const uint8_t version = in.U8();
    // Must come before the version is used as an index into RecordSizes, which has four elements.
    if (version < 1 || version > 3) {
        Resource::Exception error(path);
        error << L"Expected version 1, 2 or 3 but got " << static_cast<uint32_t>(version);
        throw error;
    }
    const uint32_t count = in.U32();
    // Version 1 has three floats and two string indices, 20 bytes; version 2 adds the type name's
    // index, 24; version 3 adds a fourth float, 28.
    const uint32_t recordSize = RecordSizes[version];
    // The 4 is the table's length word, which even an empty list has. The product is taken in 64
    // bits because a large count would wrap in 32, and the check comes before memory is set aside
    // for that many entries.
    in.Require(uint64_t(count) * recordSize + 4);
    const uint64_t recordsAt = in.Offset();
    in.Skip(uint64_t(count) * recordSize);
    const uint32_t tableUnits = in.U32();
    in.Require(uint64_t(tableUnits) * 2);
    std::u16string table(tableUnits, u'\0');
    for (char16_t& unit : table) unit = in.U16();

    std::vector<TileObjectEntry> entries(count);
    in.Seek(recordsAt);
    for (TileObjectEntry& entry : entries) {
        entry.x = in.F32();
        entry.y = in.F32();
        entry.value3 = in.F32();
        entry.value4 = version == 3 ? in.F32() : 0.0f;
        // The indices are read in separate statements because their order in the file matters:
        // base name, mesh text, then type name.
        const std::wstring baseName = TableString(path, table, in.U32());
        const std::wstring meshText = TableString(path, table, in.U32());
        entry.typeName = version == 1 ? AliasTileObjectName(baseName) : TableString(path, table, in.U32());
        entry.worldX = Utility::CheckedFloatToInt<int32_t>(entry.x * WorldPerRenderUnit);
        entry.worldY = Utility::CheckedFloatToInt<int32_t>(entry.y * WorldPerRenderUnit);
        ResolveType(entry, baseName, meshText, basePath, prefix);
    }
    // Stable, so entries of the same type keep their order in the file.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const TileObjectEntry& a, const TileObjectEntry& b) { return a.typePath < b.typePath; });
    out = std::move(entries);
}

// The inverse of the reader. Version 1 does not store the type name, which the reader then derives
// from the base name, and versions below 3 do not store value4, which reads back as 0.
std::vector<uint8_t> WriteTileObjectList(uint8_t version, const std::vector<TileObjectRecord>& records)
{
    std::wstring table;
    std::map<std::wstring, uint32_t> indices;
    auto index = [&](const std::wstring& text) {
        // The index is the table's length before the text is added. "rock" then "tree" get 0 and
        // 5, the terminating 0 counting as a unit, and a second "rock" gets 0 again without
        // growing the table.
        auto [at, added] = indices.try_emplace(text, static_cast<uint32_t>(table.size()));
        if (added) table += text + L'\0';
        return at->second;
    };
    Platform::ByteWriter out;
    out.U8(version);
    out.U32(static_cast<uint32_t>(records.size()));
    for (const TileObjectRecord& r : records) {
        out.F32(r.x);
        out.F32(r.y);
        out.F32(r.value3);
        if (version >= 3) out.F32(r.value4);
        out.U32(index(r.baseName));
        out.U32(index(r.meshText));
        if (version >= 2) out.U32(index(r.typeName));
    }
    // The table follows the records because it is only complete once each of them has asked for
    // its indices.
    out.U32(static_cast<uint32_t>(table.size()));
    out.Utf16(table);
    return out.Take();
}

}  // namespace Terrain
