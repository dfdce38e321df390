// Tile set lists and the tile store they fill.
#include "terrain/TileSet.h"

#include <algorithm>
#include <bit>

#include "app/Hashes.h"
#include "app/Log.h"
#include "app/MathHelpers.h"
#include "app/Strings.h"
#include "file/FileAccess.h"
#include "platform/Text.h"
#include "terrain/TextReader.h"

namespace Terrain {

namespace {

// Equality compares the words and the handles, so the seed affects only how entries spread over
// the buckets, not which entry is found.
constexpr uint32_t KeySeed = 0xDEADBEEF;
constexpr size_t StartBuckets = 8;

// The shorter keys are prefixes of the full 19 words, so one call to Words() serves the maps of 4,
// 6 and 19 words alike.
template <size_t N> std::array<uint32_t, N> FirstWords(const std::array<uint32_t, 19>& all)
{
    std::array<uint32_t, N> out;
    std::copy_n(all.begin(), N, out.begin());
    return out;
}

// The value under a key whose words are given, made empty when the key is new. Only a
// new key takes references to the handles it names.
template <size_t N, class Value>
Value& Slot(TileKeyMap<N, Value>& map, const TileKey& key, const std::array<uint32_t, 19>& words)
{
    const TileKeyProbe<N> probe{FirstWords<N>(words), &key};
    const auto found = map.find(probe);
    if (found != map.end()) return found->second;
    TileKeyWords<N> stored;
    stored.words = probe.words;
    std::copy_n(key.edges, 4, stored.edges);
    if constexpr (TileKeyWords<N>::HoldsGroundTypes) std::copy_n(key.groundTypes, 4, stored.groundTypes.begin());
    // The map does not move its elements when it grows, so the returned reference stays valid
    // while further keys are added. AddTile relies on this, holding several such references at
    // once.
    return map.emplace(std::move(stored), Value()).first->second;
}

template <class Map> void Reset(Map& map)
{
    map.clear();
    map.max_load_factor(1.0f);
    map.rehash(StartBuckets);
}

void Log(const std::wstring& text)
{
    Utility::LogMessage(text, 0, Utility::LogLevel::Warn);
}

}  // namespace

// The probe points at the key, so the key must outlive the lookup.
template <size_t N> TileKeyProbe<N> TileKeyProbe<N>::Of(const TileKey& key)
{
    return {FirstWords<N>(key.Words()), &key};
}

template <size_t N> size_t TileKeyWordsHash<N>::Of(const std::array<uint32_t, N>& words)
{
    // The words' bytes in little-endian order: on such a machine, the words themselves.
    if constexpr (std::endian::native == std::endian::little)
        return Utility::MurmurHash2(words.data(), static_cast<uint32_t>(N * 4), KeySeed);
    // Other machines lay the bytes out lowest first by hand, so 0x11223344 is hashed as 44 33 22
    // 11 and gives the same hash on both kinds.
    uint8_t bytes[N * 4];
    for (size_t i = 0; i < N; ++i)
        for (size_t b = 0; b < 4; ++b) bytes[i * 4 + b] = static_cast<uint8_t>(words[i] >> (8 * b));
    return Utility::MurmurHash2(bytes, static_cast<uint32_t>(sizeof(bytes)), KeySeed);
}
// The header calls Of but has no body for it, so the key lengths in use are instantiated here. A
// map with another length needs a line of its own.
template struct TileKeyWordsHash<4>;
template struct TileKeyWordsHash<6>;
template struct TileKeyWordsHash<19>;

TileSet::TileSet()
{
    Clear();
}

void TileSet::Clear()
{
    Reset(byEdgesAndSize_);
    Reset(sizesByLabel_);
    Reset(byLabelAndKey_);
    Reset(sizesByLabelAndEdges_);
}

void TileSet::Load(const std::wstring& listPath)
{
    // Paths are compared as plain text, so another spelling of the same file counts as a different
    // list.
    if (listPath == listPath_) return;
    Clear();
    listPath_ = listPath;
    std::unique_ptr<File::FileStream> stream;
    try {
        // Only the opening is guarded. The missing file is logged and passed on to the caller,
        // unlike a missing tile, which AddTile logs and leaves out.
        stream = File::OpenFileStream(listPath);
    } catch (const File::FileNotFound& missing) {
        Log(L"File not found: " + Platform::WideFromUtf8(missing.what()));
        throw;
    }
    Read(*stream);
}

// Adds to what is already indexed; Load does the clearing. A line holds an optional weight, the
// path in quotes and an optional orientation name: 2 "a/b" gives weight 2, path a/b and any
// orientation.
void TileSet::Read(std::wistream& in)
{
    std::wstring line;
    while (std::getline(in, line, L'\n')) {
        const size_t first = line.find(L'"');
        const size_t last = line.rfind(L'"');
        // No quote, or one alone: no path.
        if (first == std::wstring::npos || first == last) continue;
        // Taking the first and the last quote leaves what stands before and after them as weight
        // and orientation, and a quote inside the path stays part of it.
        const std::wstring weightText = Utility::TrimWhitespace(std::wstring_view(line).substr(0, first));
        const std::wstring orientationText = Utility::TrimWhitespace(std::wstring_view(line).substr(last + 1));
        const uint32_t weight = weightText.empty() ? 1 : ParseUnsigned(weightText);
        const uint32_t orientation =
            orientationText.empty() ? Utility::kAnyOrientation : Utility::OrientationFromName(orientationText);
        AddTile(line.substr(first + 1, last - first - 1), weight, orientation);
    }
}

// Indexes the tile once for each allowed orientation, under the key turned that way. Four indexes
// are filled side by side: choices by edges and size, choices by label and full key, sizes by
// label and edges, and sizes by label.
void TileSet::AddTile(const std::wstring& tilePath, uint32_t weight, uint32_t orientation)
{
    TileHandle tile;
    try {
        tile = GetTileResource(tilePath);
    } catch (const File::FileNotFound& missing) {
        // A tile that fails to load costs only its own entry; the rest of the list is still read.
        Log(Platform::WideFromUtf8(missing.what()));
        return;
    } catch (const Resource::Exception& error) {
        Log(error.Details());
        return;
    }
    // A copy, so dropping ground types below leaves the shared tile resource untouched. Because it
    // happens before the key is turned, no orientation is indexed with them, and a full key that
    // still names one finds nothing.
    TileKey key = tile->data.key;
    for (GroundTypeHandle& ground : key.groundTypes)
        if (ground && ground->data.flag5) ground = GroundTypeHandle();
    // Both ways round are recorded whatever orientation the entry allows, so this set can hold a
    // size that no choice of this tile has.
    allSizes_.insert({key.width, key.height});
    allSizes_.insert({key.height, key.width});
    const std::wstring& label = tile->data.label;
    // The label's own indexes, looked up once: where the loop first needs each.
    TileKeyMap<19, TileChoices>* byLabelAndKey = nullptr;
    TileKeyMap<4, TileSizes>* sizesByEdges = nullptr;
    TileSizes* sizesOfLabel = nullptr;
    for (uint32_t o = 0; o < Utility::kOrientationCount; ++o) {
        if (orientation != Utility::kAnyOrientation && o != orientation) continue;
        const TileKey k = MakeOrientedTileKey(key, o);
        const TileSize size{k.width, k.height};
        // Totals stay below 2^31 for the draw: an entry that would pass it is left out.
        const std::array<uint32_t, 19> words = k.Words();
        // Both lists are fetched before the check because the weight must fit in both; it is added
        // to both or to neither.
        TileChoices& byEdges = Slot(byEdgesAndSize_, k, words);
        if (!byLabelAndKey) byLabelAndKey = &byLabelAndKey_[label];
        TileChoices& byKey = Slot(*byLabelAndKey, k, words);
        // The sum is taken in 64 bits, where it cannot wrap. A total of 2147483000 and a weight of
        // 1000 make 2147484000, so that orientation is left out, while the others are still tried.
        if (uint64_t(byEdges.Total()) + weight > MaxWeightTotal || uint64_t(byKey.Total()) + weight > MaxWeightTotal) {
            Log(L"Tile weights add up to more than 2147483647: " + tilePath);
            continue;
        }
        if (!sizesByEdges) sizesByEdges = &sizesByLabelAndEdges_[label];
        // Made only after the weight check, so a label appears in Labels() only once a tile has
        // been indexed under it.
        if (!sizesOfLabel) sizesOfLabel = &sizesByLabel_[label];
        Slot(*sizesByEdges, k, words).insert(size);
        sizesOfLabel->insert(size);
        // If two orientations turn the tile into the same key, it stands in that key's list twice,
        // with its weight counted both times.
        const TileChoice choice{tile, o, weight};
        byEdges.Add(choice);
        byKey.Add(choice);
    }
}

// A miss returns the shared empty set, so callers need no null check. A reference to a real set
// lasts until the indexes are cleared for another list.
const TileSizes& TileSet::FindSizes(const EdgeTypeHandle (&edges)[4], const std::wstring& label) const
{
    static const TileSizes none;
    const auto byLabel = sizesByLabelAndEdges_.find(label);
    if (byLabel == sizesByLabelAndEdges_.end()) return none;
    // Only the edges are filled in, because the 4-word probe compares nothing else.
    TileKey key;
    for (int n = 0; n < 4; ++n) key.edges[n] = edges[n];
    const auto found = byLabel->second.find(TileKeyProbe<4>::Of(key));
    return found == byLabel->second.end() ? none : found->second;
}

// Matches the whole key, ground types included, within one label. Null means that nothing is
// indexed there; the pointer lasts until the indexes are cleared.
const TileChoices* TileSet::FindTiles(const TileKey& orientedKey, const std::wstring& label) const
{
    const auto byLabel = byLabelAndKey_.find(label);
    if (byLabel == byLabelAndKey_.end()) return nullptr;
    const auto found = byLabel->second.find(TileKeyProbe<19>::Of(orientedKey));
    return found == byLabel->second.end() ? nullptr : &found->second;
}

// Looks across all labels and ignores ground types, so the list may mix tiles that FindTiles would
// keep apart.
const TileChoices* TileSet::FindByEdgesAndSize(const TileKey& orientedKey) const
{
    const auto found = byEdgesAndSize_.find(TileKeyProbe<6>::Of(orientedKey));
    return found == byEdgesAndSize_.end() ? nullptr : &found->second;
}

const TileSizes* TileSet::SizesByLabel(const std::wstring& label) const
{
    const auto found = sizesByLabel_.find(label);
    return found == sizesByLabel_.end() ? nullptr : &found->second;
}

std::vector<std::wstring> TileSet::Labels() const
{
    std::vector<std::wstring> labels;
    for (const auto& entry : sizesByLabel_) labels.push_back(entry.first);
    return labels;
}

}  // namespace Terrain
