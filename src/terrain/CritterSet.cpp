// The critter set reader (versions 2 and 3), its variant filters and the choice.
#include "terrain/CritterSet.h"

namespace Terrain {

namespace {

// Parses a critter set through the frame shared with decal sets and keeps, beside each list as
// read, one filtered copy for each of the variants 0-6. A choice then only picks the right copy
// and draws from it; names are tested while reading and not at the draw. Named sections are
// filtered as each one ends, the default list once the file is read.
CritterList Filtered(const CritterList& list, uint32_t variant)
{
    CritterList kept;
    for (const CritterChoice& choice : list.Entries())
        if (CritterVariantKeeps(variant, choice.name)) kept.Add(choice);
    return kept;
}

}  // namespace

bool CritterVariantKeeps(uint32_t variant, const std::wstring& name)
{
    const bool female = variant == 0 || variant == 3;
    // A name with neither ending stays for every variant: variant 3 drops "rat/female" but keeps
    // "rat/male" and "rat".
    return !name.ends_with(female ? L"/female" : L"/male");
}

CritterSet CritterSet::Read(std::wistream& in, const std::wstring& path)
{
    TextReader reader(in, path);
    CritterSet set;
    uint32_t version = 0;
    const auto checkVersion = [&](uint32_t read) {
        if (read != 2 && read != 3) throw reader.Error(L"Invalid version: expected: [2-3], actual: ") << read;
        version = read;
    };
    const auto readLine = [&](uint32_t line, const std::wstring& section) {
        const std::wstring where = L" #" + std::to_wstring(line) + L" for " + section;
        CritterChoice choice;
        choice.weight = reader.RequireUnsigned(L"Could not read weight" + where);
        choice.name = ReadOptionalQuoted(reader);
        if (reader.Failed()) reader.Fail(L"Could not read critter name" + where);
        // Version 2 lines have no such word, so the read must be skipped or every later field
        // would shift by one.
        if (version == 3 && !ReadFloatWord(in, choice.packMinRadius))
            reader.Fail(L"Could not read critter pack min radius" + where);
        if (!ReadFloatWord(in, choice.packMaxRadius)) reader.Fail(L"Could not read critter pack max radius" + where);
        choice.packMinCount = reader.RequireUnsigned(L"Could not read critter pack min num critters" + where);
        choice.packMaxCount = reader.RequireUnsigned(L"Could not read critter pack max num critters" + where);
        return choice;
    };
    const auto afterSection = [&](const std::wstring& name) {
        // The copies are rebuilt from the whole list, not appended to. A ground type named twice
        // in the file adds to one list, and its copies then hold each critter once.
        for (uint32_t v = 0; v < CritterVariantCount; ++v)
            set.variantByGroundType[v][name] = Filtered(set.byGroundType[name], v);
    };
    ReadDecorationFile(reader, set.density, L"Could not read critter density", set.defaultList, set.byGroundType,
                       checkVersion, readLine, afterSection);
    for (uint32_t v = 0; v < CritterVariantCount; ++v) set.variantDefaultLists[v] = Filtered(set.defaultList, v);
    return set;
}

CritterSet CritterSet::ReadFile(const std::wstring& path)
{
    return ReadTextFile<CritterSet>(path);
}

const CritterChoice& ChooseCritter(const CritterSet& set, const GroundTypeHandle& ground, uint32_t variant)
{
    // Also keeps the index below within the arrays, which hold no entry for variant 7.
    if (variant >= CritterVariantCount) return ChooseDecoration(set.defaultList, set.byGroundType, ground);
    return ChooseDecoration(set.variantDefaultLists[variant], set.variantByGroundType[variant], ground);
}

CritterSetHandle GetCritterSetResource(const std::wstring& path, Resource::ResourceManager& manager)
{
    return GetTerrainResource<CritterSet>(path, manager);
}

}  // namespace Terrain
