// The ground type reader and the material kind table.
#include "terrain/GroundType.h"

#include <map>

#include "file/FileAccess.h"
#include "terrain/TextReader.h"

namespace Terrain {

// Reads a ground type from text and tells whether two of them conflict. The reader takes the name,
// up to five flags and a quoted material name in that order, and flags after the first missing one
// keep the struct's defaults.
int32_t GroundMaterialKind(std::wstring_view name)
{
    static const std::map<std::wstring_view, int32_t> kinds = {
        {L"HideRoof", 1}, {L"ShallowWater", 2}, {L"DeepWater", 3}, {L"Dirt", 4},   {L"DirtGrass", 5}, {L"Grass", 6},
        {L"TallGrass", 7}, {L"DrySand", 8},     {L"WetSand", 9},   {L"Mud", 10},   {L"Wood", 11},     {L"Gravel", 12},
        {L"Stone", 13},    {L"StonyPath", 14},  {L"Carpet", 15},   {L"Metal", 16},
    };
    const auto found = kinds.find(name);
    return found == kinds.end() ? 0 : found->second;
}

GroundType GroundType::Read(std::wistream& in, const std::wstring& path)
{
    TextReader reader(in, path);
    GroundType ground;
    ground.name = reader.RequireWord(L"Unable to read ground type name");
    // Each flag is optional; the first one missing or malformed ends them all.
    for (uint8_t* flag : {&ground.flag1, &ground.flag2, &ground.flag3, &ground.flag4, &ground.flag5}) {
        if (!reader.Boolean(*flag)) break;
    }
    std::wstring material;
    // Skipped once the reader has failed. The kind then stays 0, as it does for a name the table
    // lacks.
    if (!reader.Failed() && reader.Quoted(material)) ground.materialKind = GroundMaterialKind(material);
    return ground;
}

GroundType GroundType::ReadFile(const std::wstring& path)
{
    return ReadTextFile<GroundType>(path);
}

GroundTypeHandle GetGroundTypeResource(const std::wstring& path, Resource::ResourceManager& manager)
{
    return GetTerrainResource<GroundType>(path, manager);
}

bool GroundTypesConflict(const GroundTypeHandle& a, const GroundTypeHandle& b)
{
    // Equal handles return first, so a ground never conflicts with itself, even with flag 4 clear.
    // Otherwise one clear flag is enough: an unset handle conflicts with a ground whose flag 4 is
    // clear, but not with one whose flag 4 is set.
    if (a == b) return false;
    return (a && a->data.flag4 == 0) || (b && b->data.flag4 == 0);
}

}  // namespace Terrain
