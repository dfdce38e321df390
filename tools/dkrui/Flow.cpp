// dkrui flow: lays out frames in a vertical or horizontal flow and prints where they go.
#include "Flow.h"

#include "ui/UIManager.h"
#include "ui/UIRoot.h"
#include "ui/controls/LayoutFrames.h"

#include <charconv>
#include <cmath>
#include <iostream>
#include <memory>
#include <stdexcept>

namespace UiFlow {

namespace {

// Accepts a token only when from_chars consumes the whole of it, so "12px" fails because the end
// pointer stops at the "p". The parser also reads "inf" and "nan", which is why a finite check
// follows. `what` names the argument in the error text.
float Number(const std::string& token, const std::string& what)
{
    float value = 0.0f;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (token.empty() || error != std::errc() || end != token.data() + token.size() || !std::isfinite(value))
        throw std::runtime_error(what + ": bad number \"" + token + "\"");
    return value;
}

std::string Shortest(float value)
{
    // Negative zero compares equal to zero, so this assignment turns it into plain zero; to_chars
    // would otherwise print "-0".
    if (value == 0.0f) value = 0.0f;
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

struct Child {
    float w, h;
    UI::Insets margin;
    bool hidden;
};

// Turns one comma-separated spec into a Child. `index` counts from zero and serves just to name
// the child in errors.
Child ParseChild(const std::string& spec, size_t index)
{
    std::vector<std::string> parts;
    // Empty pieces are kept, so a trailing comma after six numbers gives a seventh, empty part,
    // which the check below rejects because it is not "hidden".
    for (size_t start = 0;;) {
        const size_t comma = spec.find(',', start);
        parts.push_back(spec.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    const std::string what = "child " + std::to_string(index);
    if (parts.size() < 6 || parts.size() > 7 || (parts.size() == 7 && parts[6] != "hidden"))
        throw std::runtime_error(what + ": expected W,H,ML,MT,MR,MB[,hidden], got \"" + spec + "\"");
    // Braced initialisers run left to right, so the leftmost bad number is the one reported.
    return {Number(parts[0], what), Number(parts[1], what),
            {Number(parts[2], what), Number(parts[3], what), Number(parts[4], what), Number(parts[5], what)},
            parts.size() == 7};
}

}  // namespace

int Run(const std::vector<std::string>& args)
{
    // args[0] is "flow".
    std::vector<std::string> words;
    bool autoSize = false;
    for (size_t i = 1; i < args.size(); ++i) {
        // A second --autosize misses this branch and is rejected as an unknown option. Negative
        // numbers start with a single dash and pass through as words.
        if (args[i] == "--autosize" && !autoSize) autoSize = true;
        else if (args[i].starts_with("--")) throw std::invalid_argument("unknown option");
        else words.push_back(args[i]);
    }
    // One kind, two sizes and four paddings make the seven words; children start at index 7 and
    // there may be none.
    if (words.size() < 7 || (words[0] != "vertical" && words[0] != "horizontal"))
        throw std::invalid_argument("flow needs a kind, a size and a padding");
    const float w = Number(words[1], "width"), h = Number(words[2], "height");
    const UI::Insets padding{Number(words[3], "padding"), Number(words[4], "padding"), Number(words[5], "padding"),
                             Number(words[6], "padding")};
    std::vector<Child> children;
    for (size_t i = 7; i < words.size(); ++i) children.push_back(ParseChild(words[i], i - 7));

    UI::UIManager& manager = UI::GetUIManager();
    manager.SetBaseResolution(1920, 1080);
    // The screen gets the same size as the base resolution, so the scale does not alter the
    // numbers given on the command line.
    manager.SetScreenSize(manager.BaseWidth(), manager.BaseHeight());
    manager.UpdateScale();
    UI::UIRoot root;
    std::unique_ptr<UI::LayoutFrame> flow;
    if (words[0] == "vertical") flow = std::make_unique<UI::VerticalLayout>();
    else flow = std::make_unique<UI::HorizontalLayout>();
    flow->SetScaleMode(UI::kScaleNone);
    flow->SetSize(w, h);
    flow->SetPadding(padding.left, padding.top, padding.right, padding.bottom);
    flow->LockLayout();
    if (autoSize) flow->SetAutoSize(true, true);
    // Stays parallel to `children`, so index i means the same child in both.
    std::vector<UI::Frame*> frames;
    for (const Child& c : children) {
        auto frame = std::make_unique<UI::Frame>();
        frame->SetScaleMode(UI::kScaleNone);
        frame->SetSize(c.w, c.h);
        frame->SetMargin(c.margin.left, c.margin.top, c.margin.right, c.margin.bottom);
        frame->SetVisible(!c.hidden);
        // The raw pointer is taken before release(), which empties the unique_ptr. From the next
        // line on the flow's child list holds the frame, and the pointer is good while `flow`
        // lives.
        frames.push_back(frame.get());
        flow->Children().Append(frame.release());
    }
    flow->UnlockLayout();
    flow->RequestLayout();
    for (size_t i = 0; i < frames.size(); ++i) {
        // Hidden children are skipped without renumbering: with child 1 of three hidden, the
        // output has child 0 and child 2.
        if (!frames[i]->IsVisible()) continue;
        std::cout << "child " << i << " " << Shortest(frames[i]->GetX()) << " " << Shortest(frames[i]->GetY()) << "\n";
    }
    return 0;
}

}  // namespace UiFlow
