// `dkrhud labels`: a LabelLayout over plain controls without anchors.
#include "LabelScript.h"

#include "ingameui/hud/LabelLayout.h"
#include "ui/Frame.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <istream>
#include <memory>
#include <ostream>
#include <sstream>
#include <vector>

namespace HudTool {

namespace {

// The layout knows a label by the address of its control, so the control is held by pointer:
// growing or erasing in the vector moves the Label but leaves that address as it was.
struct Label {
    std::string key;
    std::unique_ptr<UI::Frame> control;
};

std::string Shortest(float value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

bool IsWord(const std::string& text)
{
    if (text.empty()) return false;
    for (const char c : text)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
    return true;
}

// A finite decimal; sizes must not be negative.
bool ReadNumber(const std::string& text, float& value, bool size)
{
    // from_chars skips no spaces and stops at the first character it cannot use, so "12px" is
    // caught by comparing the end pointer. It does accept "inf" and "nan", which is why the value
    // is also tested for being finite.
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && result.ec == std::errc{} && result.ptr == text.data() + text.size() && std::isfinite(value) &&
           (!size || value >= 0.0f);
}

}  // namespace

void RunLabelScript(std::istream& script, std::ostream& out)
{
    UI::LabelLayout layout;
    std::vector<Label> labels;  // in order of first submission
    auto find = [&labels](const std::string& key) {
        for (Label& label : labels)
            if (label.key == key) return &label;
        return static_cast<Label*>(nullptr);
    };
    std::string line;
    size_t number = 0;
    while (std::getline(script, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto bad = [&]() { return LabelScriptError("line " + std::to_string(number) + ": " + line); };
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        // Reading with >> yields no empty words, so w[0][0] exists as soon as w has an entry.
        // Blank and comment lines are still counted in `number`, which keeps error messages in
        // step with the script.
        if (w.empty() || w[0][0] == '#') continue;
        if (w[0] == "put" && w.size() == 6 && IsWord(w[1])) {
            float x, y, width, height;
            if (!ReadNumber(w[2], x, false) || !ReadNumber(w[3], y, false) || !ReadNumber(w[4], width, true) ||
                !ReadNumber(w[5], height, true))
                throw bad();
            Label* label = find(w[1]);
            // A repeated `put` resizes and moves the control it already has, so the label keeps
            // its place in the printed order; only a new key is added at the end.
            if (label == nullptr) {
                labels.push_back(Label{w[1], std::make_unique<UI::Frame>()});
                label = &labels.back();
            }
            label->control->SetSize(width, height);
            label->control->SetPosition(x, y);
            layout.UpdateLabelOf(label->control.get(), *label->control);
        } else if (w[0] == "remove" && w.size() == 2 && IsWord(w[1])) {
            Label* label = find(w[1]);
            if (label == nullptr) throw bad();
            // The layout has to forget the control first, since erasing the entry destroys it.
            layout.RemoveLabelOf(label->control.get());
            labels.erase(labels.begin() + (label - labels.data()));
        } else if (w[0] == "layout" && w.size() == 1) {
            layout.Layout();
            for (const Label& label : labels)
                out << "pos " << label.key << ' ' << Shortest(label.control->GetX()) << ' '
                    << Shortest(label.control->GetY()) << '\n';
            out << "groups " << layout.Groups().size() << '\n';
        } else {
            throw bad();
        }
    }
}

}  // namespace HudTool
