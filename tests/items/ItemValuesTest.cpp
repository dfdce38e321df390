// The values items compute: gem levels and requirements, the character tables, local
// stats, weapon, armour, shield, flask, charge, stack and map values, and whether a
// character meets an item's requirements.
#include "items/CharacterTables.h"
#include "items/Item.h"

#include "ItemContentFixture.h"
#include "stats/SortedStatList.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace Items {
namespace {

using Kind = ItemComponentKind;
using Testing::GemThreshold;
using Testing::ItemContent;
using Testing::StatValues;

TEST(SkillGems, LevelFollowsExperienceAndStopsAtTheMaximum)
{
    ItemContent content;
    // Each case gives the experience put in and the level, both thresholds and the experience the
    // gem then shows. The cases sit at zero, one short of a threshold, exactly on one, and past
    // the last.
    const struct {
        uint32_t experience;
        uint32_t level;
        uint32_t current;
        uint32_t next;
        uint32_t shown;
    } cases[] = {
        {0, 1, 0, GemThreshold(2), 0},
        {GemThreshold(2) - 1, 1, 0, GemThreshold(2), GemThreshold(2) - 1},
        {GemThreshold(3), 3, GemThreshold(3), GemThreshold(4), GemThreshold(3)},
        // Past the last threshold the experience shows the maximum level's threshold.
        {GemThreshold(20) + 5000, 20, GemThreshold(20), GemThreshold(20), GemThreshold(20)},
    };
    for (const auto& c : cases) {
        const auto gem = content.Gem(c.experience);
        const SkillGem& g = *gem->Get<SkillGem>();
        EXPECT_EQ(g.level, c.level) << c.experience;
        EXPECT_EQ(g.currentThreshold, c.current) << c.experience;
        EXPECT_EQ(g.nextThreshold, c.next) << c.experience;
        EXPECT_EQ(g.experience, c.shown) << c.experience;
        // At level 20 the current and the next threshold are the same, so the gem is told to be at
        // its maximum by level and has no further one to reach.
        EXPECT_EQ(g.AtMaxLevel(), c.level == 20) << c.experience;
    }
    EXPECT_EQ(content.GemType()->Type().ComponentCount(), 3u);
    EXPECT_EQ(Testing::TypeOf<SkillGemType>(content.GemType()).maxLevel, 20u);
    EXPECT_EQ(Testing::TypeOf<SkillGemType>(content.GemType()).maxEffectLevel, 20u);
    EXPECT_EQ(Testing::TypeOf<SkillGemType>(content.GemType()).effectValue, 3);

    // A copy takes the experience and computes its own level; flags stay.
    const auto from = content.Gem(GemThreshold(5), 2);
    // Built from the type with no experience of its own, so level 5 can come from nothing but the
    // copy. The source's flags of 2 must not come along.
    Item to(content.GemType());
    from->Get<SkillGem>()->CopyTo(*to.Get<SkillGem>());
    EXPECT_EQ(to.Get<SkillGem>()->level, 5u);
    EXPECT_EQ(to.Get<SkillGem>()->gemFlags, 0);
}

TEST(SkillGems, AGemTypeWithoutLevelsStopsAtOneWithNoExperience)
{
    Data::Testing::Tables tables;
    Testing::PutLooks(tables, {0});
    // Declared after the tables, so the types are released before the tables go. Made without them
    // as an argument, the register starts from no base item types.
    Testing::ItemTypes types;
    Item gem(types.Add(L"Metadata/Items/Gems/Flat", {Kind::Base, Kind::SkillGem}));
    // Set directly on the component; the level and the capped experience are then checked on the
    // reread item. With no levels to climb, 500 comes back as 0.
    gem.Get<SkillGem>()->experience = 500;
    const auto read = ItemContent::Reread(gem);
    EXPECT_EQ(read->Get<SkillGem>()->level, 1u);
    EXPECT_EQ(read->Get<SkillGem>()->experience, 0u);
    EXPECT_EQ(read->Get<SkillGem>()->RequiredLevel(0), 0u);
    EXPECT_FALSE(read->Get<SkillGem>()->CanLevelUp());
}

TEST(SkillGems, RequirementsBonusAndNearLevelHint)
{
    ItemContent content({L"Metadata/Items/Staff"});
    // Level 17: column 68 = 34, column 72 = 17; strength weight 100, intelligence 40.
    const auto gem = content.Gem(GemThreshold(17));
    const SkillGem& g = *gem->Get<SkillGem>();
    EXPECT_EQ(g.RequiredLevel(0), 34u);
    // The argument looks that many levels ahead: the gem is level 17 and needs 2 x 17 = 34, and
    // one level on needs 2 x 18 = 36.
    EXPECT_EQ(g.RequiredLevel(1), 36u);
    // 1 x (3 x 17 + 11) x 0.7 + 0.5 = 43.9; 0.4^0.9 x 62 x 0.7 + 0.5 = 19.0...
    EXPECT_EQ(g.AttributeRequirement(0, 0), 43u);
    // Index 1 is dexterity, which has no weight on this gem, so it asks for none whatever the
    // level.
    EXPECT_EQ(g.AttributeRequirement(1, 0), 0u);
    EXPECT_EQ(g.AttributeRequirement(2, 0), 19u);
    // A level-1 gem: 0.4^0.9 x 14 x 0.7 + 0.5 = 4.8 -> below 14 -> 0.
    EXPECT_EQ(content.Gem(0)->Get<SkillGem>()->AttributeRequirement(2, 0), 0u);

    // The holder's 534 and the gem's tag stats (525 for "fire", 526 for "spell") add
    // levels up to the effect's maximum (20).
    auto staff = content.Types().Add(L"Metadata/Items/Staff", {Kind::LocalStats, Kind::Mods, Kind::Sockets});
    Item holder(staff);
    const auto bonus = content.WithMods(holder, 0, true, {{534, 2}}, {{525, 1}, {527, 5}});
    // Without a holder, and with a holder whose stats are empty, the bonus is 0; callers may pass
    // null.
    EXPECT_EQ(g.LevelBonus(nullptr), 0);
    EXPECT_EQ(g.LevelBonus(&holder), 0);
    // Stat 534 gives 2 and the "fire" tag's 525 gives 1, so the bonus is 3 and the gem works at 17
    // + 3 = 20, exactly the maximum.
    EXPECT_EQ(g.LevelBonus(bonus.get()), 3);
    EXPECT_EQ(g.EffectiveLevelRow(bonus.get())->Level, 20u);
    // Level 19 of 20 with 534 = 2 gets one level.
    const auto high = content.Gem(GemThreshold(19));
    // The two levels offered are cut to the room left: 20 - 19 = 1.
    EXPECT_EQ(high->Get<SkillGem>()->LevelBonus(content.WithMods(holder, 0, true, {{534, 2}}).get()), 1);
    // Unidentified, the explicit 534 is not local.
    EXPECT_EQ(g.LevelBonus(content.WithMods(holder, 0, false, {}, {{534, 9}}).get()), 0);

    // Level 5 spans 1600 to 2500; its next level row names monster row 5 (experience 60):
    // hinted within 225 (a quarter of the span) and 600.
    const struct {
        uint32_t experience;
        uint8_t flags;
        bool hint;
    } hints[] = {{2500 - 226, 0, false}, {2500 - 225, 0, true}, {2499, 0, true}, {2499, 2, false}, {2499, 1, true},
                 // Level 17's next row names monster row 17, past the 15 rows: no hint.
                 {GemThreshold(18) - 1, 0, false},
                 // At the maximum level there is no next row.
                 {GemThreshold(20), 0, false}};
    // The span of 900 gives a quarter of 225. At 2274 there are 226 still to go and no hint; at
    // 2275 there are 225 and the hint appears. Flag 2 silences it at 2499, flag 1 does not.
    for (const auto& h : hints)
        EXPECT_EQ(content.Gem(h.experience, h.flags)->Get<SkillGem>()->CanLevelUp(), h.hint) << h.experience;
}

TEST(CharacterTables, LevelFromExperienceAtBothEnds)
{
    Data::ExperienceThresholds table{};
    // Index level - 1 holds the experience at which a level starts: level 2 at 100, level 3 at
    // 400, level 99 at 960400 and level 100 at 980100. Level 1 keeps the 0 from the initialiser.
    for (uint32_t level = 2; level <= 100; ++level) table[level - 1] = 100 * (level - 1) * (level - 1);
    // Pairs on both sides of a threshold (99 and 100, 980099 and 980100) fix that reaching it
    // exactly is enough. The largest possible experience must stay at 100 and not run past the
    // table.
    const std::pair<uint32_t, uint32_t> cases[] = {{0, 1}, {99, 1}, {100, 2}, {400, 3}, {980099, 99},
                                                   {980100, 100}, {0xFFFFFFFFu, 100}};
    for (const auto& [experience, level] : cases) EXPECT_EQ(LevelFromExperience(table, experience), level) << experience;
}

TEST(CharacterTables, ClassWordsAreTheLastPartOfTheClassPaths)
{
    // Index 6 has a word and 7 has none; anything from there up to the largest unsigned value
    // gives an empty word instead of reading past the list.
    const std::pair<uint32_t, std::wstring_view> cases[] = {{0, L"StrDexInt"}, {1, L"Str"}, {3, L"Int"},
                                                            {6, L"DexInt"},    {7, L""},    {0xFFFFFFFFu, L""}};
    for (const auto& [index, word] : cases) EXPECT_EQ(ClassAttributeSuffix(index), word) << index;
}

TEST(CharacterTables, ClassNamesAndExperienceSkipRowsOutsideTheTables)
{
    Data::Testing::Tables tables;
    Data::TableWriter characters(100);
    const std::pair<const wchar_t*, int32_t> rows[] = {
        {L"Metadata/Characters/Str/Str", 1}, {L"Metadata/Characters/StrDexInt/StrDexInt", 0}, {L"Bad", 7}};
    // The rows are out of class order on purpose: class 1 comes first and class 0 second, so names
    // must be placed by column 44 and not by row. Index 7 has no place among three classes.
    for (const auto& [id, index] : rows) {
        const uint32_t r = characters.AddRow();
        characters.String(r, 0, id);
        characters.String(r, 4, std::wstring(L"Name ") + id);
        for (uint32_t at : {8u, 12u, 40u, 68u}) characters.String(r, at, at == 40 ? L"Text" : L"");
        characters.RefList(r, 60, {});
        for (uint32_t at : {72u, 80u}) characters.Ref(r, at, Data::NoRowIndex);
        characters.I32(r, 44, index);
    }
    const auto table = tables.Put<Data::Characters_Row>(characters);
    Data::TableWriter experience(12);
    // Level 2 is usable; 0, 101 and -3 fall outside levels 1 to 100 and must be skipped, since
    // each would index outside the thresholds.
    for (const auto& [level, total] : {std::pair{2, 50u}, std::pair{0, 7u}, std::pair{101, 9u}, std::pair{-3, 1u}}) {
        const uint32_t r = experience.AddRow();
        experience.String(r, 0, std::to_wstring(level));
        experience.I32(r, 4, level);
        experience.U32(r, 8, total);
    }
    tables.Put<Data::ExperienceLevels_Row>(experience);
    // Fills the shared class names and thresholds from the two tables, so both have to be put
    // before it runs.
    InitCharacterTables();
    ASSERT_EQ(CharacterClassNames().size(), 3u);
    EXPECT_EQ(CharacterClassNames()[0], L"Name Metadata/Characters/StrDexInt/StrDexInt");
    EXPECT_EQ(CharacterClassNames()[1], L"Name Metadata/Characters/Str/Str");
    EXPECT_EQ(CharacterClassText(*table, 1), L"Text");
    // Index 3 is the first past the three rows; it and 9 give an empty text rather than a failure.
    EXPECT_EQ(CharacterClassText(*table, 3), L"");
    EXPECT_EQ(CharacterClassText(*table, 9), L"");
    EXPECT_EQ(CharacterExperienceTable()[1], 50u);
    EXPECT_EQ(LevelFromExperience(49), 1u);
    // Level 2's threshold of 50 is the one nonzero entry. With 49 the level stops at 1; with 50
    // the thresholds left at 0 hold nothing back and the level runs up to 100.
    EXPECT_EQ(LevelFromExperience(50), 100u);
}

class ItemValues : public ::testing::Test {
protected:
    // Vest stands in the second list as well and Sword does not; the armour test needs that
    // difference, because a type with Armour can be built into an item at the first path and not
    // at the second.
    ItemContent content_{{L"Metadata/Items/Sword", L"Metadata/Items/Flask", L"Metadata/Items/Vest"},
                         {{L"Metadata/Items/Vest", {0, 100, 0}}}};

    // Adding the same path again gives back the type already in the manager, so each call within a
    // test returns one shared type. Changing the weapon class also changes it for items made from
    // earlier calls.
    ItemObjectTypeHandle Sword(int32_t weaponClass = 0)
    {
        auto type = content_.Types().Add(
            L"Metadata/Items/Sword",
            {Kind::AttributeRequirements, Kind::Base, Kind::LocalStats, Kind::Mods, Kind::Weapon, Kind::Quality},
            L"Sword");
        auto& weapon = Testing::TypeOf<WeaponType>(type).settings;
        // Clears what an earlier call or loop round left in the shared type, such as the damage
        // set by the weapon formulas.
        weapon = {};
        weapon.weaponClass = weaponClass;
        return type;
    }
};

TEST_F(ItemValues, LocalStatsTakeFlaggedStatsAndExplicitOnlyWhenIdentified)
{
    Item item(Sword());
    // Stats 5 and 1235 are not flagged as local and must drop out. Stat 34 stands in both lists:
    // identified, the explicit 7 replaces the implicit 1 and is not added to it, while
    // unidentified the 1 remains.
    const StatValues implicit = {{28, 10}, {5, 3}, {1235, 4}, {34, 1}};
    const StatValues explicitStats = {{34, 7}, {33, 2}};
    const auto identified = content_.WithMods(item, 2, true, implicit, explicitStats);
    EXPECT_EQ(identified->Get<LocalStats>()->stats.Pairs(),
              (std::vector<Stats::SortedStatList::Pair>{{28, 10}, {33, 2}, {34, 7}}));
    const auto unidentified = content_.WithMods(item, 2, false, implicit, explicitStats);
    EXPECT_EQ(unidentified->Get<LocalStats>()->stats.Pairs(),
              (std::vector<Stats::SortedStatList::Pair>{{28, 10}, {34, 1}}));
}

TEST_F(ItemValues, WeaponFormulas)
{
    const struct {
        // The inputs stand beside their results. (10 + 2) raised by 20 percent locally and 10
        // percent quality rounds to 16; 1500 at 25 percent more speed is 1500 / 1.25 = 1200, and
        // at 50 percent less 1500 / 0.5 = 3000. A critical chance of 500 with 150 percent less
        // becomes -250: it is not held at zero.
        int32_t maximum, local34, local28, quality;
        int32_t speed, local72;
        int32_t critical, local569;
        int32_t damage, time, chance;
    } cases[] = {
        {10, 2, 20, 10, 1500, 25, 500, 50, 16, 1200, 750},
        {10, 0, 0, 0, 1500, -50, 500, -150, 10, 3000, -250},
        {7, 0, 0, 0, 1000, 0, 0, 0, 7, 1000, 0},
    };
    for (const auto& c : cases) {
        const auto type = Sword();
        auto& weapon = Testing::TypeOf<WeaponType>(type).settings;
        weapon.maximumDamage = c.maximum;
        // Minimum and maximum start from the same number, and local stats 33 and 34 get the same
        // value, so one expected damage serves for both.
        weapon.minimumDamage = c.maximum;
        weapon.weaponSpeed = c.speed;
        weapon.criticalChance = c.critical;
        Item item(type);
        // Quality is set on the source item before WithMods, as the values are computed for the
        // item that call returns.
        item.Get<Quality>()->value = static_cast<uint32_t>(c.quality);
        const auto read = content_.WithMods(
            item, 1, true, {{34, c.local34}, {33, c.local34}, {28, c.local28}, {72, c.local72}, {569, c.local569}});
        const Weapon& w = *read->Get<Weapon>();
        EXPECT_EQ(w.MaximumDamage(), c.damage) << c.maximum;
        EXPECT_EQ(w.MinimumDamage(), c.damage) << c.maximum;
        EXPECT_EQ(w.AttackTime(), c.time) << c.speed;
        EXPECT_EQ(w.CriticalChance(), c.chance) << c.critical;
    }
}

TEST_F(ItemValues, TwoHandedByClassOrLocalStat)
{
    Item bow(Sword(9));
    // Checked before the next Sword call, which turns the shared type into class 6 and would
    // change the answer for this item too.
    EXPECT_TRUE(bow.IsTwoHanded());
    Item wand(Sword(6));
    EXPECT_FALSE(wand.IsTwoHanded());
    // Local stat 971 makes a weapon two-handed although its class is not.
    EXPECT_TRUE(content_.WithMods(wand, 1, true, {{971, 1}})->IsTwoHanded());
    // Item kind 14 comes from the base item type, not from the weapon class.
    EXPECT_FALSE(Weapon::HasItemKind14(bow));
    auto kind14 = Sword(6);
    // This alters the type that bow and wand share, so it has to come after the checks on them.
    Testing::TypeOf<BaseType>(kind14).itemClass = 14;
    EXPECT_TRUE(Weapon::HasItemKind14(Item(kind14)));
}

TEST_F(ItemValues, ArmourAndShield)
{
    auto vest = content_.Types().Add(L"Metadata/Items/Vest",
                                     {Kind::Armour, Kind::Base, Kind::LocalStats, Kind::Mods, Kind::Quality, Kind::Shield});
    auto& type = Testing::TypeOf<ArmourType>(vest);
    type.evasionRating = 100;
    type.reductionRating = 40;
    Testing::TypeOf<ShieldType>(vest).blockPercentage = 20;
    Item item(vest);
    item.Get<Quality>()->value = 20;
    // Increase 50 on evasion (122 alone, 30 + 20 through 753 shared with armour).
    const auto read = content_.WithMods(item, 1, true, {{122, 30}, {753, 20}, {371, 10}, {880, 5}});
    const Armour& armour = *read->Get<Armour>();
    // 100 raised by 50 percent is 150, and quality 20 makes it 150 x 1.2 = 180.
    EXPECT_EQ(armour.Evasion(), 180);
    EXPECT_EQ(armour.IncreasedEvasion(), 50);
    // 1.2 x (1.2 x (40 + 10)) + 0.5 = 72.5 -> 72.
    EXPECT_EQ(armour.Reduction(), 72);
    EXPECT_EQ(armour.FlatReduction(), 10);
    EXPECT_EQ(armour.EnergyShield(), 0);
    // The type's 20 plus 5 from local stat 880.
    EXPECT_EQ(read->Get<Shield>()->Block(), 25);
    EXPECT_TRUE(read->Get<Shield>()->IsBlockModified());

    // An armour type without a ComponentArmour row for its path builds no item.
    auto stray = content_.Types().Add(L"Metadata/Items/Sword", {Kind::Armour});
    // Sword's path is used for its missing armour row. Add returns an existing type whatever
    // components are asked for, so this case needs a test in which Sword() has not been called
    // before.
    try {
        Item missing(stray);
        ADD_FAILURE() << "built";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Unable to find armour row for item");
    }
}

TEST_F(ItemValues, FlaskRecoveryChargesAndBonus)
{
    // Gives the Flask type in a known state. Like Sword, it returns one shared type on each call
    // in the test, so everything the checks depend on is set anew, and a block must be done with
    // its items before the next call.
    const auto flaskType = [&](bool buff) {
        auto type = content_.Types().Add(
            L"Metadata/Items/Flask", {Kind::Base, Kind::LocalStats, Kind::Mods, Kind::Quality, Kind::Charges, Kind::Flask});
        auto& flask = Testing::TypeOf<FlaskType>(type);
        // Without this reset the buff set by the second block would still be there in the third.
        flask.flask = {};
        flask.SetInt("local_flask_life_to_recover", 100);
        flask.SetInt("local_flask_deciseconds_to_recover", 50);
        if (buff) flask.flask.buff = content_.Tables().Get<Data::BuffDefinitions_Row>()->FindById(L"flask_effect");
        auto& charges = Testing::TypeOf<ChargesType>(type);
        charges.maxCharges = 20;
        return type;
    };
    {
        Item item(flaskType(false));
        item.Get<Quality>()->value = 20;
        const auto life = content_.WithMods(item, 1, true, {{14, 40}, {397, 50}, {19, 5}, {17, 100}});
        const Flask& flask = *life->Get<Flask>();
        // 100 raised by 40 percent through stat 14 is 140, and quality 20 makes it 140 x 1.2 =
        // 168.
        EXPECT_EQ(flask.LifeToRecover(), 168);
        EXPECT_EQ(flask.ManaToRecover(), 0);
        // Stat 17 at 100 doubles the speed of recovery, so 50 deciseconds become 25.
        EXPECT_EQ(flask.RecoveryTime(), 25);
        EXPECT_TRUE(flask.IsLifeRecoveryModified());
        // The 50 percent from stat 397 applies to the type's 20 before the flat 5 of stat 19 is
        // added: 20 x 1.5 + 5 = 35.
        EXPECT_EQ(MaxCharges(*life), 35u);
        EXPECT_FALSE(flask.hasBonus);
    }
    {
        Item item(flaskType(true));
        item.Get<Quality>()->value = 20;
        // Both 380 and 383: only the armour bonus, with its value.
        const auto utility = content_.WithMods(item, 1, true, {{17, 100}, {380, 7}, {383, 9}});
        const Flask& flask = *utility->Get<Flask>();
        // With a buff the time is how long it lasts: quality lengthens it, 50 x 1.2 = 60, and stat
        // 17 no longer shortens it.
        EXPECT_EQ(flask.RecoveryTime(), 60);
        EXPECT_FALSE(flask.IsLifeRecoveryModified());
        ASSERT_TRUE(flask.bonusBuff);
        EXPECT_EQ(flask.bonusBuff->Id, L"flask_bonus_armour");
        EXPECT_EQ(flask.bonusValues, std::vector<int32_t>{7});
        // 388 gives its buff with the value 1; a bonus whose buff has no row keeps none.
        EXPECT_EQ(content_.WithMods(item, 1, true, {{388, 4}})->Get<Flask>()->bonusValues, std::vector<int32_t>{1});
        const auto missing = content_.WithMods(item, 1, true, {{1186, 4}});
        // hasBonus says that a bonus stat was present, not that its buff was found, so code that
        // uses bonusBuff has to test the handle itself.
        EXPECT_TRUE(missing->Get<Flask>()->hasBonus);
        EXPECT_FALSE(missing->Get<Flask>()->bonusBuff);
    }
    {
        const auto type = flaskType(false);
        Testing::TypeOf<ChargesType>(type).maxCharges = 0;
        Item empty(type);
        // A type with no charges still gives 1, so the result can be relied on to be nonzero.
        EXPECT_EQ(MaxCharges(empty), 1u);
    }
}

TEST_F(ItemValues, StacksWriteAtMostTheirMaximum)
{
    Testing::ItemTypes& types = content_.Types();
    auto coins = types.Add(L"Metadata/Items/Coins", {Kind::Stack});
    Testing::TypeOf<StackType>(coins).maxStackSize = 20;
    Item item(coins);
    // The component accepts a value above the type's maximum. The limit is applied on the way
    // through the stream: the reread item has 20 while this one still holds 25.
    item.Get<Stack>()->value = 25;
    const auto read = ItemContent::Reread(item);
    EXPECT_EQ(read->StackSize(), 20u);
    EXPECT_EQ(item.StackSize(), 25u);
}

TEST_F(ItemValues, MapAreaAndQuantity)
{
    auto mapType = content_.Types().Add(L"Metadata/Items/Map", {Kind::LocalStats, Kind::Mods, Kind::Quality, Kind::Map});
    Item item(mapType);
    item.Get<Quality>()->value = 5;
    // This type names no area, and the result is an empty handle rather than a failure.
    EXPECT_FALSE(MapWorldArea(item));
    const auto identified = content_.WithMods(item, 3, true, {{1065, 20}});
    EXPECT_EQ(MapQuantityBonus(*identified), 25);
    // The stat is passed in the implicit list, which local stats do take from an unidentified
    // item. The quantity bonus still leaves it out here, so 5 from quality remains of 5 + 20.
    EXPECT_EQ(MapQuantityBonus(*content_.WithMods(item, 3, false, {{1065, 20}})), 5);
}

TEST(ItemComponentKeys, FlaskUsableAndQuestKeys)
{
    ItemContent content;
    FlaskType flask;
    // Keys are stat names: this one lands at stat 15 and "s200" at stat 200. A name that is no
    // stat returns false, which tells the caller that the key was not taken.
    EXPECT_TRUE(flask.SetInt("local_flask_mana_to_recover", 30));
    EXPECT_TRUE(flask.SetInt("s200", 4));
    EXPECT_FALSE(flask.SetInt("no_such_stat", 4));
    EXPECT_EQ(flask.FlaskStat(15), 30);
    EXPECT_EQ(flask.FlaskStat(200), 4);
    // Zero is accepted like any other value and replaces the earlier 4.
    EXPECT_TRUE(flask.SetInt("s200", 0));
    EXPECT_EQ(flask.FlaskStat(200), 0);

    auto scroll = content.Types().Add(L"Metadata/Items/Scroll", {Kind::Base, Kind::Usable});
    auto& usable = Testing::TypeOf<UsableType>(scroll);
    EXPECT_TRUE(usable.SetString("use_type", L"Appliable"));
    EXPECT_TRUE(usable.Appliable());
    // A word that is not known is refused and leaves the earlier use type in place, as the next
    // check shows.
    EXPECT_FALSE(usable.SetString("use_type", L"Thrown"));
    EXPECT_TRUE(usable.Appliable());
    EXPECT_TRUE(usable.SetString("action", L"identify"));
    EXPECT_EQ(usable.action, L"identify");

    QuestType quest;
    // The two kinds of bad input differ: an unknown key returns false, while a known key with an
    // unknown flag throws.
    EXPECT_FALSE(quest.SetString("other_flag", L"x"));
    try {
        quest.SetString("grant_flag", L"NoSuchFlag");
        ADD_FAILURE() << "accepted";
    } catch (const Resource::Exception& error) {
        // The component does not know which type it belongs to, so the exception carries an empty
        // name and the flag word stands in the details.
        EXPECT_EQ(error.Name(), L"");
        EXPECT_EQ(error.Details(), L"Quest item has invalid quest flag specified: NoSuchFlag");
    }
    // The lookup fails before anything is stored, so the field keeps its starting value.
    EXPECT_EQ(quest.grantFlag, QuestType::NoFlag);
}

class Requirements : public ::testing::Test {
protected:
    ItemContent content_{{L"Metadata/Items/Bow"}};

    ItemObjectTypeHandle Bow(bool attributes = true)
    {
        std::vector<Kind> kinds = {Kind::Base, Kind::LocalStats, Kind::Mods, Kind::Sockets};
        if (attributes) kinds.insert(kinds.begin(), Kind::AttributeRequirements);
        // The two component lists need two paths: under one path, Add would return the first type
        // made, with or without the requirements, whatever was asked for later.
        return content_.Types().Add(attributes ? L"Metadata/Items/Bow" : L"Metadata/Items/Ring", kinds, L"Bow");
    }
};

TEST_F(Requirements, AttributeRequirementScalesByLocalStatAndClampsAtZero)
{
    auto type = Bow();
    Testing::TypeOf<AttributeRequirementsType>(type).strength = 50;
    Item item(type);
    // Without mods read the local stats are empty: the base requirement.
    EXPECT_EQ(AttributeRequirement(item, 0), 50u);
    // The base is 50: 20 percent less gives 40, 33 percent more gives 66.5 and is cut to 66. At
    // -150 the sum would be -25, which has to stop at 0 because the result is unsigned.
    const std::pair<int32_t, uint32_t> cases[] = {{-20, 40}, {-150, 0}, {33, 66}, {0, 50}};
    for (const auto& [local, expected] : cases)
        EXPECT_EQ(AttributeRequirement(*content_.WithMods(item, 0, true, {{1118, local}}), 0), expected) << local;
}

TEST_F(Requirements, MeetsItemRequirements)
{
    auto type = Bow();
    auto& attributes = Testing::TypeOf<AttributeRequirementsType>(type);
    attributes.strength = 0;
    attributes.dexterity = 30;
    Testing::TypeOf<ModsType>(type).minimumLevel = 12;
    Stats::SortedStatList character;
    // Dexterity is exactly the 30 the bow asks for, so the checks that pass also show that an
    // equal value is enough. Strength (584) and intelligence (587) are high enough to stay out of
    // the way until the gem checks.
    character.Set(590, 30);
    character.Set(584, 100);
    character.Set(587, 100);

    Item item(type);
    item.Get<Sockets>()->groups = {6};
    const auto plain = content_.WithMods(item, 1, true, {});
    EXPECT_TRUE(MeetsItemRequirements(*plain, 12, &character));
    EXPECT_FALSE(MeetsItemRequirements(*plain, 11, &character));
    // Without a character's stats the dexterity of 30 cannot be met, whatever the level.
    EXPECT_FALSE(MeetsItemRequirements(*plain, 12, nullptr));
    // Level 90 rules out the level as the cause: being unidentified is enough to fail, and so is
    // being unusable below.
    EXPECT_FALSE(MeetsItemRequirements(*content_.WithMods(item, 1, false, {}), 90, &character));
    item.Get<Mods>()->unusable = true;
    EXPECT_FALSE(MeetsItemRequirements(*content_.WithMods(item, 1, true, {}), 90, &character));
    item.Get<Mods>()->unusable = false;
    item.Get<Mods>()->levelRequirement = 20;
    // Level 19 passes the type's minimum of 12 but not the 20 set on this item's own mods.
    EXPECT_FALSE(MeetsItemRequirements(*content_.WithMods(item, 1, true, {}), 19, &character));
    // The item is used again below, so the raised level is taken back, as the unusable mark was.
    item.Get<Mods>()->levelRequirement = 0;

    // Local 1121 bars a character with stat 714.
    const auto barred = content_.WithMods(item, 1, true, {{1121, 1}});
    // Local 1121 does nothing by itself; it takes effect once the character has stat 714 too.
    EXPECT_TRUE(MeetsItemRequirements(*barred, 12, &character));
    character.Set(714, 1);
    EXPECT_FALSE(MeetsItemRequirements(*barred, 12, &character));
    // Cleared so that the gem checks below fail for their own reasons and not for this stat.
    character.Set(714, 0);

    // A level-17 gem (strength 43, level 34) in socket 2 raises both; in the seventh
    // socket nothing looks at it.
    Item socketed(type);
    socketed.Get<Sockets>()->groups = {6};
    socketed.Get<Sockets>()->items[1] = content_.Gem(GemThreshold(17));
    auto withGem = content_.WithMods(socketed, 1, true, {});
    // The gem's level of 34 outranks the bow's 12, so 33 is one too low and 34 is enough.
    EXPECT_FALSE(MeetsItemRequirements(*withGem, 33, &character));
    EXPECT_TRUE(MeetsItemRequirements(*withGem, 34, &character));
    // One short of the gem's strength of 43, although the bow itself asks for none.
    character.Set(584, 42);
    EXPECT_FALSE(MeetsItemRequirements(*withGem, 34, &character));
    // With a single socket left, items[1] lies outside the sockets that count. Strength is still
    // 42, so passing at level 12 shows that neither of the gem's requirements is applied.
    socketed.Get<Sockets>()->groups = {1};
    EXPECT_TRUE(MeetsItemRequirements(*content_.WithMods(socketed, 1, true, {}), 12, &character));

    // Without AttributeRequirements only level, identification and 1121/714 count.
    Item ring(Bow(false));
    ring.Get<Sockets>()->groups = {2};
    ring.Get<Sockets>()->items[0] = content_.Gem(GemThreshold(17));
    // The gem sits in a socket that counts and needs level 34, yet level 1 with no character
    // passes: without AttributeRequirements the socketed gems are not asked.
    EXPECT_TRUE(MeetsItemRequirements(*content_.WithMods(ring, 1, true, {}), 1, nullptr));
    // Without Mods nothing is met.
    Item bare(content_.Types().Add(L"Metadata/Items/Pebble", {Kind::Base}));
    EXPECT_FALSE(MeetsItemRequirements(bare, 100, &character));
}

}  // namespace
}  // namespace Items
