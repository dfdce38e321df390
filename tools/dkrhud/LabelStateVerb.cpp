// The label rule over the facts of one object: its kind, an item's rarity and allocation,
// the options and the highlight key.
#include "LabelStateVerb.h"

#include "ingame/Targets.h"
#include "ingameui/windows/LabelPredicates.h"
#include "support/ToolArgs.h"

#include <cstdint>
#include <cstdlib>
#include <map>

namespace HudTool {

namespace {

// Both differ from 0, which stands for an item allocated to nobody.
constexpr uint32_t kLocalPlayer = 1;
constexpr uint32_t kOtherPlayer = 2;
// A tick count well inside the 32-bit range; the allocation ends `left` from it.
constexpr uint32_t kTickNow = 0x40000000u;

// Text that is neither truth value gives none rather than false, so that a mistyped flag ends as
// bad usage.
std::optional<bool> TruthFlag(const std::string& text)
{
    if (text == "1" || text == "true") return true;
    if (text == "0" || text == "false") return false;
    return std::nullopt;
}

}  // namespace

std::optional<std::string> LabelStateVerb(const std::vector<std::string>& args)
{
    std::map<std::string, std::string> options;
    // Options start after args[0] and come as name and value pairs. A name without a value, a name
    // not starting with "--" and a repeated name are each refused.
    for (size_t at = 1; at < args.size(); at += 2) {
        if (at + 1 >= args.size() || args[at].rfind("--", 0) != 0 || options.count(args[at]) != 0) return std::nullopt;
        options[args[at]] = args[at + 1];
    }
    static const char* const kNames[] = {"--kind",   "--rarity",       "--alloc",      "--left",
                                         "--duration", "--show-all",   "--always",     "--filter-white",
                                         "--key-pickup", "--highlight"};
    // The map holds distinct names, so the right count together with the presence of each known
    // name also proves that no unknown option was given. There are no defaults: leaving one out is
    // bad usage.
    if (options.size() != std::size(kNames)) return std::nullopt;
    for (const char* name : kNames)
        if (options.count(name) == 0) return std::nullopt;

    const std::string& kind = options["--kind"];
    if (kind != "item" && kind != "chest" && kind != "largechest" && kind != "transition" && kind != "other")
        return std::nullopt;
    const auto rarity = Tools::WholeNumber(options["--rarity"], 0, 6);
    const auto left = Tools::WholeNumber(options["--left"], INT32_MIN, INT32_MAX);
    const auto duration = Tools::WholeNumber(options["--duration"], 0, UINT32_MAX);
    const auto showAll = TruthFlag(options["--show-all"]);
    const auto always = TruthFlag(options["--always"]);
    const auto filterWhite = TruthFlag(options["--filter-white"]);
    const auto keyPickup = TruthFlag(options["--key-pickup"]);
    const std::string& alloc = options["--alloc"];
    const std::string& highlight = options["--highlight"];
    if (!rarity || !left || !duration || !showAll || !always || !filterWhite || !keyPickup) return std::nullopt;
    if (alloc != "none" && alloc != "own" && alloc != "other") return std::nullopt;
    if (highlight != "unbound" && highlight != "up" && highlight != "held") return std::nullopt;

    const bool item = kind == "item";
    InGame::HoverSettings settings;
    settings.keyPickup = *keyPickup;
    settings.alwaysHighlight = *always;
    settings.filterWhiteItems = *filterWhite;
    // One option drives two settings: "unbound" sets neither, "up" only the binding, "held" both.
    // A held key without a binding therefore cannot be asked for.
    settings.highlightKeyBound = highlight != "unbound";
    settings.highlightKeyHeld = highlight == "held";

    const uint32_t to = alloc == "own" ? kLocalPlayer : alloc == "other" ? kOtherPlayer : 0;
    // `left` may be negative for an allocation that has already ended. The cast to unsigned makes
    // the addition wrap into a subtraction: -1000 gives 0x40000000 - 1000 = 0x3FFFFC18, a tick
    // before now.
    const uint32_t end = kTickNow + static_cast<uint32_t>(static_cast<int32_t>(*left));
    const bool allocated =
        item && UI::OwnAllocationRunning(to, static_cast<uint32_t>(*duration), end, kLocalPlayer, kTickNow);
    InGame::TargetFacts facts;
    facts.worldItem = item;
    // Rarity 0 counts as white, and only for an item; for other kinds the rarity must still be
    // valid but changes nothing.
    facts.whiteItem = item && *rarity == 0;
    const bool filtered = InGame::IsFilteredWhiteItem(facts, settings);
    // Only "item" and "chest" are told apart from here on, so "largechest", "transition" and
    // "other" give the same answer for the same options. `allocated` is already false for anything
    // but an item.
    const bool suppressed = UI::LabelSuppressed(allocated, filtered, kind == "chest");
    const bool blocked =
        item && UI::PickupKeyReleased(settings.keyPickup, settings.highlightKeyBound ? 'H' : 0, settings.highlightKeyHeld);
    // Suppression and the key block are worked out first because the final state is computed from
    // them; the allocation goes in as well as the suppression it took part in.
    const UI::LabelState state = UI::ComputeLabelState(allocated, suppressed, *showAll, blocked);
    return "allocated " + std::to_string(int(allocated)) + " suppressed " + std::to_string(int(suppressed)) +
           " visible " + std::to_string(int(state.visible)) + " mouse " + std::to_string(int(state.mouse));
}

}  // namespace HudTool
