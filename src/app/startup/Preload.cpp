// The asset preload and its fixed lists.
#include "app/startup/Preload.h"

#include "animation/EffectPack.h"
#include "animation/ParticleEffect.h"
#include "audio/SoundResources.h"
#include "data/BaseItemTypes.h"
#include "data/ItemVisualTables.h"
#include "data/Tables.h"
#include "ingameui/ClientItemRegistration.h"
#include "items/ItemRegistration.h"
#include "objects/GameObject.h"
#include "objects/AnimatedObjectType.h"

namespace Startup {

// Loads a fixed set of resources ahead of play and keeps a counted handle for each, so they stay
// in memory until the handles are cleared. PreloadAssets walks the three name lists, then the
// table rows, asking a getter in PreloadSources for each resource and calling the pump in between;
// it knows nothing of the loaders itself. DefaultPreloadSources ties those getters to the loaders
// and the data tables. A name listed twice, such as click_01_down.ogg, adds a second handle.
const std::array<const wchar_t*, 20> kPreloadSounds = {
    L"Audio/Sound Effects/StereoLevelUp.ogg",
    L"Audio/Sound Effects/levelup.ogg",
    L"Audio/Sound Effects/ItemSounds/item_drop_small.ogg",
    L"Audio/Sound Effects/Misc/Quest_State_Advance.ogg",
    L"Audio/Sound Effects/Misc/Quest_State_Complete.ogg",
    L"Audio/Sound Effects/UI/allocate_passive.ogg",
    L"Audio/Sound Effects/UI/click_01_up.ogg",
    L"Audio/Sound Effects/WeaponSwinging/Unarmed/unarmed_06.ogg",
    L"Audio/Sound Effects/CharacterSounds/Low_Life/S_Heart_Beat_01.ogg",
    L"Audio/Sound Effects/Misc/Skill_Gem_Up.ogg",
    L"Audio/Sound Effects/Misc/Quest_State_Complete.ogg",
    L"Audio/Sound Effects/Misc/Quest_State_Advance.ogg",
    L"Audio/Sound Effects/Misc/Skill_Gem_Level_Button.ogg",
    L"Audio/Sound Effects/UI/click_05_down.ogg",
    L"Audio/Sound Effects/UI/click_05_up.ogg",
    L"Audio/Sound Effects/UI/click_01_up.ogg",
    L"Audio/Sound Effects/UI/click_02_down.ogg",
    L"Audio/Sound Effects/UI/click_02_up.ogg",
    L"Audio/Sound Effects/UI/click_01_down.ogg",
    L"Audio/Sound Effects/UI/click_01_down.ogg",
};

// The $(...) parts are passed to the sound group getter as they stand; nothing here expands them.
// The size is repeated in the header's extern declaration, so adding an entry means changing both
// numbers.
const std::array<const wchar_t*, 15> kPreloadSoundGroups = {
    L"Audio/Sound Effects/Elemental/Fire$(#).oggSG",
    L"Audio/Sound Effects/Elemental/Cold$(#).oggSG",
    L"Audio/Sound Effects/Elemental/Lightning$(#).oggSG",
    L"Audio/Sound Effects/Elemental/Chaos_Damage_0$(#).oggSG",
    L"Audio/Sound Effects/WeaponImpacts/$(weapon)/$(armour)_$(hit_success)_$(#).oggSG",
    L"Audio/Sound Effects/WeaponImpacts/Critical/Critical_Flesh_$(#).oggSG",
    L"Audio/Sound Effects/WeaponImpacts/Critical/Critical_Ghost_$(#).oggSG",
    L"Audio/Sound Effects/WeaponImpacts/Critical/Critical_Rock_$(#).oggSG",
    L"Audio/Sound Effects/WeaponImpacts/Critical/Critical_Skele_$(#).oggSG",
    L"Audio/Sound Effects/Skills/rupturing_strike/Start_Impact_$(#).oggSG",
    L"Audio/Sound Effects/Skills/Rain_Of_Arrows/RainOfArrows$(#).oggSG",
    L"Audio/Sound Effects/Skills/RaiseSkeleton/Raise_Skelleton_0(#).oggSG",
    L"Audio/Sound Effects/Skills/Ninja_Shotgun/Impact_$(#).oggSG",
    L"Audio/Sound Effects/Skills/Shield_Charge/Push_$(#).oggSG",
    L"Audio/Sound Effects/Skills/SummonSpawn/Raise_Skelleton_0(#).oggSG",
};

// Adjacent literals join at compile time, and a narrow one next to a wide one becomes wide. So
// DKR_BLOOD("blood_impact.pet") becomes
// L"Metadata/Particles/elemental_damages/blood_impacts/blood_impact.pet".
#define DKR_PARTICLE(path) L"Metadata/Particles/" path
#define DKR_BLOOD(path) DKR_PARTICLE("elemental_damages/blood_impacts/" path)
#define DKR_ELEMENTAL(path) DKR_PARTICLE("elemental_damages/" path)
// The 41 must match the number of entries: with fewer, the array would end in null pointers, and
// PreloadAssets would build a std::wstring from null, which is undefined behaviour. One entry too
// many fails to compile.
const std::array<const wchar_t*, 41> kPreloadParticles = {
    DKR_PARTICLE("bloodzombiedeath.pet"),
    DKR_PARTICLE("bonehit.pet"),
    DKR_BLOOD("blood_impact.pet"),
    DKR_BLOOD("blood_impact_spider.pet"),
    DKR_BLOOD("blood_impact_zombie.pet"),
    DKR_BLOOD("blood1_impact.pet"),
    DKR_BLOOD("blood1_impact_spider.pet"),
    DKR_BLOOD("blood1_impact_zombie.pet"),
    DKR_BLOOD("blood2_impact.pet"),
    DKR_BLOOD("blood2_impact_spider.pet"),
    DKR_BLOOD("blood2_impact_zombie.pet"),
    DKR_ELEMENTAL("critical_strikes_ghost.pet"),
    DKR_ELEMENTAL("critical_strikes_ghost_shadow.pet"),
    DKR_ELEMENTAL("critical_strikes_green.pet"),
    DKR_ELEMENTAL("critical_strikes_orange.pet"),
    DKR_ELEMENTAL("critical_strikes_player.pet"),
    DKR_ELEMENTAL("critical_strikes_red.pet"),
    DKR_ELEMENTAL("critical_strikes_rock.pet"),
    DKR_ELEMENTAL("critical_strikes_skele.pet"),
    DKR_ELEMENTAL("critical_strikes_water.pet"),
    DKR_ELEMENTAL("ghost_hit_green.pet"),
    DKR_ELEMENTAL("ghost_hit_purp.pet"),
    DKR_ELEMENTAL("hit_stone.pet"),
    DKR_ELEMENTAL("hit_stone_mud.pet"),
    DKR_ELEMENTAL("water_splash_01.pet"),
    DKR_ELEMENTAL("default_fire_damage.pet"),
    DKR_ELEMENTAL("default_fire_damage2.pet"),
    DKR_ELEMENTAL("default_fire_damage3.pet"),
    DKR_ELEMENTAL("default_cold_damage.pet"),
    DKR_ELEMENTAL("default_cold_damage2.pet"),
    DKR_ELEMENTAL("default_cold_damage3.pet"),
    DKR_ELEMENTAL("default_lightning_damage.pet"),
    DKR_ELEMENTAL("default_lightning_damage2.pet"),
    DKR_ELEMENTAL("default_lightning_damage3.pet"),
    DKR_ELEMENTAL("default_chaos_damage1.pet"),
    DKR_ELEMENTAL("default_chaos_damage2.pet"),
    DKR_ELEMENTAL("default_chaos_damage3.pet"),
    DKR_ELEMENTAL("critical_strikes.pet"),
    DKR_PARTICLE("shield_charge/push_sides.pet"),
    DKR_PARTICLE("frozen_lance/hit_sides.pet"),
    DKR_ELEMENTAL("default_phy_damage3.pet"),
};
#undef DKR_ELEMENTAL
#undef DKR_BLOOD
#undef DKR_PARTICLE

bool PreloadedAssets::Empty() const
{
    return Count() == 0;
}

// Counts handles, not distinct resources, so a name listed twice or a path shared by two table
// rows counts twice. A list added to the struct has to be added here and in Clear, or Empty could
// report true while handles remain.
size_t PreloadedAssets::Count() const
{
    return sounds.size() + soundGroups.size() + particles.size() + itemObjectTypes.size() + itemVisuals.size() +
           gameObjectTypes.size() + animatedObjectTypes.size() + effectPacks.size();
}

// Clearing by hand fixes the release order; the destructor alone would destroy the members in
// reverse, effect packs first.
void PreloadedAssets::Clear()
{
    for (auto* list : {&sounds, &soundGroups, &particles, &itemObjectTypes, &itemVisuals, &gameObjectTypes,
                       &animatedObjectTypes, &effectPacks})
        list->clear();
}

// Appends to the lists without clearing them, so a second run on the same object adds duplicates.
// If a getter or the pump throws, the handles gathered so far stay in assets, and the caller
// decides when to clear them.
void PreloadAssets(PreloadedAssets& assets, const PreloadSources& sources, const std::function<void()>& pump)
{
    const auto loadEach = [&](const auto& names, const PreloadSources::Getter& get,
                              std::vector<Resource::ResourceHandle>& into) {
        for (const auto& name : names) {
            // Stored before the pump runs, so an exception from the pump does not lose the
            // resource just loaded.
            into.push_back(get(name));
            pump();
        }
    };
    loadEach(kPreloadSounds, sources.sound, assets.sounds);
    loadEach(kPreloadSoundGroups, sources.soundGroup, assets.soundGroups);
    loadEach(kPreloadParticles, sources.particle, assets.particles);

    // A row gives one to three handles but a single pump call: with an animated object path and no
    // visual path it adds two handles, then pumps once. The range-for keeps the returned vector
    // alive until the loop ends.
    for (const ItemTypeToPreload& row : sources.baseItemTypes()) {
        assets.itemObjectTypes.push_back(sources.itemObjectType(row.id));
        if (!row.animatedObjectType.empty())
            assets.animatedObjectTypes.push_back(sources.animatedObjectType(row.animatedObjectType));
        if (!row.itemVisual.empty()) assets.itemVisuals.push_back(sources.itemVisual(row.itemVisual));
        pump();
    }
    // Unlike loadEach, this skips empty paths, yet it pumps for them too, so a long run of blank
    // rows does not hold up the messages. Three paths with the middle one empty give two handles
    // and three pump calls.
    const auto loadRows = [&](const std::vector<std::wstring>& paths, const PreloadSources::Getter& get,
                              std::vector<Resource::ResourceHandle>& into) {
        for (const auto& path : paths) {
            if (!path.empty()) into.push_back(get(path));
            pump();
        }
    };
    loadRows(sources.miscObjects(), sources.gameObjectType, assets.gameObjectTypes);
    loadRows(sources.projectiles(), sources.gameObjectType, assets.gameObjectTypes);
    loadRows(sources.miscAnimated(), sources.animatedObjectType, assets.animatedObjectTypes);
    loadRows(sources.buffEffectPacks(), sources.effectPack, assets.effectPacks);
}

namespace {

// The paths in one string column of every row of a table, in row order; the table
// handle goes when the list is made.
template <class Row, class Column> std::vector<std::wstring> ColumnOfEveryRow(Column Row::*column)
{
    // Row and Column are both deduced from the member pointer, so a caller names just the column.
    // The strings are copied into std::wstring, which keeps them usable after the table handle is
    // gone; empty cells are kept, leaving one entry per row.
    const auto table = Data::GetTable<Row>(Resource::GetDefaultResourceManager());
    std::vector<std::wstring> paths;
    for (const Row& row : table->Rows()) paths.emplace_back(row.*column);
    return paths;
}

}  // namespace

PreloadSources DefaultPreloadSources()
{
    PreloadSources s;
    // The manager is looked up when a getter runs, not when the sources are built. The lambda
    // captures nothing, so the getters that copy it hold no reference to this function's locals.
    const auto manager = [] { return &Resource::GetDefaultResourceManager(); };
    s.sound = [=](const std::wstring& n) { return Resource::ResourceHandle(Audio::GetSoundResource(n, *manager())); };
    s.soundGroup = [=](const std::wstring& n) { return Resource::ResourceHandle(Audio::GetSoundGroup(n, *manager())); };
    s.particle = [=](const std::wstring& n) {
        return Resource::ResourceHandle(Animation::GetParticleEffect(n));
    };
    s.itemObjectType = [=](const std::wstring& n) {
        return Resource::ResourceHandle(Items::GetItemObjectType(n, *manager()));
    };
    s.itemVisual = [=](const std::wstring& n) {
        return Resource::ResourceHandle(UI::LoadItemVisualResource(n, *manager()));
    };
    s.gameObjectType = [=](const std::wstring& n) {
        return Resource::ResourceHandle(Game::GetGameObjectType(n, *manager()));
    };
    s.animatedObjectType = [=](const std::wstring& n) {
        return Resource::ResourceHandle(Game::GetAnimatedObjectTypeResource(n, *manager()));
    };
    s.effectPack = [=](const std::wstring& n) {
        return Resource::ResourceHandle(Animation::GetEffectPack(n, *manager()));
    };
    // The item object type's Base component would copy this row; the item model does
    // not exist yet, so the row's visual identity is read from the table directly.
    s.baseItemTypes = [] {
        const auto table = Data::GetTable<Data::BaseItemTypes_Row>(Resource::GetDefaultResourceManager());
        std::vector<ItemTypeToPreload> rows;
        for (const Data::BaseItemTypes_Row& row : table->Rows()) {
            ItemTypeToPreload item{std::wstring(row.Id), {}, {}};
            // A row without a visual identity keeps two empty paths, and PreloadAssets then loads
            // its item object type alone.
            if (const auto* identity = row.ItemVisualIdentity.Get()) {
                item.animatedObjectType = identity->AnimatedObjectFile;
                item.itemVisual = identity->VisualFile;
            }
            rows.push_back(std::move(item));
        }
        return rows;
    };
    s.miscObjects = [] { return ColumnOfEveryRow(&Data::MiscObjects_Row::ObjectType); };
    // The Id column serves as the path here: PreloadAssets hands it to the game object type
    // getter.
    s.projectiles = [] { return ColumnOfEveryRow(&Data::Projectiles_Row::Id); };
    s.miscAnimated = [] { return ColumnOfEveryRow(&Data::MiscAnimated_Row::AnimatedObjectFile); };
    s.buffEffectPacks = [] { return ColumnOfEveryRow(&Data::BuffDefinitions_Row::EffectPack); };
    return s;
}

}  // namespace Startup
