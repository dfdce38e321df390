// Labels and rich labels: tabs, sizing to the text, wrapping, change events, alignment
// flags and tooltip ranges.
#include "ui/controls/Label.h"
#include "ui/ControlTypes.h"

#include "ControlsTesting.h"

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

using ControlsTest::ControlsFixture;

class Labels : public ControlsFixture {
protected:
    UI::Label& MakeLabel(const std::wstring& name = L"text")
    {
        auto& label = Add<UI::Label>(name, 10, 10, 0, 0);
        label.SetFont(UI::FontDescription(ControlsTest::kFace, false, false, 14, 1.0f, false));
        return label;
    }
    UI::AdvancedLabel& MakeRich(float width, const std::wstring& name = L"rich")
    {
        auto& label = Add<UI::AdvancedLabel>(name, 10, 10, width, 0);
        label.SetAutoSize(false, true);
        label.SetFont(UI::FontDescription(ControlsTest::kFace, false, false, 14, 1.0f, false));
        label.SetWidth(width);
        return label;
    }
    // The height of one line of the label's font.
    float LineHeight(const UI::Label& label) { return UI::MeasureText(0, label.GetFont(), 0, L"X").y; }
};

TEST_F(Labels, TabsBecomeSpacesUnlessExpansionIsOff)
{
    // One label through every step: what it shows, is sized to and hands a copy follows
    // the latest text, never one shown before.
    struct Step {
        const wchar_t* text;
        int32_t tabSize;
        bool expand;
        const wchar_t* shown;
    };
    const Step steps[] = {
        {L"a\tb", 4, true, L"a    b"},
        {L"plain", 4, true, L"plain"},
        {L"\tx\t", 2, true, L"  x  "},
        {L"c\td", 2, false, L"c\td"},
        {L"e\tf", 2, true, L"e  f"},
        {L"g", 2, true, L"g"},
    };
    UI::Label& label = MakeLabel();
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(step.text)));
        label.SetTabSize(step.tabSize);
        label.SetExpandTabs(step.expand);
        label.SetText(step.text);
        EXPECT_EQ(label.GetText(), step.text);
        EXPECT_EQ(label.GetDisplayText(), step.shown);
        EXPECT_EQ(label.GetWidth(), UI::MeasureText(0, label.GetFont(), 0, step.shown).x);
        const std::unique_ptr<UI::Control> copy = label.Clone();
        EXPECT_EQ(static_cast<UI::Label&>(*copy).GetDisplayText(), step.shown);
    }
}

TEST_F(Labels, SizesToOneLineWithoutAMaximumAndWrapsAtTheMaximumWidth)
{
    UI::Label& label = MakeLabel();
    const std::wstring text = L"a label long enough to need several lines at one hundred";
    label.SetText(text);
    const float line = LineHeight(label);
    ASSERT_GT(line, 0.0f);
    EXPECT_EQ(label.GetHeight(), line) << "no maximum width: one line";
    EXPECT_EQ(label.GetWidth(), UI::MeasureText(0, label.GetFont(), 0, text).x);
    EXPECT_GT(label.GetWidth(), 100.0f);

    label.SetMaxWidth(100);
    label.ClearText();
    label.SetText(text);
    EXPECT_LE(label.GetWidth(), 100.0f);
    EXPECT_GE(label.GetHeight(), 3 * line) << "wrapped at 100";
    EXPECT_EQ(label.GetSize(), UI::MeasureText(0x10, label.GetFont(), 100, text));

    label.SetPadding(5, 3, 5, 3);
    label.ClearText();
    label.SetText(text);
    const UI::PointF inner = UI::MeasureText(0x10, label.GetFont(), 90, text);
    EXPECT_EQ(label.GetSize(), (UI::PointF{inner.x + 10, inner.y + 6})) << "wrapped at 100 less the padding";
}

TEST_F(Labels, TheSameTextTwiceRaisesOneChange)
{
    UI::Label& label = MakeLabel();
    UI::AdvancedLabel& rich = MakeRich(200);
    int plain = 0, marked = 0;
    label.TextChanged.AddFixed([&](UI::Control*) { ++plain; });
    rich.TextChanged.AddFixed([&](UI::Control*) { ++marked; });
    for (int i = 0; i < 2; ++i) {
        label.GetTextInterface()->SetText(L"hello");
        rich.GetTextInterface()->SetText(L"<colour:rgb(255,0,0)>{hello}");
    }
    EXPECT_EQ(plain, 1);
    EXPECT_EQ(marked, 1);
    EXPECT_EQ(rich.GetPlainText(), L"hello");
    EXPECT_EQ(rich.GetTextInterface()->GetText(), L"<colour:rgb(255,0,0)>{hello}");
}

TEST_F(Labels, AlignmentsGiveTheirFormatFlags)
{
    const std::pair<int32_t, uint32_t> cases[] = {{0, 0x10}, {1, 0x11}, {2, 0x12}, {3, 0x14}, {4, 0x15},
                                                  {5, 0x16}, {6, 0x18}, {7, 0x19}, {8, 0x1A}, {9, 0x10}, {-1, 0x10}};
    UI::Label& label = MakeLabel();
    int changes = 0;
    label.TextAlignChanged.AddFixed([&](UI::Control*) { ++changes; });
    for (const auto& [align, flags] : cases) {
        label.GetTextAlignInterface()->SetTextAlign(align);
        EXPECT_EQ(label.GetFormatFlags(), flags) << align;
        EXPECT_EQ(label.GetTextAlignInterface()->GetTextAlign(), align);
    }
    EXPECT_EQ(changes, static_cast<int>(std::size(cases)));
}

TEST_F(Labels, ARichLabelWrapsToItsWidthAndHasNoLinesWhenTooNarrow)
{
    UI::AdvancedLabel& rich = MakeRich(120);
    rich.SetText(L"one two three four five six seven eight nine ten");
    EXPECT_GT(rich.GetLineCount(), 2);
    for (const UI::LayoutLine& line : rich.Lines()) EXPECT_LE(line.width, 120);
    EXPECT_EQ(rich.GetHeight(), rich.MeasuredSize().y);
    EXPECT_FLOAT_EQ(rich.MeasuredSize().y, static_cast<float>(rich.GetLinesHeight(rich.GetLineCount())));

    rich.SetPadding(70, 0, 60, 0);
    EXPECT_EQ(rich.GetLineCount(), 0) << "narrower than its padding";
    rich.SetPadding(0, 0, 0, 0);
    rich.SetWidth(0);
    EXPECT_EQ(rich.GetLineCount(), 0) << "no width";
}

TEST_F(Labels, ATooltipRangeOverAWrappedStretchGetsAFramePerLine)
{
    UI::AdvancedLabel& rich = MakeRich(150);
    rich.SetText(L"alpha beta gamma delta epsilon zeta");
    ASSERT_GE(rich.GetLineCount(), 2);
    const UI::LayoutLine first = rich.Lines()[0];
    // From two characters before the end of the first line to three after it.
    const int32_t start = first.start + first.count - 3;
    auto* tooltip = new UI::Frame();
    rich.AddTooltipRange(start, 6, tooltip);
    const std::vector<UI::Control*> frames = rich.RangeFrames(tooltip);
    ASSERT_EQ(frames.size(), 2u);
    const UI::Control* top = frames[0]->GetY() < frames[1]->GetY() ? frames[0] : frames[1];
    const UI::Control* bottom = top == frames[0] ? frames[1] : frames[0];
    EXPECT_EQ(top->GetY(), 0.0f);
    EXPECT_FLOAT_EQ(top->GetX() + top->GetWidth(), static_cast<float>(first.width)) << "to the end of the line";
    EXPECT_EQ(bottom->GetX(), 0.0f) << "from the start of the next";
    EXPECT_FLOAT_EQ(bottom->GetY(), static_cast<float>(first.height));
    EXPECT_GT(bottom->GetWidth(), 0.0f);
    EXPECT_EQ(top->GetTooltipPart(0), tooltip);
    EXPECT_EQ(bottom->GetTooltipPart(0), tooltip);

    // A range inside one line: one frame.
    auto* other = new UI::Frame();
    rich.AddTooltipRange(0, 5, other);
    EXPECT_EQ(rich.RangeFrames(other).size(), 1u);
    EXPECT_EQ(rich.GetTooltipRangeCount(), 2);

    // A second range for the same tooltip; removing the tooltip removes both of its ranges.
    rich.AddTooltipRange(6, 4, tooltip);
    EXPECT_EQ(rich.GetTooltipRangeCount(), 3);
    rich.RemoveTooltipRanges(tooltip);
    EXPECT_EQ(rich.GetTooltipRangeCount(), 1);
    EXPECT_TRUE(rich.RangeFrames(tooltip).empty());
    EXPECT_EQ(rich.RangeFrameCount(), 1u);
    delete tooltip;

    // A copy keeps the ranges but has no text and so no frames.
    auto copy = rich.Clone();
    auto& clone = static_cast<UI::AdvancedLabel&>(*copy);
    EXPECT_EQ(clone.GetText(), L"");
    EXPECT_EQ(clone.GetTooltipRangeCount(), 1);
    EXPECT_EQ(clone.RangeFrameCount(), 0u);
    EXPECT_EQ(clone.Children().Count(), 0) << "the source's range frames are not copied";
    clone.ClearTooltipRanges();

    // New text drops the ranges (the owned tooltip goes with them).
    rich.SetText(L"other text");
    EXPECT_EQ(rich.GetTooltipRangeCount(), 0);
    EXPECT_EQ(rich.Children().Count(), 0);
}

TEST_F(Labels, TypeIdsAndDisabledLabelsLoseTheirColour)
{
    auto label = UI::NewControl(UI::kLabelTypeId);
    auto rich = UI::NewControl(UI::kAdvancedLabelTypeId);
    EXPECT_EQ(label->GetTypeName(), L"Label");
    EXPECT_EQ(rich->GetTypeName(), L"AdvancedLabel");
    EXPECT_FALSE(rich->IsOfType(UI::kLabelTypeId)) << "siblings, not one derived from the other";
    for (UI::Control* control : {label.get(), rich.get()}) {
        control->SetEnabled(false);
        EXPECT_EQ(control->GetSaturation(), 0.0f);
        control->SetEnabled(true);
        EXPECT_EQ(control->GetSaturation(), 1.0f);
    }
}

TEST_F(Labels, OverlongRichTextKeepsThePreviousText)
{
    UI::AdvancedLabel& rich = MakeRich(200);
    rich.SetText(L"kept");
    rich.SetText(std::wstring(70000, L'x'));
    EXPECT_EQ(rich.GetText(), L"kept");
    EXPECT_EQ(rich.GetPlainText(), L"kept");
}

// A rich label with its text's layout in view.
class RichProbe : public UI::AdvancedLabel {
public:
    using AdvancedLabel::Rich;
};

// What a rich label shows of its text: the plain text, the lines, the measured size and
// each run's colour and font.
struct Shown {
    std::wstring plain;
    std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t>> lines;
    UI::PointF size;
    std::vector<std::pair<uint32_t, std::wstring>> runs;
    bool operator==(const Shown&) const = default;
};

Shown ShownBy(RichProbe& label)
{
    Shown shown{label.GetPlainText(), {}, {}, {}};
    label.GetLineCount();
    for (const UI::LayoutLine& line : label.Lines()) shown.lines.emplace_back(line.start, line.count, line.width, line.height);
    shown.size = {label.GetWidth(), label.GetHeight()};
    for (const UI::MarkupRun& run : label.Rich().layout.Runs()) shown.runs.emplace_back(run.colour, run.font.MakeKey());
    return shown;
}

// A label given back a text it showed before (a caption going back and forth) shows it
// as a fresh label would, also after its colour, font or formatter changed in between,
// and after more texts than it keeps.
TEST_F(Labels, ARichLabelGivenAnEarlierTextBackShowsItAsAFreshLabelWould)
{
    const std::wstring first = L"<colour:rgb(255,0,0)>{one} two three four five", second = L"accept (2)";
    struct Case {
        const char* name;
        std::function<void(UI::AdvancedLabel&)> between;
        std::vector<std::wstring> texts;
    };
    const UI::FontDescription larger(ControlsTest::kFace, false, false, 20, 1.0f, false);
    const std::vector<Case> cases = {
        {"nothing", [](UI::AdvancedLabel&) {}, {second}},
        {"a new colour", [](UI::AdvancedLabel& l) { l.SetForegroundColour(0xFFFF0000u); }, {second}},
        {"a larger font", [&](UI::AdvancedLabel& l) { l.SetFont(larger); }, {second}},
        {"a colour written into the style",
         [](UI::AdvancedLabel& l) { l.OwnFormatter().BaseStyle().colour = 0xFF00FF00u; }, {second}},
        {"a plain formatter", [](UI::AdvancedLabel& l) { l.SetFormatter(std::make_shared<UI::PlainTextFormatter>()); },
         {second}},
        {"more texts than kept", [](UI::AdvancedLabel&) {}, {L"a", L"b", L"c", L"d", L"e", second}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& label = Add<RichProbe>(L"again", 10, 10, 80, 0);
        label.SetAutoSize(false, true);
        label.SetFont(UI::FontDescription(ControlsTest::kFace, false, false, 14, 1.0f, false));
        label.SetWidth(80);
        label.SetText(first);
        ASSERT_GT(label.GetLineCount(), 1) << "the text wraps";
        for (const std::wstring& text : c.texts) label.SetText(text);
        c.between(label);
        label.SetText(first);

        auto& fresh = Add<RichProbe>(L"fresh", 10, 10, 80, 0);
        fresh.SetAutoSize(false, true);
        fresh.SetFont(UI::FontDescription(ControlsTest::kFace, false, false, 14, 1.0f, false));
        fresh.SetWidth(80);
        c.between(fresh);
        fresh.SetText(first);
        EXPECT_EQ(ShownBy(label), ShownBy(fresh));
        ui.RootFrame().Children().Delete(&label);
        ui.RootFrame().Children().Delete(&fresh);
    }
}

// What a rich label's layout holds, effects included: the outline and shadow colours live
// in the style and change the runs, not the lines.
std::vector<std::tuple<uint32_t, std::wstring, std::vector<uint32_t>>> RunsOf(RichProbe& label)
{
    label.GetPlainText();
    std::vector<std::tuple<uint32_t, std::wstring, std::vector<uint32_t>>> runs;
    for (const UI::MarkupRun& run : label.Rich().layout.Runs()) {
        std::vector<uint32_t> effects;
        for (const UI::MarkupEffect& effect : run.effects) effects.push_back(effect.colour);
        runs.emplace_back(run.colour, run.font.MakeKey(), effects);
    }
    return runs;
}

// A change made both to a laid-out rich label and to a fresh one, and the text the fresh
// label is given; the texts wrap at the labels' width.
struct RichChange {
    const char* name;
    std::function<void(RichProbe&)> change;
    std::wstring text;
};
const std::wstring kWrappingText = L"<b>{one} two three four five six";
const std::wstring kOtherText = L"seven <i>{eight} nine";

// A rich label keeps its laid-out text until its text, width, font, style or scale
// changes, and then shows what a label made with the change from the start shows: each
// change applied to a label already laid out must give the fresh label's layout.
TEST_F(Labels, ARichLabelLaysItsTextOutAgainExactlyWhenItChanges)
{
    const std::wstring &text = kWrappingText, &other = kOtherText;
    const UI::FontDescription larger(ControlsTest::kFace, false, false, 20, 1.0f, false);
    const std::vector<RichChange> cases = {
        {"text", [&](RichProbe& l) { l.SetText(other); }, other},
        {"width", [](RichProbe& l) { l.SetWidth(60); }, text},
        {"font", [&](RichProbe& l) { l.SetFont(larger); }, text},
        {"foreground colour", [](RichProbe& l) { l.SetForegroundColour(0xFF10A040u); }, text},
        {"outline written into the style and announced",
         [](RichProbe& l) {
             l.OwnFormatter().BaseStyle().outlineColour = 0xFF000000u;
             l.OnBackgroundColourChanged();
         },
         text},
        {"scale", [](RichProbe& l) { l.SetScaleFactor(1.5f, true, true); }, text},
        {"scale and back", [](RichProbe& l) {
             l.SetScaleFactor(1.5f, true, true);
             l.SetScaleFactor(1.0f, true, true);
         }, text},
        {"a plain formatter",
         [](RichProbe& l) { l.SetFormatter(std::make_shared<UI::PlainTextFormatter>()); }, text},
    };
    const auto make = [this](const wchar_t* name) -> RichProbe& {
        auto& label = Add<RichProbe>(name, 10, 10, 120, 0);
        label.SetAutoSize(false, true);
        label.SetFont(UI::FontDescription(ControlsTest::kFace, false, false, 14, 1.0f, false));
        label.SetWidth(120);
        return label;
    };
    for (const RichChange& c : cases) {
        SCOPED_TRACE(c.name);
        RichProbe& label = make(L"laid-out");
        label.SetText(text);
        ASSERT_GT(label.GetLineCount(), 1) << "the text wraps";
        c.change(label);
        label.Update(0.0f, 0.0f);

        RichProbe& fresh = make(L"fresh");
        c.change(fresh);
        fresh.SetText(c.text);
        fresh.Update(0.0f, 0.0f);
        EXPECT_EQ(ShownBy(label), ShownBy(fresh));
        EXPECT_EQ(RunsOf(label), RunsOf(fresh));
        ui.RootFrame().Children().Delete(&label);
        ui.RootFrame().Children().Delete(&fresh);
    }
}

// The label's own shadow and outline colours reach every run its text lays out into, stay
// through later changes of font, colour and formatter and in a clone, and the outline wins
// over the shadow as the style's effect rule says.
TEST_F(Labels, ARichLabelsShadowAndOutlineColoursReachItsRunsAndOutlastItsStyle)
{
    const auto effects = [](RichProbe& label) {
        std::vector<std::vector<uint32_t>> all;
        for (const auto& run : RunsOf(label)) all.push_back(std::get<2>(run));
        return all;
    };
    using Effects = std::vector<std::vector<uint32_t>>;
    auto& label = Add<RichProbe>(L"rich", 10, 10, 120, 0);
    label.SetFont(UI::FontDescription(ControlsTest::kFace, false, false, 14, 1.0f, false));
    label.SetText(L"one <b>{two}");
    ASSERT_EQ(effects(label), (Effects{{}, {}}));

    label.SetShadowColour(0xFF000000u);
    EXPECT_EQ(effects(label), (Effects{{0xFF000000u}, {0xFF000000u}}));
    label.SetFont(UI::FontDescription(ControlsTest::kFace, false, false, 20, 1.0f, false));
    label.SetForegroundColour(0xFF10A040u);
    label.SetFormatter(std::make_shared<UI::PlainTextFormatter>());
    label.SetText(L"three");
    EXPECT_EQ(effects(label), (Effects{{0xFF000000u}}));

    label.SetOutlineColour(0xFF102030u);
    EXPECT_EQ(effects(label), (Effects{{0xFF102030u}}));
    std::unique_ptr<UI::Control> copy = label.Clone();
    const auto& cloned = dynamic_cast<const UI::AdvancedLabel&>(*copy);
    EXPECT_EQ(cloned.GetShadowColour(), 0xFF000000u);
    EXPECT_EQ(cloned.GetOutlineColour(), 0xFF102030u);
    ui.RootFrame().Children().Delete(&label);
}

// A label sized to its text on both axes keeps its measured size and lines only while its
// text, wrap limit, font, style and scale stay: after each change (also one changed and
// changed back, and several in a row) it shows what a label made with the change shows.
TEST_F(Labels, ARichLabelSizedToItsTextMeasuresAgainExactlyWhenItChanges)
{
    const std::wstring &text = kWrappingText, &other = kOtherText;
    const UI::FontDescription larger(ControlsTest::kFace, false, false, 20, 1.0f, false);
    const UI::FontDescription bold(ControlsTest::kFace, true, false, 14, 1.0f, false);
    const std::vector<RichChange> cases = {
        {"text", [&](RichProbe& l) { l.SetText(other); }, other},
        {"text and back", [&](RichProbe& l) {
             l.SetText(other);
             l.SetText(text);
         }, text},
        {"maximum width", [](RichProbe& l) { l.SetMaxWidth(70); }, text},
        {"maximum width and back", [](RichProbe& l) {
             l.SetMaxWidth(70);
             l.Update(0.0f, 0.0f);
             l.SetMaxWidth(120);
         }, text},
        {"font", [&](RichProbe& l) { l.SetFont(larger); }, text},
        {"style", [&](RichProbe& l) { l.SetFont(bold); }, text},
        {"scale", [](RichProbe& l) { l.SetScaleFactor(1.5f, true, true); }, text},
        {"text, then scale", [&](RichProbe& l) {
             l.SetText(other);
             l.SetScaleFactor(0.75f, true, true);
         }, other},
    };
    const auto make = [this](const wchar_t* name) -> RichProbe& {
        auto& label = Add<RichProbe>(name, 10, 10, 0, 0);
        label.SetFont(UI::FontDescription(ControlsTest::kFace, false, false, 14, 1.0f, false));
        label.SetMaxWidth(120);
        return label;
    };
    for (const RichChange& c : cases) {
        SCOPED_TRACE(c.name);
        RichProbe& label = make(L"measured");
        label.SetText(text);
        label.Update(0.0f, 0.0f);
        ASSERT_GT(label.GetLineCount(), 1) << "the text wraps";
        const Shown before = ShownBy(label);
        c.change(label);
        label.Update(0.0f, 0.0f);

        RichProbe& fresh = make(L"fresh");
        c.change(fresh);
        fresh.SetText(c.text);
        fresh.Update(0.0f, 0.0f);
        EXPECT_EQ(ShownBy(label), ShownBy(fresh));
        if (std::string(c.name).find("back") == std::string::npos) {
            EXPECT_NE(ShownBy(label), before) << "the change shows";
        }
        ui.RootFrame().Children().Delete(&label);
        ui.RootFrame().Children().Delete(&fresh);
    }
}

// What leaves the text's look as it was keeps the layout: the same notifications with
// nothing changed, the same font again, a style written and written back, a tooltip part
// taken off and put back.
TEST_F(Labels, ARichLabelKeepsItsLayoutWhenNothingItShowsChanged)
{
    struct Case {
        const char* name;
        std::function<void(RichProbe&)> change;
    };
    const std::vector<Case> cases = {
        {"font notification", [](RichProbe& l) { l.OnFontChanged(); }},
        {"colour notifications",
         [](RichProbe& l) {
             l.OnForegroundColourChanged();
             l.OnBackgroundColourChanged();
         }},
        {"scale notification", [](RichProbe& l) { l.OnScaleChanged(); }},
        {"the same font again", [](RichProbe& l) { l.SetFont(l.GetFont()); }},
        {"outline written and written back",
         [](RichProbe& l) {
             l.OwnFormatter().BaseStyle().outlineColour = 0xFF000000u;
             l.OwnFormatter().BaseStyle().outlineColour = 0;
             l.OnBackgroundColourChanged();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& label = Add<RichProbe>(L"kept", 10, 10, 120, 0);
        label.SetAutoSize(false, true);
        label.SetFont(UI::FontDescription(ControlsTest::kFace, false, false, 14, 1.0f, false));
        label.SetWidth(120);
        label.SetText(L"<b>{one} two three four five six");
        ASSERT_FALSE(label.Rich().dirty) << "laid out when set";
        c.change(label);
        EXPECT_FALSE(label.Rich().dirty);
        ui.RootFrame().Children().Delete(&label);
    }

    // A note taken off its control and shown again, as the skills bar's cost notes are.
    auto& holder = Add<UI::Frame>(L"holder", 10, 60, 40, 40);
    auto note = std::make_unique<RichProbe>();
    note->SetOwnedByParent(false);
    note->SetFont(UI::FontDescription(ControlsTest::kFace, false, false, 14, 1.0f, false));
    holder.SetTooltipPart(0, note.get());
    note->SetText(L"Not enough mana");
    ASSERT_FALSE(note->Rich().dirty);
    // A mark the parse would not make: a text laid out again loses it.
    note->Rich().plain_text[0] = L'n';
    holder.RemoveTooltipPart(0);
    holder.SetTooltipPart(0, note.get());
    EXPECT_FALSE(note->Rich().dirty);
    EXPECT_EQ(note->Rich().plain_text, L"not enough mana") << "laid out again";
    holder.RemoveTooltipPart(0);
}

}  // namespace
