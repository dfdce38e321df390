// The edge type reader, chirality and the connection rule.
#include "terrain/EdgeType.h"

#include <algorithm>
#include <vector>

#include "terrain/TextReader.h"

namespace Terrain {

namespace {

// The edge types being read on this thread, outermost first: an inner split edge that
// names one of them would make a chain that never ends.
// Each entry is the path its reader was given, alive while that reader runs.
thread_local std::vector<const std::wstring*> readingChain;

// Keeps the reading chain in step with the nested readers. The destructor also runs when a reader
// throws, so a failed file does not stay on the chain. Copying is disabled because a copy would
// remove an entry it never added.
class ChainEntry {
public:
    explicit ChainEntry(const std::wstring& path) { readingChain.push_back(&path); }
    ~ChainEntry() { readingChain.pop_back(); }
    ChainEntry(const ChainEntry&) = delete;
    ChainEntry& operator=(const ChainEntry&) = delete;
};

// The bare word wildcard gives an unset handle. The length check keeps a lone quote character from
// counting as both the opening and the closing quote.
GroundTypeHandle ReadSide(TextReader& reader)
{
    std::wstring word;
    if (!reader.Word(word)) reader.Fail(L"Unexpected end of file when expecting filename of ground type or \"wildcard\".");
    if (word == L"wildcard") return {};
    if (word.size() >= 2 && word.front() == L'"' && word.back() == L'"') word = word.substr(1, word.size() - 2);
    return GetGroundTypeResource(word);
}

}  // namespace

EdgeType EdgeType::Read(std::wistream& in, const std::wstring& path)
{
    TextReader reader(in, path);
    if (reader.Failed()) reader.Fail(L"Unable to open file");
    // Must stand before any inner edge is loaded: loading one can start another Read on this
    // thread, and that reader finds loops by looking through the chain.
    const ChainEntry entry(path);
    EdgeType edge;
    reader.Word(edge.name);
    edge.groundTypeA = ReadSide(reader);
    edge.groundTypeB = ReadSide(reader);
    reader.Unsigned(edge.chiral);
    reader.Unsigned(edge.size);
    if (edge.size != 1 && edge.size != 3) reader.Fail(L"Bad edge size");
    reader.Boolean(edge.edgeFlag);
    std::wstring word;
    reader.Word(word);

    if (word == L"virtual") {
        edge.isVirtual = 1;
        const wchar_t* const virtualDataError = L"Unable to load virtual terrain edge type data.";
        for (int k = 1; k <= 2; ++k) {
            std::wstring inner;
            if (!reader.Word(inner)) reader.Fail(virtualDataError);
            // The path is on the chain itself, so this test has to come first for an edge naming
            // itself to get its own message.
            if (inner == path) {
                throw reader.Error(L"Inner split edge ") << k << L" is the same edge as the parent";
            }
            const auto from = std::find_if(readingChain.begin(), readingChain.end(),
                                           [&inner](const std::wstring* reading) { return *reading == inner; });
            if (from != readingChain.end()) {
                Resource::Exception loop = reader.Error(L"Inner split edge ");
                loop << k << L" loops back:";
                // Lists the loop from the repeated edge onward. If X is reading A, A is reading B
                // and B names A, the text ends in "A -> B -> A" and X is left out.
                for (auto at = from; at != readingChain.end(); ++at) loop << L" " << **at << L" ->";
                loop << L" " << inner;
                throw loop;
            }
            (k == 1 ? edge.innerSplitEdgeA : edge.innerSplitEdgeB) = GetEdgeTypeResource(inner);
            reader.Boolean(k == 1 ? edge.innerChiralityA : edge.innerChiralityB);
        }
        reader.Unsigned(edge.virtualValue1);
        reader.Unsigned(edge.virtualValue2);
        if (reader.Failed()) reader.Fail(virtualDataError);
        // Virtual edges end here, so their optional flags, third ground type and wall mark keep
        // the defaults.
        return edge;
    }

    // Up to two optional booleans, ended early by a path (every content path begins
    // with "M"), then the optional third ground type.
    for (uint8_t* flag : {&edge.optionalFlag1, &edge.optionalFlag2}) {
        if (reader.Failed()) break;
        // A path stays in word, untouched by the remaining passes, and is loaded as the third
        // ground type below. For "1 0 M..." both flags are read first; for "1 M..." the second
        // flag stays 0.
        if (!word.empty() && word.front() == L'M') continue;
        if (!ParseBooleanWord(word, *flag)) {
            // A word that is neither a boolean nor a path marks the stream as failed, which skips
            // the third ground type. The edge is still returned with what was read so far.
            in.setstate(std::ios::failbit);
            break;
        }
        reader.Word(word);
    }
    if (!reader.Failed()) edge.thirdGroundType = GetGroundTypeResource(word);
    if (edge.name.find(L"Wall") != std::wstring::npos && !edge.groundTypeA && !edge.groundTypeB) edge.wall = 1;
    return edge;
}

EdgeType EdgeType::ReadFile(const std::wstring& path)
{
    return ReadTextFile<EdgeType>(path);
}

bool EdgeType::IsChiral() const
{
    // Different ground on the two sides is enough, since mirroring swaps them.
    if (chiral != 0 || groundTypeA != groundTypeB) return true;
    if (!isVirtual) return false;
    if (innerSplitEdgeA != innerSplitEdgeB) return true;
    // With the same inner edge twice, the whole is chiral when that edge is chiral and both halves
    // have the same chirality flag; with differing flags it is not. Two unset inner edges give
    // false.
    return innerSplitEdgeA && innerSplitEdgeA->data.IsChiral() && innerChiralityA == innerChiralityB;
}

EdgeTypeHandle GetEdgeTypeResource(const std::wstring& path, Resource::ResourceManager& manager)
{
    return GetTerrainResource<EdgeType>(path, manager);
}

bool IsWildcardOrUnsetEdge(const EdgeTypeHandle& edge)
{
    return !edge || edge->data.name == WildcardEdgeName;
}

bool EdgeTypesConnect(const EdgeTypeHandle& a, const EdgeTypeHandle& b)
{
    const bool aVirtual = a && a->data.isVirtual;
    const bool bVirtual = b && b->data.isVirtual;
    // Two unset handles are equal and therefore connect.
    if (!aVirtual && !bVirtual) return a == b;
    if (aVirtual && !bVirtual) return b == a->data.innerSplitEdgeA || b == a->data.innerSplitEdgeB;
    if (!aVirtual) return a == b->data.innerSplitEdgeA || a == b->data.innerSplitEdgeB;
    // Compares the four pairs of inner edges. This goes one level deep: an inner edge that is
    // itself virtual is compared as a whole and not split further.
    for (const EdgeTypeHandle* x : {&a->data.innerSplitEdgeA, &a->data.innerSplitEdgeB})
        for (const EdgeTypeHandle* y : {&b->data.innerSplitEdgeA, &b->data.innerSplitEdgeB})
            if (*x == *y) return true;
    return false;
}

}  // namespace Terrain
