// Skill entries built from hand-written granted-effect rows: the action type, the
// enabled rule, the mana cost, support cooldowns, the cooldown across a tick wrap, the
// hand check and the table's weapon kinds.
#include "actions/Action.h"
#include "actions/ActionTable.h"
#include "app/Strings.h"
#include "actions/Skill.h"
#include "data/TableFixtures.h"
#include "network/LayeredStatList.h"

#include <gtest/gtest.h>

namespace {

using Actions::Skill;
using Data::NoRowIndex;

// Item classes: one-handed sword 10, one-handed axe 12, one-handed mace 13, wand 9,
// bow 14, shield 27, nothing 38.
constexpr uint32_t Sword = 10, Axe = 12, Mace = 13, Wand = 9, Bow = 14, Shield = 27, Nothing = 38;

// Builds skills from small in-memory tables and checks their action type, enabled flag, mana cost,
// cooldown and hand use, and the action table's notices to listeners. Each Level describes one
// row; SkillRows writes the rows into two tables, and Make joins a level row, its supports, a stat
// list and the weapon kinds into a Skill. Supports are levels without an action, passed to Make by
// their index in the same list. Unset fields of a Level are neutral, so a test names just what it
// is about.
struct Level {
    // Null: a support gem's level, without an active skill.
    const wchar_t* action = nullptr;
    // The active skill's Id; null: the action name.
    const wchar_t* id = nullptr;
    std::vector<uint32_t> types;
    std::vector<uint32_t> weapons;
    // The multiplier is a percentage, so 100 leaves the cost as it is; cooldown counts in the same
    // ticks as the now argument of Make.
    int32_t multiplier = 100, cost = 0, uses = 0, cooldown = 0;
};

// One active skill row per level with an action, and the level rows in order.
class SkillRows {
public:
    explicit SkillRows(const std::vector<Level>& levels)
    {
        Data::TableWriter active(70);
        Data::TableWriter perLevel(124);
        for (const Level& level : levels) {
            // Stays at NoRowIndex for a support, which is how its level row says it has no active
            // skill. Supports take a level row but no active row, so the two tables can number
            // their rows differently.
            uint32_t activeRow = NoRowIndex;
            if (level.action != nullptr) {
                activeRow = active.AddRow();
                // The Id falls back to the action name, so a test sets it just when the two have
                // to differ.
                active.String(activeRow, 0, level.id != nullptr ? level.id : level.action);
                active.String(activeRow, 12, level.action);
                active.U32List(activeRow, 32, level.types);
                active.U32List(activeRow, 40, level.weapons);
                active.Ref(activeRow, 57, NoRowIndex);
            }
            const uint32_t r = perLevel.AddRow();
            perLevel.Ref(r, 0, NoRowIndex);
            perLevel.RefList(r, 12, {});
            perLevel.Ref(r, 52, activeRow);
            perLevel.RefList(r, 76, {});
            perLevel.U32(r, 88, 8);
            perLevel.RefList(r, 116, {});
            perLevel.I32(r, 92, level.multiplier);
            perLevel.I32(r, 96, level.cost);
            perLevel.I32(r, 100, level.uses);
            perLevel.I32(r, 104, level.cooldown);
        }
        tables_.Put<Data::ActiveSkills_Row>(active);
        levels_ = tables_.Put<Data::GrantedEffectsPerLevel_Row>(perLevel);
    }

    Skill::LevelRow Row(uint32_t index) const { return levels_->RowAt(index); }

    // The skill of level row `index` with those supports, for an actor wielding the kinds.
    std::shared_ptr<Skill> Make(uint32_t index, std::vector<uint32_t> supports = {}, uint32_t main = Sword,
                                uint32_t off = Nothing, uint32_t user = 0, uint32_t now = 1000,
                                std::initializer_list<std::pair<Stats::StatId, int32_t>> stats = {}) const
    {
        std::vector<Skill::LevelRow> rows;
        for (const uint32_t s : supports) rows.push_back(Row(s));
        auto list = std::make_shared<Network::LayeredStatList>(nullptr, Network::LayeredStatList::Detached{});
        // The stats go in before the Skill is made, since the enabled flag is already worked out
        // from them when it is built.
        for (const auto& [id, value] : stats) list->Set(id, value);
        // NoRowIndex gives an empty row reference, a skill without granted-effect data. User 0
        // stands for the actor's own skill; another value makes it the skill of another object,
        // which starts with its uses ready.
        return std::make_shared<Skill>(7, index == NoRowIndex ? Skill::LevelRow() : Row(index), std::move(rows),
                                       std::move(list), main, off, user, user != 0 ? 3 : 0, now);
    }

private:
    Data::Testing::Tables tables_;
    Data::TableHandle<Data::GrantedEffectsPerLevel_Row> levels_;
};

TEST(SkillEntry, TakesItsActionTypeAndTypesFromTheActiveSkill)
{
    const SkillRows rows({{.action = L"Melee", .types = {1, 16}}, {}});
    const auto melee = rows.Make(0);
    EXPECT_EQ(melee->actionType, 0xB188);
    EXPECT_TRUE(melee->hasRow);
    EXPECT_TRUE(melee->enabled);
    EXPECT_TRUE(melee->HasActiveSkillType16());
    EXPECT_FALSE(melee->HasActiveSkillType17());

    // A support's row has no active skill: no action and no types; with no weapon list
    // the rule enables it.
    const auto support = rows.Make(1);
    EXPECT_EQ(support->actionType, 0);
    EXPECT_FALSE(support->HasActiveSkillType16());
    EXPECT_TRUE(support->enabled);
    // Without any row the rule changes nothing: the flag stays cleared.
    const auto bare = rows.Make(NoRowIndex);
    EXPECT_FALSE(bare->hasRow);
    EXPECT_FALSE(bare->enabled);
    bare->UpdateEnabled(Sword, Nothing);
    EXPECT_FALSE(bare->enabled);
}

TEST(SkillEntry, AttacksFallBackToTheDefaultAttackButItDoesNotReplaceItself)
{
    struct Case {
        Level level;
        bool attack;
    };
    // Type 1 makes a skill an attack unless its action is Melee and its Id is melee at once;
    // changing either one is enough to make it an attack again.
    const Case cases[] = {
        {{.action = L"Melee", .id = L"melee", .types = {1}}, false},  // the default attack itself
        {{.action = L"Melee", .id = L"melee_ranged", .types = {1}}, true},
        {{.action = L"DualStrike", .id = L"melee", .types = {1}}, true},
        {{.action = L"Fireball", .types = {2}}, false},
    };
    for (const Case& c : cases) {
        const SkillRows rows({c.level});
        const auto skill = rows.Make(0);
        const Actions::Action action(nullptr, skill.get(), skill->actionType);
        EXPECT_EQ(action.IsAttackSkill(), c.attack) << Utility::NarrowString(c.level.id ? c.level.id : c.level.action);
    }
    // Without granted-effect data no skill is an attack.
    auto bare = std::make_shared<Skill>();
    bare->activeSkillTypes = {1};
    EXPECT_FALSE(Actions::Action(nullptr, bare.get(), Actions::NameId16("Strike")).IsAttackSkill());
}

TEST(SkillEntry, EnabledRuleTakesTheFirstMatchingLine)
{
    struct Case {
        const char* line;
        std::vector<uint32_t> types, weapons;
        uint32_t main, off;
        int32_t needsBowOrWand;
        bool enabled;
    };
    const Case cases[] = {
        {"1: attack needing a bow or wand, sword", {1}, {}, Sword, Nothing, 1, false},
        {"1: attack needing a bow or wand, bow", {1}, {}, Bow, Nothing, 1, true},
        {"2: dual wielding, neither 4 nor 6", {1}, {}, Sword, Axe, 0, false},
        {"2: dual wielding with 6", {1, 6}, {}, Sword, Axe, 0, true},
        {"3: wand and shield is not dual wielding", {1, 4}, {}, Wand, Shield, 0, false},
        {"3: dual wielding with 4", {1, 4}, {}, Sword, Axe, 0, true},
        {"4: needs a shield, none", {14}, {}, Sword, Nothing, 0, false},
        {"4: needs a shield, shield", {14}, {}, Sword, Shield, 0, true},
        {"5: no weapon list", {}, {}, Mace, Nothing, 0, true},
        {"6: main listed", {}, {Sword}, Sword, Nothing, 0, true},
        {"6: type 8, dual, off not listed", {8}, {Sword}, Sword, Axe, 0, false},
        {"6: type 8, dual, off listed", {8}, {Sword, Axe}, Sword, Axe, 0, true},
        {"7: type 7", {7}, {Sword}, Axe, Sword, 0, false},
        {"7: type 8", {8}, {Sword}, Axe, Sword, 0, false},
        {"7: not dual wielding", {}, {Sword}, Axe, Shield, 0, false},
        {"7: dual, off listed", {}, {Sword}, Axe, Sword, 0, true},
        {"7: dual, off not listed", {}, {Sword}, Axe, Mace, 0, false},
    };
    for (const Case& c : cases) {
        const SkillRows rows({{.action = L"Strike", .types = c.types, .weapons = c.weapons}});
        const auto skill = rows.Make(0, {}, c.main, c.off, 0, 1000, {{1230, c.needsBowOrWand}});
        EXPECT_EQ(skill->enabled, c.enabled) << c.line;
    }
}

TEST(SkillEntry, ManaCostDividesAtEachStep)
{
    const SkillRows rows({{.action = L"Fireball", .cost = 10}, {.multiplier = 130}, {.cost = 3}});
    EXPECT_EQ(rows.Make(0)->manaCost, 10);
    EXPECT_EQ(rows.Make(0, {1})->manaCost, 13);
    // Support multipliers combine first: 130 x 130 / 100 = 169. A support's own cost joins the
    // base before the multiplier is applied, so in the next check 10 + 3 = 13 is what gets
    // multiplied.
    EXPECT_EQ(rows.Make(0, {1, 1})->manaCost, 16);  // 169 x 10 / 100, truncated
    EXPECT_EQ(rows.Make(0, {1, 2})->manaCost, 16);  // 130 x 13 / 100
    EXPECT_EQ(rows.Make(NoRowIndex)->manaCost, 0);
}

TEST(SkillEntry, TheShortestPositiveSupportCooldownWins)
{
    const SkillRows rows({{.action = L"Leap"},
                          {.uses = 2, .cooldown = 4000},
                          {.uses = 1, .cooldown = 2500},
                          {.uses = 5, .cooldown = 0},
                          {.uses = 3, .cooldown = -1}});
    // Rows 3 and 4 have cooldowns 0 and -1 and must be passed over, wherever they stand in the
    // list.
    for (const std::vector<uint32_t>& supports : {std::vector<uint32_t>{1, 2}, {2, 1}, {3, 2, 4, 1}}) {
        const auto skill = rows.Make(0, supports, Sword, Nothing, 9);
        EXPECT_EQ(skill->cooldown, 2500) << supports.size();
        // The uses come from the support whose cooldown won, not from the largest count in the
        // list.
        EXPECT_EQ(skill->storedUses, 1) << supports.size();
    }
    // Only supports without a positive cooldown: the row's own stay.
    const auto own = rows.Make(0, {3, 4}, Sword, Nothing, 9);
    EXPECT_EQ(own->cooldown, 0);
    // A cooldown of 0 puts no limit on use, even though the row's use count is 0 as well.
    EXPECT_TRUE(own->TryUseCooldown(1000));
}

TEST(SkillEntry, CooldownRechargesOneUseAtATimeAcrossATickWrap)
{
    const SkillRows rows({{.action = L"Dash", .uses = 2, .cooldown = 3000}});
    // The second start is 4096 ticks before the 32-bit counter wraps: start + 3000 is still below
    // the wrap, and start + 6000 comes out as 1904. A plain less-than between tick values would
    // break here.
    for (const uint32_t start : {1000u, 0xFFFFF000u}) {
        // The actor's own skill starts with both uses recharging.
        const auto own = rows.Make(0, {}, Sword, Nothing, 0, start);
        EXPECT_FALSE(own->TryUseCooldown(start)) << start;
        // A use is back at exactly 3000 ticks, not one tick earlier.
        EXPECT_FALSE(own->TryUseCooldown(start + 2999)) << start;
        EXPECT_TRUE(own->TryUseCooldown(start + 3000)) << start;
        EXPECT_FALSE(own->TryUseCooldown(start + 3000)) << start;
        EXPECT_TRUE(own->TryUseCooldown(start + 6000)) << start;
        EXPECT_TRUE(own->TryUseCooldown(start + 60000)) << start;  // long idle: both back
        EXPECT_TRUE(own->TryUseCooldown(start + 60000)) << start;
        // The 54000 ticks since the use at start + 6000 would cover 18 recharges, but the stock
        // stops at the row's 2 uses.
        EXPECT_FALSE(own->TryUseCooldown(start + 60000)) << start;

        // A skill of another object starts ready: two uses at once, then none.
        const auto linked = rows.Make(0, {}, Sword, Nothing, 44, start);
        EXPECT_TRUE(linked->TryUseCooldown(start)) << start;
        EXPECT_TRUE(linked->TryUseCooldown(start + 1)) << start;
        EXPECT_FALSE(linked->TryUseCooldown(start + 2)) << start;
    }
}

TEST(SkillEntry, HandCheckReadsTheWeaponTypeStats)
{
    // Weapon-type stat values: 0 one-handed sword, 6 wand, 9 bow, 14 unarmed.
    struct Case {
        const char* what;
        std::vector<uint32_t> types, weapons;
        bool mainHand;
        int32_t mainType, offType, offWithoutList;
        bool allowed;
    };
    // The first three refuse the off hand before a weapon list matters: type 7 forbids it, type 4
    // or 6 is needed for it, and the main hand must not be unarmed. Without a list the main hand
    // is free and the off hand needs a nonzero stat 247. With a list, the hand's stat value is
    // turned into an item class and looked up: 9 gives class 14, the bow, while 99 matches no
    // class.
    const Case cases[] = {
        {"off hand, main hand only", {6, 7}, {}, false, 0, 0, 1, false},
        {"off hand, neither 4 nor 6", {1}, {}, false, 0, 0, 1, false},
        {"off hand, unarmed main hand", {6}, {}, false, 14, 0, 1, false},
        {"no list, main hand", {}, {}, true, 14, 0, 0, true},
        {"no list, off hand without 247", {6}, {}, false, 0, 0, 0, false},
        {"no list, off hand with 247", {6}, {}, false, 0, 0, 1, true},
        {"bow listed, bow in main hand", {}, {Bow}, true, 9, 0, 0, true},
        {"bow listed, wand in main hand", {}, {Bow}, true, 6, 0, 0, false},
        {"wand listed, wand in off hand", {4}, {Wand}, false, 0, 6, 0, true},
        {"sword listed, value out of range", {}, {Sword}, true, 99, 0, 0, false},
    };
    for (const Case& c : cases) {
        const SkillRows rows({{.action = L"Shot", .types = c.types, .weapons = c.weapons}});
        // The weapon kinds stay sword and nothing in every case; the hand check goes by stat 3 for
        // the main hand and stat 4 for the off hand.
        const auto skill =
            rows.Make(0, {}, Sword, Nothing, 0, 1000, {{3, c.mainType}, {4, c.offType}, {247, c.offWithoutList}});
        EXPECT_EQ(skill->CanUseWithHand(c.mainHand), c.allowed) << c.what;
    }
    const SkillRows support(std::vector<Level>{{.types = {}}});
    EXPECT_TRUE(support.Make(0)->CanUseWithHand(false));  // no active skill: any hand
}

class AfterChangeCount : public Actions::ActionTableListener {
public:
    void BeforeChange(Actions::ActionTable&) override { ++before; }
    void AfterChange(Actions::ActionTable&) override { ++after; }
    int before = 0, after = 0;
};

TEST(SkillEntry, WeaponKindsTellListenersOnceWhenAFlagChanges)
{
    const SkillRows rows({{.action = L"ShieldBash", .types = {14}}, {.action = L"Bash", .types = {14}}});
    Actions::ActionTable table(nullptr, nullptr, Sword, Nothing);
    // Ids go in as 9, 5, 6, and 9 and 6 share the action Bash. The search at the end finds 6, so
    // the list is not kept in insertion order.
    for (const auto& [row, id] : {std::pair{1u, 9}, {0u, 5}, {1u, 6}}) {
        // Made for a sword and an empty off hand, so each skill starts disabled: both rows need a
        // shield.
        auto skill = rows.Make(row);
        skill->id = static_cast<uint16_t>(id);
        table.Insert(std::move(skill));
    }
    AfterChangeCount listener;
    table.AddListener(&listener);

    table.SetWeaponKinds(Sword, Shield);  // every skill changes: told once
    EXPECT_EQ(listener.after, 1);
    for (const auto& skill : table.Skills()) EXPECT_TRUE(skill->enabled);
    EXPECT_EQ(table.MainHandKind(), Sword);
    EXPECT_EQ(table.OffHandKind(), Shield);
    // These skills depend on the shield alone, so the axe is stored without a notice.
    table.SetWeaponKinds(Axe, Shield);  // new kinds, no flag changes: nobody is told
    EXPECT_EQ(listener.after, 1);
    EXPECT_EQ(table.MainHandKind(), Axe);
    table.SetWeaponKinds(Axe, Nothing);
    EXPECT_EQ(listener.after, 2);
    EXPECT_EQ(listener.before, 0);
    EXPECT_FALSE(table.Skills()[0]->enabled);
    // The table was given a plain pointer, and the listener is destroyed before the table, so it
    // is taken out first.
    table.RemoveListener(&listener);

    // The first skill in list order with the action type, else 0.
    EXPECT_EQ(table.FindSkillByActionType(Actions::NameId16("Bash")), 6);
    EXPECT_EQ(table.FindSkillByActionType(Actions::NameId16("Melee")), 0);
    EXPECT_EQ(Actions::ActionTable().FindSkillByActionType(0), 0);
}

}  // namespace
