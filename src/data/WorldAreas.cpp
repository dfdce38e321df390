// Rules read from world area rows: topology choice, golden chests and labels.
#include "data/WorldAreas.h"

#include "Resource/Exception.h"
#include "app/Random.h"
#include "app/Strings.h"

namespace Data {

// Answers questions about a world area row without changing it: which topology to use, whether a
// golden chest appears and what text to show. The functions keep no state between calls and do not
// call one another.
TopologyKind TopologyKindOf(std::wstring_view file)
{
    // The last dot counts and stays in the extension, so "a.b.DGR" gives ".dgr" and Dungeon.
    const size_t dot = file.rfind(L'.');
    if (dot == std::wstring_view::npos) return TopologyKind::Unknown;
    const std::wstring extension = Utility::ToLower(file.substr(dot));
    if (extension == L".dgr") return TopologyKind::Dungeon;
    if (extension == L".tgr") return TopologyKind::Outdoor;
    if (extension == L".arl") return TopologyKind::Arl;
    return TopologyKind::Unknown;
}

RowRef<Topologies_Row> ChooseTopology(const WorldAreas_Row& area)
{
    // An empty list has no index to draw, so it must be refused before RandomBelow.
    if (area.Topologies.empty()) {
        Resource::Exception error{std::wstring(area.Id)};
        error << NoTopologiesMessage;
        throw error;
    }
    const uint32_t count = static_cast<uint32_t>(area.Topologies.size());
    return area.Topologies[Utility::RandomBelow(count)];
}

bool RollGoldenChest(const WorldAreas_Row& area)
{
    // The draw is 0 to 99: a chance of 25 wins on 0 to 24, 0 never wins, and 100 or more always
    // does.
    return Utility::RandomBelow(100) < area.GoldenChestChance;
}

std::wstring AreaTransitionLabel(const WorldAreas_Row& target, const WorldAreas_Row* current)
{
    std::wstring label;
    // With no current area this is null, so any difficulty the target has is shown. Rows are
    // compared by address, not by Id.
    const Difficulties_Row* currentDifficulty = current ? current->Difficulty.Get() : nullptr;
    if (target.Difficulty && target.Difficulty.Get() != currentDifficulty) {
        label += target.Difficulty->Id;
        label += L' ';
    }
    label += target.Name;
    return label;
}

std::wstring AreaLevelLine(const WorldAreas_Row& area)
{
    if (area.IsTown) return L"Town";
    return L"Monster level: " + std::to_wstring(area.MonsterLevel);
}

// The loaders of the tables declared in WorldAreas.h.
DKR_INSTANTIATE_TABLE(Topologies)
DKR_INSTANTIATE_TABLE(Shrines)
DKR_INSTANTIATE_TABLE(WorldAreas)

}  // namespace Data
