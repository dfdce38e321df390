// `dkrhud text` kinds of the PvP displays and the skull countdown: the match timer, the
// score pips, the round-end sound and the countdown text.
#include "TextKinds.h"

#include "ingameui/hud/PvPMatch.h"
#include "ingameui/hud/SkullCountdownWindow.h"
#include "platform/Text.h"
#include "support/ToolArgs.h"

#include <array>
#include <cstdint>
#include <limits>

namespace HudTool {

namespace {

// The number must be finite but may be fractional, since it reaches PvPTimerText unrounded; none
// means bad usage.
std::optional<std::string> Timer(const std::vector<std::string>& args)
{
    if (args.size() != 1) return std::nullopt;
    const auto remaining = Tools::FiniteNumber(args[0]);
    if (!remaining) return std::nullopt;
    return Platform::Utf8FromWide(UI::PvPTimerText(*remaining));
}

std::optional<std::string> Pips(const std::vector<std::string>& args)
{
    if (args.size() != 4) return std::nullopt;
    const auto rounds = WholeCount(args[0]), red = WholeCount(args[1]), blue = WholeCount(args[2]),
               draws = WholeCount(args[3]);
    if (!rounds || !red || !blue || !draws) return std::nullopt;
    // More pips than anyone can draw are refused rather than printed.
    if (*rounds > 1000) return std::nullopt;
    const UI::PvPPipRows rows = UI::PvPPips(*rounds, *red, *blue, *draws);
    const auto letters = [](const std::vector<UI::PvPPip>& row) {
        std::string text;
        // The enumerator's own value is the character printed, so renumbering PvPPip changes this
        // output. An empty row leaves nothing after its "red=" or "blue=".
        for (const UI::PvPPip pip : row) text += static_cast<char>(pip);
        return text;
    };
    return "red=" + letters(rows.red) + " blue=" + letters(rows.blue);
}

// The first five arguments fill the score in its field order. The score is local, so whatever
// CountRoundEnd does to it ends with this call and just the sound is printed.
std::optional<std::string> RoundEnd(const std::vector<std::string>& args)
{
    if (args.size() != 7) return std::nullopt;
    const auto rounds = WholeCount(args[0]), started = WholeCount(args[1]), red = WholeCount(args[2]),
               blue = WholeCount(args[3]), draws = WholeCount(args[4]);
    // The winner may be negative, as the whole int32 range is let through, while the team must lie
    // in 0 to 127. Both casts below therefore lose nothing.
    const auto winner =
        Tools::WholeNumber(args[5], std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    const auto team = Tools::WholeNumber(args[6], 0, 127);
    if (!rounds || !started || !red || !blue || !draws || !winner || !team) return std::nullopt;
    UI::PvPScore score{*rounds, *started, *red, *blue, *draws};
    const std::wstring sound = UI::CountRoundEnd(score, static_cast<int32_t>(*winner), static_cast<int32_t>(*team));
    // An empty name becomes "none", which keeps a round end without a sound apart from bad usage.
    return sound.empty() ? std::string("none") : Platform::Utf8FromWide(sound);
}

// Takes whole seconds, then an elapsed time that may have a fraction.
std::optional<std::string> Skull(const std::vector<std::string>& args)
{
    if (args.size() != 2) return std::nullopt;
    const auto seconds = WholeCount(args[0]);
    const auto elapsed = Tools::FiniteNumber(args[1]);
    if (!seconds || !elapsed) return std::nullopt;
    return Platform::Utf8FromWide(UI::SkullCountdownText(*seconds, *elapsed));
}

// The usage words follow the order in which the function reads its arguments; change both
// together.
constexpr std::array<TextKind, 4> kPvpKinds{{
    {"pvp-timer", "R", &Timer},
    {"pips", "ROUNDS RED BLUE DRAWS", &Pips},
    {"round-end", "ROUNDS STARTED RED BLUE DRAWS WINNER TEAM", &RoundEnd},
    {"skull", "SECONDS T", &Skull},
}};

}  // namespace

// The span views a constant array of static storage, so callers may keep it.
std::span<const TextKind> PvpTextKinds()
{
    return kPvpKinds;
}

}  // namespace HudTool
