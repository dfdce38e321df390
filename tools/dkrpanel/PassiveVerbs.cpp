// dkrpanel passive-node, passive-arc, passive-points and passive-layout.
#include "PassiveVerbs.h"

#include "actions/PassiveSkillGraph.h"
#include "file/FileAccess.h"
#include "ingameui/panels/PassiveSkillGraphView.h"
#include "ingameui/panels/PassiveSkillPanel.h"
#include "platform/Text.h"
#include "support/HeadlessScreen.h"
#include "support/ToolPack.h"
#include "ui/Frame.h"
#include "ui/ImageReference.h"

#include <charconv>
#include <cstdio>
#include <iostream>
#include <optional>
#include <stdexcept>

namespace PanelTool {

namespace {

// The whole word must be a number: from_chars stops at the first character it can't use, so "1.5x"
// leaves end short of the word's end and gives nullopt, as do an empty word, a leading space or a
// leading plus.
std::optional<float> Float(const std::string& text)
{
    float value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Same whole-word rule as Float. T sets the range: "-1" is refused for uint32_t but read for
// int32_t, and a value too large for T gives nullopt instead of wrapping.
template <class T> std::optional<T> Integer(const std::string& text)
{
    T value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string Fixed(float value, int decimals)
{
    // Room for the longest float: 39 digits before the point, a sign, the point and the four
    // decimals used at most here.
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, double(value));
    // No "-0.000".
    std::string out = text;
    // Tests the rounded text, not the value: -0.0004 at three decimals prints as "-0.000" and
    // loses its sign, while "-0.001" holds a 1 and keeps it.
    if (out.find_first_not_of("-0.") == std::string::npos && out[0] == '-') out.erase(0, 1);
    return out;
}

}  // namespace

int PassiveNodeVerb(const std::vector<std::string>& args)
{
    if (args.size() != 5) return 2;
    const auto gx = Float(args[0]), gy = Float(args[1]), radius = Float(args[2]);
    const auto index = Integer<uint32_t>(args[3]), count = Integer<uint32_t>(args[4]);
    if (!gx || !gy || !radius || !index || !count) return 2;
    const UI::PointF at = UI::PassiveNodeCentre({*gx, *gy}, *radius, *index, *count);
    std::cout << Fixed(at.x, 3) << ' ' << Fixed(at.y, 3) << '\n';
    return 0;
}

int PassiveArcVerb(const std::vector<std::string>& args)
{
    if (args.size() != 3) return 2;
    const auto from = Integer<uint32_t>(args[0]), to = Integer<uint32_t>(args[1]),
               count = Integer<uint32_t>(args[2]);
    // A count of 0 is bad usage here, before the arc is worked out.
    if (!from || !to || !count || *count == 0) return 2;
    const UI::PassiveArc arc = UI::PassiveArcBetween(*from, *to, *count);
    std::cout << "start " << Fixed(arc.start, 4) << " end " << Fixed(arc.end, 4) << '\n';
    return 0;
}

int PassivePointsVerb(const std::vector<std::string>& args)
{
    if (args.size() != 1) return 2;
    const auto points = Integer<int32_t>(args[0]);
    if (!points) return 2;
    const std::wstring text = UI::PassivePointsText(*points);
    // An empty text is printed as a word, so the output line is not left blank.
    std::cout << (text.empty() ? std::string("hidden") : Platform::Utf8FromWide(text)) << '\n';
    return 0;
}

// Catches nothing itself: an exception while loading reaches main, which prints it and returns 1.
int PassiveLayoutVerb(const std::vector<std::string>& args)
{
    size_t at = 0;
    std::string packPath;
    if (at < args.size() && args[at] == "--pack") {
        if (at + 1 >= args.size()) return 2;
        packPath = args[at + 1];
        at += 2;
    }
    // at is now the number of words used, so one more may follow: "--pack P G" has at 2 and size 3
    // and passes, a fourth word is refused.
    if (args.size() > at + 1) return 2;
    const std::wstring path =
        at < args.size() ? Platform::WideFromUtf8(args[at]) : std::wstring(Actions::PassiveSkillGraphPath);
    const std::wstring pack = Platform::WideFromUtf8(packPath);
    // Declared before the screen, graph and view, so it outlives them and covers every load below.
    const Tools::ProcessPackScope scope(pack);

    // The orbit radii and the screen's art come with the in-game layout's constants.
    Tools::HeadlessScreen screen(1920, 1080, 1920, 1080);
    UI::Frame constants;
    // Has to precede Rebuild, which lays the nodes out on the orbit radii.
    constants.LoadUiFile(L"Metadata/UI/Common/Constants.ui");
    UI::LoadImageDefinitions();
    const Actions::PassiveSkillGraph graph(path, &Resource::GetDefaultResourceManager());
    UI::PassiveSkillGraphView view(graph);
    view.Rebuild(nullptr);
    for (const auto& node : graph.Nodes()) {
        // Nodes without a group get no line.
        if (!node->group) continue;
        const UI::PointF centre = view.NodeCentre(*node);
        std::cout << "node " << node->GraphId() << ' ' << Fixed(centre.x, 3) << ' ' << Fixed(centre.y, 3) << '\n';
    }
    for (const UI::PassiveEdge& edge : view.Edges())
        std::cout << "edge " << edge.fromId << ' ' << edge.toId << ' ' << (edge.IsArc() ? "arc" : "line") << '\n';
    return 0;
}

}  // namespace PanelTool
