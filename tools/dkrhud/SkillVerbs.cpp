/*
 * Runs the skill bar's calculations on figures given as text and prints what they return. The cost
 * and popup verbs build a throwaway skill with its own stat list, set stats from consecutive
 * arguments and hand the skill to the UI functions; the clock verb passes plain numbers and needs
 * no skill. Element 0 of the arguments is counted but not read. A wrong count gives none, while a
 * malformed value throws from the parsing helpers.
 */
#include "SkillVerbs.h"

#include "actions/Skill.h"
#include "ingameui/hud/SkillPopup.h"
#include "ingameui/hud/SkillsBar.h"
#include "network/LayeredStatList.h"
#include "platform/Text.h"
#include "support/ToolArgs.h"

#include <cstdio>
#include <limits>
#include <stdexcept>

namespace HudTool {

namespace {

// The range check comes before the cast, so a value outside int32 throws with its own text instead
// of wrapping.
int32_t Int32(const std::string& text)
{
    const auto value = Tools::WholeNumber(text, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    if (!value) throw std::invalid_argument(text);
    return static_cast<int32_t>(*value);
}

uint32_t UInt32(const std::string& text)
{
    const auto value = Tools::WholeNumber(text, 0, std::numeric_limits<uint32_t>::max());
    if (!value) throw std::invalid_argument(text);
    return static_cast<uint32_t>(*value);
}

using Platform::Utf8FromWide;

bool Flag(const std::string& text)
{
    const std::optional<bool> flag = Tools::ZeroOrOne(text);
    if (!flag) throw std::invalid_argument(text);
    return *flag;
}

// A skill with a level row: its base cost, types 16 and 17 when asked, and its stats.
struct ToolSkill {
    Actions::Skill skill;
    Network::LayeredStatList stats{nullptr, Network::LayeredStatList::Detached{}};

    ToolSkill(int32_t baseCost, bool reserving, bool percentage)
    {
        skill.id = 1;
        skill.hasRow = true;
        skill.manaCost = baseCost;
        if (reserving) skill.activeSkillTypes.push_back(16);
        if (percentage) skill.activeSkillTypes.push_back(17);
        // The skill points at the list in the same object, so a copied or moved ToolSkill would
        // still point at the source's list. The verbs build it in place and keep it there.
        skill.stats = &stats;
    }
};

}  // namespace

std::optional<std::string> SkillCostVerb(const std::vector<std::string>& args)
{
    if (args.size() != 13) return std::nullopt;
    ToolSkill tool(Int32(args[1]), Flag(args[2]), Flag(args[3]));
    // The order here is the argument order: args[4] sets stat 869 and args[8] sets 871.
    const Stats::StatId ids[] = {869, 248, 249, 796, 871};
    for (size_t i = 0; i < 5; ++i) tool.stats.Set(ids[i], Int32(args[4 + i]));
    const int32_t life = Int32(args[9]);
    const int32_t mana = Int32(args[10]);
    tool.skill.enabled = Flag(args[11]);
    const bool town = Flag(args[12]);
    // Entering the area: the town note; binding: the weapon note on an empty part 0 and
    // the cost against empty pools; then the one pools change.
    std::wstring note = town ? UI::kTownNoteName : L"";
    std::wstring text = town ? UI::kTownNoteText : L"";
    // The town note takes precedence: a disabled skill gets the weapon note just when no other
    // note is set.
    if (!tool.skill.enabled && note.empty()) {
        note = UI::kWeaponNoteName;
        text = UI::kWeaponNoteText;
    }
    // The first pass runs with both pools at 0, and the note it returns is the input of the second
    // pass, so the order of the two matters.
    UI::SkillSlotLook look = UI::EvaluateSkillSlot(tool.skill, town, note, text, 0, 0);
    const bool fromLife = UI::SkillPaysWithLife(tool.skill);
    // The last argument is the pool that pays. With life 50 and mana 20 it is 50 for a skill that
    // pays with life, otherwise 20.
    look = UI::EvaluateSkillSlot(tool.skill, town, look.note, look.noteText, life, fromLife ? life : mana);
    char figures[64];
    std::snprintf(figures, sizeof figures, "brightness %.2f saturation %.2f", static_cast<double>(look.brightness),
                  static_cast<double>(look.saturation));
    std::string out = figures;
    out += look.note.empty() ? " note -"
                             : " note " + Utf8FromWide(std::wstring(look.note)) + " \"" +
                                   Utf8FromWide(std::wstring(look.noteText)) + "\"";
    return out;
}

std::optional<std::string> SkillPopupVerb(const std::vector<std::string>& args)
{
    if (args.size() != 10) return std::nullopt;
    ToolSkill tool(Int32(args[1]), Flag(args[2]), Flag(args[3]));
    // Again in argument order, args[4] to args[9]; 796 and 871 are also set by the cost verb,
    // there from args[7] and args[8].
    const Stats::StatId ids[] = {796, 871, 443, 691, 695, 692};
    for (size_t i = 0; i < 6; ++i) tool.stats.Set(ids[i], Int32(args[4 + i]));
    const UI::SkillPopupFigures figures = UI::ComputeSkillPopupFigures(tool.skill);
    std::string out = figures.costShown
                          ? "cost " + Utf8FromWide(figures.costCaption) + "|" + Utf8FromWide(figures.costValue)
                          : "cost hidden";
    out += "\ntime " + Utf8FromWide(figures.timeCaption) + "|" + Utf8FromWide(figures.timeValue);
    out += figures.dpsShown ? "\ndps " + Utf8FromWide(figures.dpsValue) : "\ndps hidden";
    return out;
}

std::optional<std::string> ClockVerb(const std::vector<std::string>& args)
{
    if (args.size() != 5) return std::nullopt;
    const uint32_t uses = UInt32(args[1]);
    const int32_t cooldown = Int32(args[2]);
    const uint32_t ready = UInt32(args[3]);
    const uint32_t now = UInt32(args[4]);
    const UI::RechargeClock clock = UI::ComputeRechargeClock(uses, cooldown, ready, now, true);
    std::string out = "pending " + std::to_string(clock.pending) + " dark " + std::to_string(clock.darkNow) + ' ' +
                      std::to_string(clock.darkNext) + " label ";
    // The label is the uses left: 3 uses with 1 pending print 2, while 0 or 1 use prints "-".
    // Widening to 64 bits first keeps the subtraction signed.
    out += uses > 1 ? std::to_string(static_cast<int64_t>(uses) - clock.pending) : "-";
    return out;
}

}  // namespace HudTool
