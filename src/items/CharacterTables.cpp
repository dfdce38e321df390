// The character class names and the character experience table.
#include "items/CharacterTables.h"

#include "Resource/ResourceManager.h"

#include <array>

namespace Items {

namespace {

std::vector<std::wstring> classNames;
Data::ExperienceThresholds experienceTable{};
// Tells a filled table from the zeroed initial one, so that the getter fills it only once.
bool experienceFilled = false;

}  // namespace

void InitCharacterTables()
{
    auto& manager = Resource::GetDefaultResourceManager();
    const auto characters = Data::GetCharactersTable(manager);
    const Data::PerClassTables perClass = Data::BuildPerClassTables(*characters);
    // The names are copied out because perClass is local to this call.
    classNames.assign(perClass.names.begin(), perClass.names.end());
    experienceTable = Data::BuildExperienceThresholds(*Data::GetExperienceLevelsTable(manager));
    experienceFilled = true;
}

const std::vector<std::wstring>& CharacterClassNames()
{
    return classNames;
}

const Data::ExperienceThresholds& CharacterExperienceTable()
{
    if (!experienceFilled) InitCharacterTables();
    return experienceTable;
}

uint32_t LevelFromExperience(const Data::ExperienceThresholds& thresholds, uint32_t experience)
{
    // thresholds[level] is where level + 1 begins. With thresholds[1] = 500 and thresholds[2] =
    // 1500, an experience of 499 gives level 1, while 500 fails the first test and gives level 2.
    for (uint32_t level = 1; level < Data::MaxCharacterLevel; ++level)
        if (experience < thresholds[level]) return level;
    return Data::MaxCharacterLevel;
}

uint32_t LevelFromExperience(uint32_t experience)
{
    return LevelFromExperience(CharacterExperienceTable(), experience);
}

std::wstring_view CharacterClassPath(uint32_t classIndex)
{
    static constexpr std::array<std::wstring_view, 7> Paths = {
        L"Metadata/Characters/StrDexInt/StrDexInt", L"Metadata/Characters/Str/Str",
        L"Metadata/Characters/Dex/Dex",             L"Metadata/Characters/Int/Int",
        L"Metadata/Characters/StrDex/StrDex",       L"Metadata/Characters/StrInt/StrInt",
        L"Metadata/Characters/DexInt/DexInt"};
    // The position in the array is the class index, so the order of the paths must not change.
    return classIndex < Paths.size() ? Paths[classIndex] : std::wstring_view();
}

std::wstring_view ClassAttributeSuffix(uint32_t classIndex)
{
    const std::wstring_view path = CharacterClassPath(classIndex);
    // For an unknown class the path is empty and rfind returns npos. Adding 1 wraps that to 0, so
    // substr takes an empty view instead of throwing.
    return path.substr(path.rfind(L'/') + 1);
}

std::wstring CharacterClassText(const Data::DataTable<Data::Characters_Row>& table, uint32_t classIndex)
{
    const std::wstring_view path = CharacterClassPath(classIndex);
    // Returns before the table is searched for an empty id.
    if (path.empty()) return {};
    const auto row = table.FindById(path);
    return row ? std::wstring(row->PortraitImage) : std::wstring();
}

}  // namespace Items
