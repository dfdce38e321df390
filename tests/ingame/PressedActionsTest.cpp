// Hover targets, the hover search, the ground point under the cursor, and the decisions
// and costs of held presses.
#include "ingame/PressedActions.h"
#include "ingame/Targets.h"

#include "actions/Skill.h"
#include "stats/StatLookup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>

namespace {

using InGame::ActionKind;
using InGame::TargetFacts;

// A few stats of a skill.
struct FixedStats : Stats::StatLookup {
    // Keyed by the stat's number; a case lists just the stats it needs.
    std::map<uint32_t, int32_t> values;
    int32_t GetStat(Stats::StatId id) const override
    {
        // An id that is not listed reads as 0, and looking it up adds no entry.
        const auto found = values.find(id);
        return found != values.end() ? found->second : 0;
    }
};

// Filled by position in the case tables: types, stats, cost, row. Fields left out at the end keep
// the defaults, so {{2}, {}} is a free skill of type 2 that has its row.
struct SkillValues {
    std::vector<uint32_t> types;
    std::map<uint32_t, int32_t> stats;
    int32_t cost = 0;
    // False makes the skill without active data, which DecideAction answers with a move.
    bool hasRow = true;
};

// Skills keep a pointer to their stats: both live as long as the holder.
struct SkillHolder {
    // Each set of stats has its own heap block, so the pointers held by earlier skills stay good
    // when the vector grows.
    std::vector<std::unique_ptr<FixedStats>> stats;
    std::shared_ptr<const Actions::Skill> Make(const SkillValues& values)
    {
        auto skill = std::make_shared<Actions::Skill>();
        skill->activeSkillTypes = values.types;
        skill->hasRow = values.hasRow;
        skill->manaCost = values.cost;
        stats.push_back(std::make_unique<FixedStats>());
        stats.back()->values = values.stats;
        skill->stats = stats.back().get();
        return skill;
    }
};

// A living, targetable actor. The tests use 1 as the local team, so the default team 2 makes an
// enemy and team 1 an ally.
TargetFacts Monster(int32_t life = 10, uint8_t team = 2)
{
    TargetFacts f;
    f.targetable = true;
    f.hasLife = true;
    f.life = life;
    f.hasActor = true;
    f.actorTeam = team;
    return f;
}
// Targetable and nothing else: with no life and no actor it counts as neither enemy nor friend.
TargetFacts Chest()
{
    TargetFacts f;
    f.targetable = true;
    return f;
}
TargetFacts Item(bool white = false)
{
    TargetFacts f = Chest();
    f.worldItem = true;
    f.whiteItem = white;
    return f;
}
TargetFacts Portal()
{
    TargetFacts f = Chest();
    f.portal = true;
    return f;
}
// Team 1 puts the player on the local side.
TargetFacts Player()
{
    TargetFacts f = Monster(10, 1);
    f.player = true;
    return f;
}
// Dead means that it has life and the life is 0; a chest, by contrast, has no life at all. Whether
// the body can be targeted also hangs on corpseUsable.
TargetFacts Corpse()
{
    TargetFacts f = Monster(0);
    f.corpseUsable = true;
    return f;
}

// Distinct addresses standing in for world objects.
Game::GameObject* Object(int index)
{
    // Static, so an index gives the same address in every call. The addresses are only compared
    // and never read through; the index must stay within 0 to 15.
    static char slots[16];
    return reinterpret_cast<Game::GameObject*>(&slots[index]);
}

}  // namespace

// Each row changes few conditions against its neighbours, so a failing name points at the rule:
// targetability first, then the pickup key, the white item filter and the corpse flag.
TEST(HoverTargets, ValidityFollowsTargetabilityLifeCorpsesAndItemFilters)
{
    InGame::HoverSettings filters;
    // Filtering is on and the highlight key is bound but up; held below differs only in the key
    // being down. A white item is therefore refused with the first set and accepted with the
    // second, while a magic item passes even with the first.
    filters.alwaysHighlight = filters.filterWhiteItems = filters.highlightKeyBound = true;
    InGame::HoverSettings held = filters;
    held.highlightKeyHeld = true;
    TargetFacts untargetable = Monster();
    untargetable.targetable = false;
    // Still a corpse with life 0, but one that cannot be used, so even corpse targeting does not
    // make it valid.
    TargetFacts lifeless = Corpse();
    lifeless.corpseUsable = false;
    const struct {
        const char* name;
        TargetFacts facts;
        bool isLocal, corpseFlag, keyNotHeld;
        InGame::HoverSettings settings;
        bool valid;
    } cases[] = {
        {"monster", Monster(), false, false, false, {}, true},
        {"the local player", Player(), true, false, false, {}, false},
        {"not targetable", untargetable, false, false, false, {}, false},
        {"chest", Chest(), false, false, false, {}, true},
        {"item, key_pickup with the key up", Item(), false, false, true, {}, false},
        {"white item, filters on, key up", Item(true), false, false, false, filters, false},
        {"white item, filters on, key held", Item(true), false, false, false, held, true},
        {"magic item, filters on, key up", Item(false), false, false, false, filters, true},
        {"corpse without corpse targeting", Corpse(), false, false, false, {}, false},
        {"corpse with corpse targeting", Corpse(), false, true, false, {}, true},
        {"unusable corpse", lifeless, false, true, false, {}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InGame::IsValidHoverTarget(&c.facts, c.isLocal, c.corpseFlag, c.keyNotHeld, c.settings), c.valid)
            << c.name;
    // Missing facts are no target, even with corpse targeting on.
    EXPECT_FALSE(InGame::IsValidHoverTarget(nullptr, false, true, false, {}));

    TargetFacts npc = Monster(10, 2);
    // The flag outweighs the team: this NPC is on team 2 against the local team 1, yet it is no
    // enemy and counts as friendly.
    npc.interactiveNpc = true;
    EXPECT_TRUE(InGame::IsEnemy(Monster(10, 2), 1));
    // 0x81 without its top bit is 1, the same as the local team.
    EXPECT_FALSE(InGame::IsEnemy(Monster(10, 0x81), 1));   // the low 7 bits decide
    EXPECT_FALSE(InGame::IsEnemy(npc, 1));
    EXPECT_FALSE(InGame::IsEnemy(Chest(), 1));
    EXPECT_TRUE(InGame::IsFriendlyActor(npc, 1));
    EXPECT_FALSE(InGame::IsFriendlyActor(Chest(), 1));
}

// Each case offers its candidates one by one and then asks for the best. The order of the offers
// is part of the case, because a later candidate has to displace the one already held; several
// pairs are therefore offered both ways round.
TEST(HoverTargets, TheSearchPrefersLifePortalsAndTheNearestBox)
{
    // The ray looks straight down (+z) through (0, 0).
    const InGame::CursorRay ray{{0, 0, -1000}, {0, 0, 2}};
    // Puts a box on the facts, x units to the side of the vertical ray. So x alone tells which of
    // two offers is nearer, and the cases at 34 and 36 bracket the reach of the enlarged box.
    const auto at = [](TargetFacts f, float x) {
        f.hasBox = true;
        f.box = {{x, 0, -50}, {10, 10, 50}};
        return f;
    };
    struct Offer {
        TargetFacts facts;
        // An index for Object, so the winner can be named by number whatever the order of the
        // offers.
        int object;
    };
    const struct {
        const char* name;
        bool town, keyHeld;
        std::vector<Offer> offers;
        int winner;   // -1: none
    } cases[] = {
        {"a monster beats a nearer chest", false, false, {{at(Chest(), 0), 0}, {at(Monster(), 20), 1}}, 1},
        {"the same the other way round", false, false, {{at(Monster(), 20), 1}, {at(Chest(), 0), 0}}, 1},
        {"of two monsters the nearer", false, false, {{at(Monster(), 20), 0}, {at(Monster(), 5), 1}}, 1},
        {"a portal beats a monster", false, false, {{at(Monster(), 0), 0}, {at(Portal(), 20), 1}}, 1},
        {"a nearer monster replaces a portal", false, false, {{at(Portal(), 20), 1}, {at(Monster(), 0), 0}}, 0},
        {"a farther monster does not", false, false, {{at(Portal(), 0), 1}, {at(Monster(), 20), 0}}, 1},
        {"items compete only with the key held", false, false, {{at(Monster(), 20), 0}, {at(Item(), 0), 1}}, 0},
        {"an item beats a monster with the key held", false, true, {{at(Monster(), 0), 0}, {at(Item(), 20), 1}}, 1},
        {"the enlarged box is hit 34 units off", false, false, {{at(Monster(), 34), 2}}, 2},
        {"a box further off is missed", false, false, {{at(Monster(), 36), 2}}, -1},
        {"in town a player yields to a chest", true, false, {{at(Player(), 0), 0}, {at(Chest(), 20), 1}}, 1},
        {"in town a player never replaces", true, false, {{at(Chest(), 20), 1}, {at(Player(), 0), 0}}, 1},
        {"in town otherwise the nearer", true, false, {{at(Chest(), 20), 1}, {at(Monster(), 0), 0}}, 0},
        {"no box, no hover", false, false, {{Monster(), 0}}, -1},
    };
    for (const auto& c : cases) {
        InGame::HoverSettings settings;
        // One column drives the whole key state, here and in the search's constructor, so items
        // compete either with everything set or with nothing set.
        settings.keyPickup = c.keyHeld;
        settings.highlightKeyBound = c.keyHeld;
        settings.highlightKeyHeld = c.keyHeld;
        // A new search for every case, since it remembers the best offer so far.
        InGame::HoverSearch search(ray, c.town, false, false, c.keyHeld, settings);
        for (const Offer& offer : c.offers) search.Offer(Object(offer.object), offer.facts, false);
        EXPECT_EQ(search.Best(), c.winner < 0 ? nullptr : Object(c.winner)) << c.name;
    }
}

TEST(HoverTargets, TheGroundPointComesFromTheTerrainElseThePlane)
{
    // A ray from above at 45 degrees along x.
    const InGame::CursorRay ray{{0, 0, -1000}, {1, 0, 1}};
    // Flat ground at height 0: the plane and the terrain agree.
    Platform::D3DXVECTOR2 point = InGame::PickGroundPoint(ray, 0, [](float, float) { return 0.0f; });
    // The ray starts at z = -1000 and gains one unit of z for each unit of x, so it reaches height
    // 0 at x = 1000.
    EXPECT_NEAR(point.x, 1000, 1e-2);
    EXPECT_NEAR(point.y, 0, 1e-2);
    // The plane guessed at height 0 while the ground rises 100 units from x = 850: the
    // ray meets the raised ground at x = 900, before the plane.
    point = InGame::PickGroundPoint(ray, 0, [](float x, float) { return x >= 850 ? 100.0f : 0.0f; });
    // Only a range is asked for, because the surface is made of triangles and the step at 850 need
    // not be an upright wall in it.
    EXPECT_GT(point.x, 850);
    EXPECT_LT(point.x, 1000);
    // Ground far above every ring: no triangle is met and the plane guess stays.
    point = InGame::PickGroundPoint(ray, 200, [](float, float) { return 5000.0f; });
    // Heights count upwards and z downwards: height 200 is z = -200, which the ray reaches after
    // 800 units along x.
    EXPECT_NEAR(point.x, 800, 1e-2);
    // A ray along the ground stands in with the point under its origin.
    point = InGame::PickGroundPoint({{7, 8, -10}, {1, 0, 0}}, 0, [](float, float) { return 5000.0f; });
    // Compared exactly, as the origin's x and y come back without any arithmetic on them.
    EXPECT_EQ(point.x, 7);
    EXPECT_EQ(point.y, 8);
}

TEST(HoverTargets, TheSearchedTilesAreTheThreeByThreeAroundTheCursorOnTheMap)
{
    // Collects the visited tiles of a map 4 tiles wide and 3 high, which is 1000 by 750 render
    // units. The list keeps the order of the visits, so the comparisons also fix that rows are the
    // outer loop and columns the inner one.
    const auto tiles = [](float x, float y) {
        std::vector<std::pair<int32_t, int32_t>> visited;
        InGame::ForEachHoverTile(x, y, 4, 3, [&](int32_t tx, int32_t ty) { visited.emplace_back(tx, ty); });
        return visited;
    };
    using V = std::vector<std::pair<int32_t, int32_t>>;
    // 250 render units a tile: (300, 300) is tile (1, 1).
    EXPECT_EQ(tiles(300, 300), (V{{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}}));
    // Clipped at the map's corner.
    EXPECT_EQ(tiles(10, 10), (V{{0, 0}, {1, 0}, {0, 1}, {1, 1}}));
    // 999 / 250 falls in column 3 and 740 / 250 in row 2, the last of each, so column 4 and row 3
    // are cut off.
    EXPECT_EQ(tiles(999, 740), (V{{2, 1}, {3, 1}, {2, 2}, {3, 2}}));
    // Off the map nothing is searched.
    EXPECT_TRUE(tiles(1001, 10).empty());
    // 760 lies in row 3, just past the map. Row 2 beside it exists, yet nothing is visited: the
    // cursor's own tile must be on the map. The same goes for x = 1001 above.
    EXPECT_TRUE(tiles(10, 760).empty());
    EXPECT_TRUE(tiles(-300, 10).empty());
    // Not a number has no tile, so it must end the search too.
    EXPECT_TRUE(tiles(std::nanf(""), 10).empty());
}

// Each row gives the state, the hovered target, the skill, the button (1 left, 2 right) and the
// expected decision. Together they show the precedence: readiness first, then targets to interact
// with, then what the skill's type allows in that place, and for a left click with nothing else to
// do a move.
TEST(PressedActions, DecisionsFollowTheTypesTheStatsAndTheTarget)
{
    SkillHolder skills;
    const auto none = std::shared_ptr<const Actions::Skill>();
    const auto atPoint = skills.Make({{1}, {}});
    const auto onEnemy = skills.Make({{2}, {}});
    const auto onFriend = skills.Make({{3}, {}});
    const auto onSelf = skills.Make({{4}, {}});
    const auto onCorpse = skills.Make({{6}, {}});
    // Has the same type 4 as onSelf; stat 884 alone turns the decision from the player to a point.
    const auto totem = skills.Make({{4}, {{884, 1}}});
    const auto noActive = skills.Make({{}, {}, 0, false});
    // On the local team and flagged for interaction, so the right button talks to it even with an
    // enemy skill bound.
    TargetFacts npc = Monster(10, 1);
    npc.interactiveNpc = true;
    TargetFacts ally = Monster(10, 1);
    TargetFacts enemy = Monster(10, 2);
    // Two different addresses, so the result tells whether the hovered object or the nearest
    // corpse was chosen.
    Game::GameObject* const hovered = Object(3);
    Game::GameObject* const corpse = Object(4);
    const struct {
        const char* name;
        bool ready, town;
        std::optional<TargetFacts> target;
        bool nearbyCorpse;
        std::shared_ptr<const Actions::Skill> skill;
        int32_t button;
        bool attackInPlace, itemsNeedKey;
        ActionKind kind;
        // The target expected in the decision. SkillOnSelf still carries the hovered object, while
        // Move and SkillAtPoint carry none.
        Game::GameObject* decidedTarget;
    } cases[] = {
        {"not ready", false, false, std::nullopt, false, none, 1, false, false, ActionKind::Nothing, nullptr},
        {"left on open ground moves", true, false, std::nullopt, false, none, 1, false, false, ActionKind::Move, nullptr},
        {"left on an enemy without a skill moves", true, false, enemy, false, none, 1, false, false, ActionKind::Move,
         nullptr},
        {"attack in place on open ground", true, false, std::nullopt, false, none, 1, true, false, ActionKind::Nothing,
         nullptr},
        {"type 1 at the point", true, false, std::nullopt, false, atPoint, 2, false, false, ActionKind::SkillAtPoint,
         nullptr},
        {"type 2 on an enemy", true, false, enemy, false, onEnemy, 1, false, false, ActionKind::SkillOnTarget, hovered},
        {"type 2 not on an ally", true, false, ally, false, onEnemy, 2, false, false, ActionKind::Nothing, nullptr},
        {"type 3 on an ally", true, false, ally, false, onFriend, 2, false, false, ActionKind::SkillOnTarget, hovered},
        {"type 4 on the player", true, false, enemy, false, onSelf, 1, false, false, ActionKind::SkillOnSelf, hovered},
        {"a totem is placed at the point", true, false, std::nullopt, false, totem, 2, false, false,
         ActionKind::SkillAtPoint, nullptr},
        {"type 6 on the hovered corpse", true, false, Corpse(), false, onCorpse, 2, false, false,
         ActionKind::SkillOnTarget, hovered},
        {"type 6 on the nearest corpse", true, false, std::nullopt, true, onCorpse, 2, false, false,
         ActionKind::SkillOnTarget, corpse},
        {"type 6 without a corpse", true, false, std::nullopt, false, onCorpse, 2, false, false, ActionKind::Nothing,
         nullptr},
        {"type 2 not on a corpse", true, false, Corpse(), false, onEnemy, 2, false, false, ActionKind::Nothing, nullptr},
        {"left on a chest interacts", true, false, Chest(), false, none, 1, false, false, ActionKind::Interact, hovered},
        {"right on a chest does nothing", true, false, Chest(), false, none, 2, false, false, ActionKind::Nothing,
         nullptr},
        {"an NPC to talk to", true, false, npc, false, onEnemy, 2, false, false, ActionKind::Interact, hovered},
        {"left on an item waiting for the key moves", true, false, Item(), false, none, 1, false, true,
         ActionKind::Move, nullptr},
        {"left on an item picks it up", true, false, Item(), false, none, 1, false, false, ActionKind::Interact,
         hovered},
        {"a skill without active data moves", true, false, std::nullopt, false, noActive, 2, false, false,
         ActionKind::Move, nullptr},
        {"in town skills start nothing", true, true, enemy, false, onEnemy, 2, false, false, ActionKind::Nothing,
         nullptr},
        {"in town a left click still moves", true, true, std::nullopt, false, atPoint, 1, false, false,
         ActionKind::Move, nullptr},
        {"in town a chest still opens", true, true, Chest(), false, onEnemy, 1, false, false, ActionKind::Interact,
         hovered},
    };
    for (const auto& c : cases) {
        InGame::DecisionContext context;
        context.ready = c.ready;
        context.town = c.town;
        context.localTeam = 1;
        context.itemsNeedHighlightKey = c.itemsNeedKey;
        // Without a target the hovered pointer and its facts keep their defaults, which is how
        // open ground looks to DecideAction.
        if (c.target) {
            context.hovered = hovered;
            context.hoveredFacts = *c.target;
        }
        // A callback, so the corpse is looked up only if it is called. It holds references to this
        // turn of the loop and must not outlive it; the null pair means that no corpse is near.
        context.nearestCorpse = [&] {
            return c.nearbyCorpse ? std::pair{corpse, Corpse()} : std::pair<Game::GameObject*, TargetFacts>{};
        };
        const InGame::ActionDecision decision = InGame::DecideAction(context, c.skill, c.button, c.attackInPlace);
        EXPECT_EQ(decision.kind, c.kind) << c.name;
        EXPECT_EQ(decision.target, c.decidedTarget) << c.name;
        // The skill is handed on with moves and interactions as well; only Nothing drops it.
        EXPECT_EQ(decision.skill, c.kind == ActionKind::Nothing ? nullptr : c.skill) << c.name;
    }
}

// The third case costs 20 * 30 / 100 = 6 and is paid from life: stat 869 is set, and stat 248 is
// used instead of the 90 in stat 249. A change of -25 percent takes 250 / 100 = 2 after
// truncation, so 10 becomes 8. A change of -150 percent stops at 0, but the last case shows a
// share of -50 percent giving -5 with no such floor.
TEST(PressedActions, ExpectedCostsAndTheLinesOfAnEmptyPool)
{
    SkillHolder skills;
    const struct {
        SkillValues skill;
        int64_t cost;
        bool fromLife;
    } cases[] = {
        {{{}, {}, 10}, 10, false},
        {{{17}, {{249, 50}}, 10}, 5, false},
        {{{17}, {{869, 1}, {248, 30}, {249, 90}}, 20}, 6, true},
        {{{}, {{796, -25}}, 10}, 8, false},
        {{{}, {{796, -33}}, 10}, 7, false},   // 10 - 330 / 100, truncated
        {{{}, {{796, 20}}, 10}, 12, false},   // a negative reduction raises the cost
        {{{16}, {{871, -100}, {796, -10}}, 10}, 0, false},
        {{{}, {{796, -150}}, 10}, 0, false},
        {{{17}, {{249, -50}}, 10}, -5, false},
    };
    for (const auto& c : cases) {
        // The skill itself lives only to the end of this statement; its stats stay in the holder,
        // and the cost is a value of its own.
        const InGame::ExpectedCost cost = InGame::ExpectSkillCost(*skills.Make(c.skill));
        EXPECT_EQ(cost.cost, c.cost) << c.skill.cost;
        EXPECT_EQ(cost.fromLife, c.fromLife) << c.skill.cost;
    }
    // The pools come as life, then mana: a cost of 8 against 5 mana is too much, however much life
    // there is.
    EXPECT_STREQ(InGame::CostVoiceLine({8, false}, 100, 5), L"NoMana");
    // A pool equal to the cost is enough, and the other pool may be empty.
    EXPECT_STREQ(InGame::CostVoiceLine({5, false}, 0, 5), L"");
    EXPECT_STREQ(InGame::CostVoiceLine({6, true}, 5, 100), L"NoLife");
    EXPECT_STREQ(InGame::CostVoiceLine({6, true}, 6, 0), L"");
    // A negative cost counts as one that cannot be paid, even from full pools.
    EXPECT_STREQ(InGame::CostVoiceLine({-1, false}, 100, 100), L"NoMana");
}

TEST(PressedActions, ReleasedPressesGoAndTheRestKeepTheirOrder)
{
    const auto press = [](int32_t button, int32_t key) { return InGame::PressedAction{button, key, nullptr}; };
    // Listed from the oldest press to the newest.
    std::vector<InGame::PressedAction> presses{press(1, 30), press(2, 30), press(32, 5), press(32, 6), press(4, 30)};
    // The predicate names the presses still held, that is, those to keep: the one of button 2 and
    // the one of key 6.
    InGame::DropReleasedPresses(presses, [](const InGame::PressedAction& p) { return p.button == 2 || p.actionKey == 6; });
    // Stops the test here on a wrong count, before the elements are indexed.
    ASSERT_EQ(presses.size(), 2u);
    EXPECT_EQ(presses[0].button, 2);
    EXPECT_EQ(presses[1].actionKey, 6);
    // The newest held press is the one performed.
    EXPECT_EQ(presses.back().button, InGame::kKeyButton);
}
