// The game data an item's values, requirements and description read, written for a
// test: a Stats table of every stat id up to 1240 ("s1", "s2", ...) with the item-local
// ones flagged, a mod per stat (its key the stat id, its one value that stat), the
// flask bonus buffs, and a skill gem with its levels, tags and granted effect. Items are
// given their mods by writing and reading them back, as they arrive from the server.
#pragma once

#include "ItemTypeFixture.h"
#include "TableFixtures.h"
#include "content/ItemContentRows.h"
#include "items/Item.h"
#include "support/MemoryStream.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Items::Testing {

using StatValues = std::vector<std::pair<uint32_t, int32_t>>;

inline constexpr uint32_t StatCount = 1240;
inline constexpr const wchar_t* GemPath = L"Metadata/Items/Gems/Ember";
// The gem's levels 1 to 20 (the granted effect's too) and their thresholds. Its level
// rows need character level 2 x L, attribute level L and name monster row L - 1, of
// which there are 15.
inline constexpr uint32_t GemLevels = 20;
inline uint32_t GemThreshold(uint32_t level) { return level <= 1 ? 0 : 100 * (level - 1) * (level - 1); }

class ItemContent {
public:
    // Base item types (the gem first, then `paths`), with ComponentArmour rows for
    // `armour` paths (reduction, evasion, energy shield).
    explicit ItemContent(const std::vector<const wchar_t*>& paths = {},
                         const std::vector<std::pair<const wchar_t*, std::array<int32_t, 3>>>& armour = {})
    {
        using Data::NoRowIndex;
        PutLooks(tables_, {0});  // the plain look that items without one are written with
        tables_.Put<Data::Stats_Row>(TestContent::StatRows(StatCount, IsLocal));
        tables_.Put<Data::BuffDefinitions_Row>(BuffRows());
        tables_.Put<Data::Tags_Row>(Data::Testing::IdRows(8, {L"tag"}));
        // Granted effects: Ember (no stats), Blaze (an active skill with stats) and Boost (a
        // support), each a skill gem row of its own on the one gem base type.
        Data::TableWriter effects(29);
        for (const wchar_t* name : {L"Ember", L"Blaze", L"Boost"}) {
            const uint32_t e = effects.AddRow();
            effects.String(e, 0, name);
            effects.U32(e, 9, 8);
            effects.String(e, 13, L"");
            effects.I32(e, 17, 3);
            effects.U32(e, 25, 8);
        }
        tables_.Put<Data::GrantedEffects_Row>(effects);
        // The gem's active skill: a spell (type 2) cast in 0.75 s.
        Data::TableWriter active(70);
        const uint32_t spell = active.AddRow();
        active.String(spell, 0, L"Ember");
        active.String(spell, 8, L"");
        active.String(spell, 12, L"Ember");
        active.I32(spell, 28, 750);
        active.U32List(spell, 32, std::vector<uint32_t>{2, 10});
        active.U32List(spell, 40, {});
        active.Ref(spell, 57, NoRowIndex);
        const uint32_t blaze = active.AddRow();
        active.String(blaze, 0, L"Blaze");
        active.String(blaze, 8, L"Sets the ground ablaze.");
        active.String(blaze, 12, L"Blaze");
        active.U32List(blaze, 32, std::vector<uint32_t>{10});
        active.U32List(blaze, 40, {});
        active.Ref(blaze, 57, NoRowIndex);
        tables_.Put<Data::ActiveSkills_Row>(active);
        Data::TableWriter levels(124);
        for (uint32_t effect = 0; effect < 3; ++effect)
        for (uint32_t level = 1; level <= GemLevels; ++level) {
            const uint32_t r = levels.AddRow();
            levels.Ref(r, 0, effect);
            levels.U32(r, 8, level);
            levels.Ref(r, 52, effect == 0 ? spell : effect == 1 ? blaze : NoRowIndex);
            GemLevelStats(levels, r, effect, level);
            // Mana cost 4 + L; from level 5 a cooldown of 2.5 s with two uses; critical
            // chance 5.5%; damage effectiveness 2 x L.
            levels.I32(r, 92, 100);
            levels.I32(r, 96, static_cast<int32_t>(4 + level));
            levels.I32(r, 100, 2);
            levels.I32(r, 104, level >= 5 ? 2500 : 0);
            levels.I32(r, 108, 550);
            levels.I32(r, 112, static_cast<int32_t>(2 * level));
            levels.U32(r, 60, level - 1);
            levels.U32(r, 68, 2 * level);
            levels.U32(r, 72, level);
        }
        tables_.Put<Data::GrantedEffectsPerLevel_Row>(levels);
        Data::TableWriter mods = TestContent::ModRows(StatCount);
        // The first mod names its items: the prefix "Fiery".
        mods.String(0, 84, L"Fiery");
        mods.U32(0, 88, 1);
        tables_.Put<Data::Mods_Row>(mods);

        Data::TableWriter types(128);
        std::vector<const wchar_t*> all = {GemPath};
        all.insert(all.end(), paths.begin(), paths.end());
        for (const wchar_t* path : all) {
            const uint32_t r = types.AddRow();
            types.String(r, 0, path);
            types.String(r, 16, path);
            types.String(r, 20, L"");
            for (uint32_t at : {28u, 56u, 64u, 116u}) types.Ref(r, at, NoRowIndex);
            for (uint32_t at : {36u, 72u, 80u, 88u, 96u, 104u}) types.RefList(r, at, {});
            types.U32(r, 124, r + 1);
        }
        tables_.Put<Data::BaseItemTypes_Row>(types);
        Data::TableWriter experience(16);
        for (uint32_t level = 2; level <= GemLevels; ++level) {
            const uint32_t r = experience.AddRow();
            experience.Ref(r, 0, 0);
            experience.U32(r, 8, level);
            experience.U32(r, 12, GemThreshold(level));
        }
        tables_.Put<Data::ItemExperiencePerLevel_Row>(experience);
        Data::TableWriter tags(8);
        for (const wchar_t* tag : {L"fire", L"spell", L"area"}) {
            const uint32_t r = tags.AddRow();
            tags.String(r, 0, tag);
            tags.String(r, 4, tag == std::wstring(L"spell") ? L"" : tag == std::wstring(L"fire") ? L"Fire" : L"Area");
        }
        tables_.Put<Data::GemTags_Row>(tags);
        Data::TableWriter gems(36);
        for (uint32_t effect = 0; effect < 3; ++effect) {
            const uint32_t g = gems.AddRow();
            gems.Ref(g, 0, 0);
            gems.Ref(g, 8, effect);
            gems.U32(g, 16, 100);
            gems.U32(g, 20, 0);
            gems.U32(g, 24, 40);
            // Tag rows 1 and 2 (1-based): stats 525 and 526.
            gems.RefList(g, 28, effect == 0 ? std::vector<uint32_t>{0, 1} : std::vector<uint32_t>{});
        }
        tables_.Put<Data::SkillGems_Row>(gems);
        Data::TableWriter monsters(32);
        for (uint32_t level = 1; level <= 15; ++level) {
            const uint32_t r = monsters.AddRow();
            monsters.String(r, 0, std::to_wstring(level));
            monsters.I32(r, 20, static_cast<int32_t>(10 * level));
        }
        tables_.Put<Data::DefaultMonsterStats_Row>(monsters);
        Data::TableWriter armourRows(20);
        for (const auto& [path, values] : armour) {
            const uint32_t r = armourRows.AddRow();
            armourRows.String(r, 0, path);
            for (uint32_t i = 0; i < 3; ++i) armourRows.I32(r, 4 + 4 * i, values[i]);
        }
        tables_.Put<Data::ComponentArmour_Row>(armourRows);
        types_.emplace(&tables_);
    }

    ItemTypes& Types() { return *types_; }
    Data::Testing::Tables& Tables() { return tables_; }

    // A gem type: Base, then SkillGem configured from the gem row (Ember, Blaze, Boost),
    // then Quality.
    ItemObjectTypeHandle GemType(uint32_t gemRow = EmberGem)
    {
        static constexpr const wchar_t* Names[] = {L"Ember", L"Blaze", L"Boost"};
        auto type = types_->Add(GemPath, {ItemComponentKind::Base, ItemComponentKind::SkillGem, ItemComponentKind::Quality},
                                Names[gemRow]);
        auto& base = TypeOf<BaseType>(type);
        base.baseItemType = tables_.Get<Data::BaseItemTypes_Row>()->FindById(GemPath);
        TypeOf<SkillGemType>(type).Configure(tables_.Get<Data::SkillGems_Row>()->RowAt(gemRow));
        return type;
    }

    // A gem item with that much experience, its level computed as on arrival.
    std::unique_ptr<Item> Gem(uint32_t experience, uint8_t flags = 0, uint32_t gemRow = EmberGem, uint32_t quality = 0)
    {
        Item gem(GemType(gemRow));
        gem.Get<SkillGem>()->experience = experience;
        gem.Get<SkillGem>()->gemFlags = flags;
        gem.Get<Quality>()->value = quality;
        return Reread(gem);
    }

    static constexpr uint32_t EmberGem = 0, BlazeGem = 1, BoostGem = 2;

    // The item written and read back: its local stats and flask bonus follow its mods.
    static std::unique_ptr<Item> Reread(const Item& item)
    {
        auto out = TestSupport::WriteStream();
        WriteItem(*out, item);
        const auto bytes = TestSupport::Written(*out);
        auto in = TestSupport::StreamOf(bytes);
        auto read = ReadItem(*in);
        if (!read) throw std::logic_error("the item did not read back");
        return read;
    }

    // Gives the item's Mods one mod per stat (implicit and explicit lists), and reads
    // it back.
    std::unique_ptr<Item> WithMods(Item& item, uint8_t rarity, bool identified, const StatValues& implicit,
                                   const StatValues& explicitStats = {})
    {
        Mods& mods = *item.Get<Mods>();
        mods.mods.rarity = rarity;
        mods.mods.identified = identified;
        mods.mods.implicitMods = ModsOf(implicit);
        mods.mods.explicitMods = ModsOf(explicitStats);
        return Reread(item);
    }

    std::vector<Data::ItemMod> ModsOf(const StatValues& stats)
    {
        const auto table = tables_.Get<Data::Mods_Row>();
        std::vector<Data::ItemMod> mods;
        for (const auto& [stat, value] : stats) mods.push_back({{value}, table->FindByKey32(stat)});
        return mods;
    }

    static bool IsLocal(uint32_t id)
    {
        static const std::vector<uint32_t> Local = {
            13,  14,  15,  16,  17,  19,  28,  33,  34,  48,  49,  55,  56,  62,   63,   69,   70,   72,   119,
            122, 136, 137, 370, 371, 380, 381, 382, 383, 384, 385, 386, 387, 388,  394,  397,  399,  400,  405,
            525, 526, 527, 528, 529, 530, 531, 532, 533, 534, 569, 752, 753, 754,  755,  773,  774,  775,  880,
            971, 1065, 1088, 1118, 1119, 1120, 1121, 1186};
        return std::find(Local.begin(), Local.end(), id) != Local.end();
    }

private:
    // The stats of an effect's level row. Ember has none. Blaze at level L: s1 = L and
    // s5 = 10 x L, quality raising s5 by 500 and s6 by -150 per 1000, s7 static. Boost:
    // s9 = L, quality raising it by 150 per 1000.
    static void GemLevelStats(Data::TableWriter& levels, uint32_t r, uint32_t effect, uint32_t level)
    {
        const auto row = [](uint32_t stat) { return stat - 1; };
        std::vector<uint32_t> stats, qualityStats, staticStats;
        std::vector<uint32_t> qualityValues;
        if (effect == 1) {
            stats = {row(1), row(5)};
            levels.U32(r, 20, level);
            levels.U32(r, 24, 10 * level);
            qualityStats = {row(5), row(6)};
            qualityValues = {500, static_cast<uint32_t>(-150)};
            staticStats = {row(7)};
        } else if (effect == 2) {
            stats = {row(9)};
            levels.U32(r, 20, level);
            qualityStats = {row(9)};
            qualityValues = {150};
        }
        levels.RefList(r, 12, stats);
        levels.RefList(r, 76, qualityStats);
        levels.U32List(r, 84, qualityValues);
        levels.RefList(r, 116, staticStats);
    }

    static Data::TableWriter BuffRows()
    {
        Data::TableWriter buffs(75);
        for (const wchar_t* id : {L"flask_bonus_armour", L"flask_bonus_movement_speed", L"flask_bonus_knockback",
                                  L"flask_effect"}) {
            const uint32_t r = buffs.AddRow();
            buffs.String(r, 0, id);
            buffs.String(r, 10, id);
            buffs.RefList(r, 18, {});
            buffs.String(r, 26, L"");
            buffs.Ref(r, 37, Data::NoRowIndex);
            buffs.Ref(r, 45, Data::NoRowIndex);
            buffs.Ref(r, 54, Data::NoRowIndex);
            buffs.String(r, 62, L"");
        }
        return buffs;
    }

    Data::Testing::Tables tables_;
    std::optional<ItemTypes> types_;
};

}  // namespace Items::Testing
