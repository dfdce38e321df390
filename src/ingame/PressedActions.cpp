// Decisions and costs of held presses.
#include "ingame/PressedActions.h"

#include "actions/Skill.h"
#include "stats/StatLookup.h"

#include <algorithm>

namespace InGame {

namespace {

// Turns one press into a decision and prices the skill behind it. DecideAction runs its rules in a
// fixed order in which a later match overwrites an earlier one, so moving a rule changes the
// outcome. ExpectSkillCost works out an amount and its pool, and CostVoiceLine compares that with
// the life or mana the player has. Both cost and decision read stats through SkillStat, which
// gives 0 for a skill without stats.
int32_t SkillStat(const Actions::Skill& skill, uint32_t stat)
{
    return skill.stats != nullptr ? skill.stats->GetStat(stat) : 0;
}

}  // namespace

ActionDecision DecideAction(const DecisionContext& context, const std::shared_ptr<const Actions::Skill>& skill,
                            int32_t button, bool attackInPlace)
{
    ActionDecision decision;
    if (!context.ready) return decision;
    Game::GameObject* target = context.hovered;
    TargetFacts found;
    const TargetFacts* facts = target != nullptr ? &context.hoveredFacts : nullptr;
    const bool withTypes = skill && !context.town;
    // Without a skill, or in town, every type test is false, so only moving and interacting can
    // still be chosen.
    const auto has = [&](uint32_t type) { return withTypes && skill->HasActiveSkillType(type); };
    const bool t1 = has(1), t2 = has(2), t3 = has(3), t4 = has(4), t6 = has(6);

    ActionKind kind = ActionKind::Nothing;
    if (t1) kind = ActionKind::SkillAtPoint;
    if ((button == kLeftButton && !attackInPlace) || (skill && !skill->hasRow)) kind = ActionKind::Move;
    if (t4) kind = ActionKind::SkillOnSelf;
    if (t6) {
        if (facts != nullptr && IsCorpseTarget(*facts)) {
            kind = ActionKind::SkillOnTarget;
        } else if (context.nearestCorpse) {
            auto [corpse, corpseFacts] = context.nearestCorpse();
            if (corpse != nullptr) {
                target = corpse;
                found = corpseFacts;
                // The found facts are declared outside this block because the target rules below
                // still read them through the pointer.
                facts = &found;
                kind = ActionKind::SkillOnTarget;
            }
        }
    }
    if (withTypes && (SkillStat(*skill, 339) != 0 || SkillStat(*skill, 884) != 0 || SkillStat(*skill, 903) != 0))
        kind = ActionKind::SkillAtPoint;
    if (target != nullptr && facts != nullptr && facts->targetable) {
        const bool enemy = IsEnemy(*facts, context.localTeam);
        const bool friendly = IsFriendlyActor(*facts, context.localTeam);
        if (facts->interactiveNpc) kind = ActionKind::Interact;
        if (button == kLeftButton && !attackInPlace && !enemy && !friendly &&
            !(facts->worldItem && context.itemsNeedHighlightKey))
            kind = ActionKind::Interact;
        if (t2 && enemy && !IsCorpseTarget(*facts)) kind = ActionKind::SkillOnTarget;
        if (t3 && friendly) kind = ActionKind::SkillOnTarget;
    }
    decision.kind = kind;
    if (kind != ActionKind::Nothing) decision.skill = skill;
    // A move keeps its skill but drops the hovered object; the other kinds carry both.
    if (kind != ActionKind::Nothing && kind != ActionKind::Move) decision.target = target;
    return decision;
}

ExpectedCost ExpectSkillCost(const Actions::Skill& skill)
{
    ExpectedCost result;
    result.fromLife = SkillStat(skill, 869) != 0;
    int64_t cost = skill.manaCost;
    // A base cost of 20 with a stat of 150 becomes 20 * 150 / 100 = 30.
    if (skill.HasActiveSkillType17()) cost = cost * SkillStat(skill, result.fromLife ? 248 : 249) / 100;
    // The stat is negative when it makes the skill cheaper: -25 gives a reduction of 25, and 30 -
    // 750 / 100 = 23. A stat of +20 raises 30 to 36. Widening before the negation keeps the lowest
    // int32 value from overflowing.
    const int64_t reduction = -int64_t{SkillStat(skill, skill.HasActiveSkillType16() ? 871 : 796)};
    cost = reduction >= 100 ? 0 : cost - (reduction * cost) / 100;
    result.cost = cost;
    return result;
}

const wchar_t* CostVoiceLine(const ExpectedCost& cost, int32_t life, int32_t mana)
{
    // A cost equal to the pool can still be paid.
    const int32_t pool = cost.fromLife ? life : mana;
    if (cost.cost >= 0 && cost.cost <= pool) return L"";
    return cost.fromLife ? L"NoLife" : L"NoMana";
}

void DropReleasedPresses(std::vector<PressedAction>& presses, const std::function<bool(const PressedAction&)>& held)
{
    presses.erase(std::remove_if(presses.begin(), presses.end(), [&](const PressedAction& p) { return !held(p); }),
                  presses.end());
}

}  // namespace InGame
