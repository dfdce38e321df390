// dkrhud: the heads-up display's numbers, one line per query.
//   dkrhud orb M FLAT PCT V H TRIMW       the reservation and the cuts of an orb
//   dkrhud exp TOTAL... [--levels FILE] [--pack PACK]   level, thresholds and percent text
//   dkrhud timer SECONDS...               a buff's timer text ("none" for a buff without end)
//   dkrhud scene orbs|bottom-bar|play|confirmation|drop|stash|pvp|instances|vote|social|world|trade|passive|passive-far|party|public-parties|ingame|ingame-hud|ingame-passive|ingame-skill [--size WxH] --screenshot FILE   a HUD picture (reads the sample content)
//   dkrhud labels SCRIPT                  world-object labels moved apart, after every layout line
//   dkrhud slots --screen W H --base BW BH SCRIPT   the in-game UI's panel slots, line by line (reads the sample content)
//   dkrhud walk [--pack PACK] --script FILE [--png DIR]   the client in the area against the loopback servers
//        (PACK: a build's Content.dskp, the tool's own build's by default);
//        steps key VK, click X Y, type TEXT, wait S, server ID HEX, echo SENDER, shot NAME (DIR/NAME.png),
//        shown NAME, left (wait for a state), and the others of WalkScript.h
//        print status NAME, shown A,B,..., server LINE, left TEXT
//   dkrhud text KIND ARG...               the text the HUD shows (kinds in TextKinds.h)
//   dkrhud skill-cost BASE T16 T17 S869 S248 S249 S796 S871 LIFE MANA ENABLED TOWN   a slot's look
//   dkrhud skill-popup BASE T16 T17 S796 S871 S443 S691 S695 S692   a skill pop-up's figures
//   dkrhud clock USES COOLDOWN READY NOW  a recharge clock
//   dkrhud label-state --kind item|chest|largechest|transition|other --rarity R --alloc none|own|other
//        --left MS --duration MS --show-all B --always B --filter-white B --key-pickup B
//        --highlight unbound|up|held   a world object's label rule: "allocated A suppressed S visible V mouse M"
//   dkrhud trade-panel --flags F --own N --partner N --viewed N [--removal] [--sell] [--elapsed T]
//        a trade panel after one update (TradeVerbs.h)
//   dkrhud timeleft|created|fps|shield|vote-text|report ...   the windows' and overlays' numbers
//        and texts (WindowVerbs.h)
//   dkrhud instances --area NAME --town 0|1 --now T HEX   the instance manager filled from a message (reads the sample content)
#include "HudScenes.h"
#include "LabelScript.h"
#include "LabelStateVerb.h"
#include "SkillVerbs.h"
#include "SlotScript.h"
#include "StashVerb.h"
#include "TextKinds.h"
#include "TradeVerbs.h"
#include "WalkScript.h"
#include "WindowVerbs.h"
#include "ingameui/hud/HudMath.h"
#include "support/UiScreenshot.h"
#include "items/CharacterTables.h"
#include "platform/Text.h"
#include "support/ToolArgs.h"
#include "support/ToolPack.h"
#include "support/ToolUsage.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <optional>
#include <span>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

namespace {

const Tools::ToolUsage Usage("dkrhud", {
    {"orb M FLAT PCT V H TRIMW", "the reservation and the cuts of an orb"},
    {"exp TOTAL... [--levels FILE] [--pack PACK]", "level, thresholds and percent text of experience totals"},
    {"timer SECONDS...", "a buff's timer text"},
    {"scene orbs|bottom-bar|play|confirmation|drop|stash|pvp|instances|vote|social|world|trade|passive|passive-far|party|"
     "public-parties|ingame|ingame-hud|ingame-passive|ingame-skill [--size WxH] --screenshot FILE",
     "a HUD picture"},
    {"labels SCRIPT", "world-object labels moved apart, after every layout line"},
    {"slots --screen W H --base BW BH SCRIPT", "the in-game UI's panel slots, line by line"},
    {"walk [--pack PACK] --script FILE [--png DIR]", "the client in the area against the loopback servers"},
    {"text KIND ARG...", "the text the HUD shows (a bad call lists the kinds)"},
    {"skill-cost BASE T16 T17 S869 S248 S249 S796 S871 LIFE MANA ENABLED TOWN", "a skill slot's look"},
    {"skill-popup BASE T16 T17 S796 S871 S443 S691 S695 S692", "a skill pop-up's figures"},
    {"clock USES COOLDOWN READY NOW", "a recharge clock"},
    {"label-state --kind item|chest|largechest|transition|other --rarity R --alloc none|own|other --left MS "
     "--duration MS --show-all B --always B --filter-white B --key-pickup B --highlight unbound|up|held",
     "a world object's label rule"},
    {"trade-panel --flags F --own N --partner N --viewed N [--removal] [--sell] [--elapsed T]",
     "a trade panel after one update"},
    {"stash SCRIPT", "a stash panel's tab bar driven by a script, and the bytes each step sent"},
    {"timeleft SECONDS", "an instance's time-left text"},
    {"created T NOW", "a creation time's text"},
    {"fps MS", "the performance overlay's frames a second"},
    {"shield CUR MAX MAXLIFE --images WxH,WxH,WxH,WxH --trim WxH --pct P1,P2,P3,P4 --overlap EDGE TRIMEDGE TOP",
     "the shield overlay over the life orb"},
    {"vote-text QUESTION --points N [--stat VALUE KIND TEXT] [--none]", "a vote window's texts"},
    {"report VALUE TEXT TARGETHEX", "the report window's request"},
    {"instances --area NAME --town 0|1 --now T HEX", "the instance manager filled from a message (run in the content)"},
});

// The kinds of `dkrhud text`, one list a source file.
const std::span<const HudTool::TextKind> kTextKindLists[] = {HudTool::NoticeTextKinds(), HudTool::PvpTextKinds()};

// A malformed argument: reported as "error: ARG", exit 1.
struct BadArgument {
    std::string argument;
};

std::string Shortest(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(value));
    return std::string(buffer, result.ptr);
}

std::string Utf8(const std::wstring& text)
{
    return Platform::Utf8FromWide(text);
}

int32_t Int32(const std::string& text)
{
    const auto value = Tools::WholeNumber(text, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    if (!value) throw BadArgument{text};
    return static_cast<int32_t>(*value);
}

uint32_t UInt32(const std::string& text)
{
    const auto value = Tools::WholeNumber(text, 0, std::numeric_limits<uint32_t>::max());
    if (!value) throw BadArgument{text};
    return static_cast<uint32_t>(*value);
}

// A decimal number ("inf" and "-inf" included); NaN and other words are refused.
float Real(const std::string& text)
{
    if (text == "inf" || text == "+inf") return std::numeric_limits<float>::infinity();
    if (text == "-inf") return -std::numeric_limits<float>::infinity();
    float value = 0.0f;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || result.ec != std::errc{} || result.ptr != text.data() + text.size() || std::isnan(value))
        throw BadArgument{text};
    return value;
}

int Orb(const std::vector<std::string>& args)
{
    if (args.size() != 7) {
        std::cerr << Usage;
        return 2;
    }
    const int32_t maximum = Int32(args[1]);
    const int32_t flat = Int32(args[2]);
    const int32_t percent = Int32(args[3]);
    const int32_t current = Int32(args[4]);
    const float height = Real(args[5]);
    const float trimWidth = Real(args[6]);
    if (!std::isfinite(height) || height < 0.0f) throw BadArgument{args[5]};
    if (!std::isfinite(trimWidth) || trimWidth < 0.0f) throw BadArgument{args[6]};
    const UI::OrbReservation r = UI::ComputeOrbReservation(maximum, flat, percent);
    const UI::OrbGeometry g = UI::ComputeOrbGeometry(r, maximum, current, height, trimWidth);
    std::cout << "orb " << r.percentAmount << ' ' << r.unreserved << ' ' << r.total << ' '
              << Shortest(g.reservedFraction) << ' ' << Shortest(g.fillFraction) << ' ' << Shortest(g.contentOffset);
    if (g.reservedFraction > 0.0f)
        std::cout << ' ' << Shortest(g.trimX) << ' ' << Shortest(g.trimY) << ' ' << Shortest(g.trimWidth) << '\n';
    else
        std::cout << " - - -\n";
    return 0;
}

// 100 thresholds, one a line, rising.
Data::ExperienceThresholds ReadLevels(const std::string& path)
{
    std::ifstream in(path);
    if (!in) throw BadArgument{path};
    Data::ExperienceThresholds table{};
    std::string line;
    size_t count = 0;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        if (count == table.size()) throw BadArgument{path};
        const auto value = Tools::WholeNumber(line, 0, std::numeric_limits<uint32_t>::max());
        if (!value) throw BadArgument{path};
        table[count] = static_cast<uint32_t>(*value);
        if (count > 0 && table[count] < table[count - 1]) throw BadArgument{path};
        ++count;
    }
    if (count != table.size()) throw BadArgument{path};
    return table;
}

int Exp(const std::vector<std::string>& args)
{
    std::vector<uint32_t> totals;
    std::optional<std::string> levels;
    std::string pack;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--levels" || args[i] == "--pack") {
            if (i + 1 == args.size()) {
                std::cerr << Usage;
                return 2;
            }
            if (args[i] == "--levels")
                levels = args[i + 1];
            else
                pack = args[i + 1];
            ++i;
        } else {
            totals.push_back(UInt32(args[i]));
        }
    }
    if (totals.empty()) {
        std::cerr << Usage;
        return 2;
    }
    Data::ExperienceThresholds table{};
    if (levels) {
        table = ReadLevels(*levels);
    } else {
        // The sample content's table, from the pack or the files on disk.
        const Tools::ProcessPackScope scope(Platform::WideFromUtf8(pack));
        table = Items::CharacterExperienceTable();
    }
    for (const uint32_t total : totals) {
        const UI::ExperienceProgress p = UI::ComputeExperienceProgress(table, total);
        std::cout << "exp " << p.level << ' ' << p.levelStart << ' ' << p.nextLevel << ' ' << Utf8(p.percentText) << '\n';
    }
    return 0;
}

int Timer(const std::vector<std::string>& args)
{
    if (args.size() < 2) {
        std::cerr << Usage;
        return 2;
    }
    std::vector<float> values;
    for (size_t i = 1; i < args.size(); ++i) values.push_back(Real(args[i]));
    for (const float value : values) {
        const std::wstring text = UI::BuffTimerText(value);
        std::cout << "timer " << (text.empty() ? std::string("none") : Utf8(text)) << '\n';
    }
    return 0;
}

// A HUD scene drawn by the platform's device (the gl backend for pictures) and saved.
int Scene(const std::vector<std::string>& args)
{
    std::string name, screenshot;
    uint32_t width = 960, height = 540;
    bool sized = false;
    for (size_t i = 1; i < args.size(); ++i) {
        if ((args[i] == "--screenshot" || args[i] == "--size") && i + 1 == args.size()) {
            std::cerr << Usage;
            return 2;
        }
        if (args[i] == "--screenshot") {
            screenshot = args[++i];
        } else if (args[i] == "--size") {
            const std::string& size = args[++i];
            const size_t x = size.find('x');
            const auto w = x == std::string::npos ? std::nullopt : Tools::WholeNumber(size.substr(0, x), 1, 4096);
            const auto h = x == std::string::npos ? std::nullopt : Tools::WholeNumber(size.substr(x + 1), 1, 4096);
            if (!w || !h) throw BadArgument{size};
            width = static_cast<uint32_t>(*w);
            height = static_cast<uint32_t>(*h);
            sized = true;
        } else if (name.empty()) {
            name = args[i];
        } else {
            std::cerr << Usage;
            return 2;
        }
    }
    const auto& names = HudScenes::Names();
    if (screenshot.empty() || std::find(names.begin(), names.end(), name) == names.end()) {
        std::cerr << Usage;
        return 2;
    }
    // Unless told otherwise, half a pixel a unit of the scene's layout.
    if (!sized) height = HudScenes::LayoutHeight(name) / 2;
    Tools::DrawUiScreenshot(width, height, [&](Platform::Device& device) { HudScenes::Draw(device, name); }, screenshot);
    return 0;
}

int Labels(const std::vector<std::string>& args)
{
    if (args.size() != 2) {
        std::cerr << Usage;
        return 2;
    }
    std::ifstream script(args[1], std::ios::binary);
    if (!script) throw BadArgument{args[1]};
    std::ostringstream out;
    try {
        HudTool::RunLabelScript(script, out);
    } catch (const HudTool::LabelScriptError& error) {
        std::cout << out.str();
        throw;
    }
    std::cout << out.str();
    return 0;
}

int Slots(const std::vector<std::string>& args)
{
    HudTool::SlotScreen screen;
    std::string path;
    bool haveScreen = false, haveBase = false;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--screen" || args[i] == "--base") {
            if (i + 2 >= args.size()) {
                std::cerr << Usage;
                return 2;
            }
            const auto w = Tools::WholeNumber(args[i + 1], 1, 16384);
            const auto h = Tools::WholeNumber(args[i + 2], 1, 16384);
            if (!w) throw BadArgument{args[i + 1]};
            if (!h) throw BadArgument{args[i + 2]};
            (args[i] == "--screen" ? screen.width : screen.baseWidth) = static_cast<uint32_t>(*w);
            (args[i] == "--screen" ? screen.height : screen.baseHeight) = static_cast<uint32_t>(*h);
            (args[i] == "--screen" ? haveScreen : haveBase) = true;
            i += 2;
        } else if (path.empty()) {
            path = args[i];
        } else {
            std::cerr << Usage;
            return 2;
        }
    }
    if (!haveScreen || !haveBase || path.empty()) {
        std::cerr << Usage;
        return 2;
    }
    std::ifstream script(path, std::ios::binary);
    if (!script) throw BadArgument{path};
    std::ostringstream out;
    try {
        HudTool::RunSlotScript(screen, script, out);
    } catch (const HudTool::LabelScriptError&) {
        std::cout << out.str();
        throw;
    }
    std::cout << out.str();
    return 0;
}

// The script is read whole before any program starts; the pack's folder holds the client
// and the loopback servers (a build folder).
int Walk(const std::vector<std::string>& args)
{
    std::string pack, path, png;
    for (size_t i = 1; i < args.size(); i += 2) {
        std::string* value = args[i] == "--pack" ? &pack : args[i] == "--script" ? &path : args[i] == "--png" ? &png : nullptr;
        if (!value || i + 1 == args.size() || !value->empty()) {
            std::cerr << Usage;
            return 2;
        }
        *value = args[i + 1];
    }
    if (pack.empty()) pack = Platform::Utf8FromWide(Tools::BuildPackPath());
    if (pack.empty() || path.empty()) {
        std::cerr << Usage;
        return 2;
    }
    std::ifstream script(path, std::ios::binary);
    if (!script) throw BadArgument{path};
    const std::vector<HudTool::WalkStep> steps = HudTool::ReadWalkScript(script);
    if (std::filesystem::path(pack).filename() != "Content.dskp" || !std::filesystem::is_regular_file(pack))
        throw BadArgument{pack};
    HudTool::RunWalk(std::filesystem::absolute(pack), steps, std::cout, png);
    return 0;
}

int Text(const std::vector<std::string>& args)
{
    if (args.size() >= 2)
        for (const std::span<const HudTool::TextKind> kinds : kTextKindLists)
            for (const HudTool::TextKind& kind : kinds) {
                if (args[1] != kind.name) continue;
                const std::optional<std::string> text = kind.run({args.begin() + 2, args.end()});
                if (!text) break;
                std::cout << *text << '\n';
                return 0;
            }
    std::cerr << "usage: dkrhud text KIND ARG...\n";
    for (const std::span<const HudTool::TextKind> kinds : kTextKindLists)
        for (const HudTool::TextKind& kind : kinds) std::cerr << "       dkrhud text " << kind.name << ' ' << kind.usage << '\n';
    return 2;
}

int Figures(std::optional<std::string> (*verb)(const std::vector<std::string>&), const std::vector<std::string>& args)
{
    std::optional<std::string> lines;
    try {
        lines = verb(args);
    } catch (const std::invalid_argument& bad) {
        throw BadArgument{bad.what()};
    }
    if (!lines) {
        std::cerr << Usage;
        return 2;
    }
    std::cout << *lines << '\n';
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (Tools::ToolUsage::Asked(argc, argv)) return Usage.Help();
    // The sample content wherever the tool runs from: the working folder's own, else the
    // build's pack.
    const Tools::ProcessPackScope content(L"");
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::cerr << Usage;
        return 2;
    }
    try {
        if (args[0] == "orb") return Orb(args);
        if (args[0] == "exp") return Exp(args);
        if (args[0] == "timer") return Timer(args);
        if (args[0] == "scene") return Scene(args);
        if (args[0] == "labels") return Labels(args);
        if (args[0] == "slots") return Slots(args);
        if (args[0] == "walk") return Walk(args);
        if (args[0] == "text") return Text(args);
        if (args[0] == "skill-cost") return Figures(HudTool::SkillCostVerb, args);
        if (args[0] == "skill-popup") return Figures(HudTool::SkillPopupVerb, args);
        if (args[0] == "clock") return Figures(HudTool::ClockVerb, args);
        if (args[0] == "label-state") return Figures(HudTool::LabelStateVerb, args);
        if (args[0] == "trade-panel") return Figures(HudTool::TradePanelVerb, args);
        if (args[0] == "stash") return HudTool::StashVerb(args);
        if (int code = 0; HudTool::RunWindowVerb(args, code)) return code;
        return Usage.Bad();
    } catch (const BadArgument& bad) {
        std::cerr << "error: " << bad.argument << '\n';
        return 1;
    } catch (const std::invalid_argument& bad) {
        std::cerr << "error: " << bad.what() << '\n';
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "error: " << e.what() << '\n';
        return 1;
    }
}
