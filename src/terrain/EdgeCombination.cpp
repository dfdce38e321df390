// The edge combination file reader.
#include "terrain/EdgeCombination.h"

#include "terrain/TextReader.h"

namespace Terrain {

namespace {

// After an opening quote: the name up to the closing one; false when the closing
// quote is missing (the file ends first).
bool ReadName(std::wistream& in, std::wstring& out)
{
    std::getline(in, out, L'"');
    return in.good();
}

// The next non-blank unit is an opening quote (taken) and the name after it reads.
bool ReadQuotedName(std::wistream& in, std::wstring& out)
{
    if (SkipWhitespace(in) != L'"') return false;
    in.get();
    return ReadName(in, out);
}

}  // namespace

EdgeCombinationTable EdgeCombinationTable::Read(std::wistream& in, const std::wstring& path)
{
    TextReader reader(in, path);
    if (!in.good()) reader.Fail(L"Could not find file \"" + path + L"\".");
    if (!reader.Expect(L"version")) reader.Fail(L"Bad start of file");
    if (!reader.Expect(L"1")) reader.Fail(L"Invalid version number");
    EdgeCombinationTable table;
    for (;;) {
        if (SkipWhitespace(in) != L'"' || in.fail()) break;
        in.get();
        std::wstring first;
        std::wstring second;
        std::wstring output;
        if (!ReadName(in, first)) break;
        if (!ReadQuotedName(in, second)) reader.Fail(L"Could not read second input filename in ECF");
        if (!ReadQuotedName(in, output)) reader.Fail(L"Could not read output filename in ECF");
        table.combinations[{first, second}] = output;
        table.combinations[{second, first}] = output;
    }
    return table;
}

EdgeCombinationTable EdgeCombinationTable::ReadFile(const std::wstring& path)
{
    return ReadTextFile<EdgeCombinationTable>(path);
}

EdgeCombinationHandle GetEdgeCombinationResource(const std::wstring& path, Resource::ResourceManager& manager)
{
    return GetTerrainResource<EdgeCombinationTable>(path, manager);
}

const std::wstring& FindEdgeCombination(const std::wstring& first, const std::wstring& second,
                                        const EdgeCombinationTable& table)
{
    static const std::wstring none;
    const auto found = table.combinations.find({first, second});
    return found == table.combinations.end() ? none : found->second;
}

}  // namespace Terrain
