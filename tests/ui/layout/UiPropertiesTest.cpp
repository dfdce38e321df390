// Property statements: positions and sizes against the reference, anchors, flags, the
// interface properties through a probe control, keyword lists and their errors, and the
// missing-property error.
#include "ui/layout/UiProperties.h"

#include "LayoutFixture.h"
#include "Resource/Exception.h"
#include "ui/ControlInterfaces.h"
#include "ui/ControlTypes.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A frame of any type name that answers every property interface and records what
// reaches it. Layouts make copies of it with "based on".
class Probe final : public UI::Frame,
                    UI::TextInterface,
                    UI::TextAlignInterface,
                    UI::RotationInterface,
                    UI::PivotInterface,
                    UI::CaretColourInterface,
                    UI::SelectionColourInterface,
                    UI::ScrollbarWidthInterface,
                    UI::PercentageInterface,
                    UI::PercentageDisplayModeInterface,
                    UI::BarColourInterface {
public:
    // The id is what sets one probe apart from another; the class is the same for the label, the
    // text box and the picture.
    explicit Probe(int32_t typeId) { AddTypeId(typeId); }
    // The copy carries the values recorded so far, so a control based on a probe starts with that
    // probe's state.
    Probe(const Probe&) = default;
    // Without this override a copy would not be a Probe, and the cast in ProbeAt would fail for
    // controls made with "based on".
    std::unique_ptr<UI::Control> Clone() const override { return std::make_unique<Probe>(*this); }

    // The interfaces are private bases, so the conversion from this to the interface is possible
    // only inside the class. These getters are the way to reach them from outside.
    UI::TextInterface* GetTextInterface() override { return this; }
    UI::TextAlignInterface* GetTextAlignInterface() override { return this; }
    UI::RotationInterface* GetRotationInterface() override { return this; }
    UI::PivotInterface* GetPivotInterface() override { return this; }
    UI::CaretColourInterface* GetCaretColourInterface() override { return this; }
    UI::SelectionColourInterface* GetSelectionColourInterface() override { return this; }
    UI::ScrollbarWidthInterface* GetScrollbarWidthInterface() override { return this; }
    UI::PercentageInterface* GetPercentageInterface() override { return this; }
    UI::PercentageDisplayModeInterface* GetPercentageDisplayModeInterface() override { return this; }
    UI::BarColourInterface* GetBarColourInterface() override { return this; }

    std::wstring GetText() const override { return text; }
    void SetText(const std::wstring& value) override { text = value; }
    int32_t GetTextAlign() const override { return align; }
    void SetTextAlign(int32_t value) override { align = value; }
    float GetRotation() const override { return rotation; }
    void SetRotation(float value) override { rotation = value; }
    UI::PointF GetPivot() const override { return pivot; }
    void SetPivot(UI::PointF value) override { pivot = value; }
    // Both overloads write the same field, so a test sees the pivot whichever one the property
    // code calls.
    void SetPivot(float x, float y) override { pivot = {x, y}; }
    uint32_t GetCaretColour() const override { return caret; }
    void SetCaretColour(uint32_t value) override { caret = value; }
    uint32_t GetSelectionBoxColour() const override { return selectionBox; }
    void SetSelectionBoxColour(uint32_t value) override { selectionBox = value; }
    uint32_t GetSelectionColour() const override { return selection; }
    void SetSelectionColour(uint32_t value) override { selection = value; }
    int32_t GetScrollbarWidth() const override { return scrollbar; }
    void SetScrollbarWidth(int32_t value) override { scrollbar = value; }
    float GetPercentage() const override { return percentage; }
    void SetPercentage(float value) override { percentage = value; }
    int32_t GetPercentageDisplayMode() const override { return displayMode; }
    void SetPercentageDisplayMode(int32_t value) override { displayMode = value; }
    uint32_t GetBarColour() const override { return bar; }
    void SetBarColour(uint32_t value) override { bar = value; }

    std::wstring text;
    // Starts at -1, which differs from the 4 a test expects, so an assignment that never arrives
    // is noticed. The display mode below does the same for its expected 2.
    int32_t align = -1;
    float rotation = 0;
    UI::PointF pivot;
    // A colour given as rgb arrives with alpha 0xFF, so the starting 0 cannot pass for one.
    uint32_t caret = 0, selectionBox = 0, selection = 0, bar = 0;
    int32_t scrollbar = 0;
    float percentage = 0;
    int32_t displayMode = -1;
};

class Properties : public UiTest::LayoutTest {
protected:
    // The probes must be in the root before a layout is loaded, because "based on label" looks for
    // a control of that name.
    Properties() { AddProbes(); }
    // Probes of a label (9), an advanced text box (16) and a picture (8).
    void AddProbes()
    {
        // The first entry spells out the pair type and the other two are converted to it.
        for (const auto& [name, type] : {std::pair{L"label", 9}, {L"advanced", 16}, {L"picture", 8}}) {
            auto* probe = new Probe(type);
            // The name is what layouts write after "based on", so changing one here breaks the
            // layouts that use it.
            probe->SetName(name);
            root_.Children().Append(probe);
        }
    }

public:
    // Public because the check functions call it through a Properties reference, which protected
    // access would not allow. The path must lead to an existing control; one that is not a Probe
    // makes the cast throw std::bad_cast.
    Probe& ProbeAt(const std::string& path) { return dynamic_cast<Probe&>(*Find(path)); }
};

struct Case {
    const char* name;
    std::string layout;  // after "<DEFINITIONS>\n"
    // The full expected text, one line per error in the order reported; empty when the load must
    // succeed.
    std::string errors;
    // Looks at the loaded controls. Rows that expect errors leave it null, since a failed load
    // empties the root and there is nothing to look at.
    std::function<void(Properties&)> check;
};

// Every row is one load against fresh probes. Parsing goes on after many errors, so a row can
// expect several messages: the keyword-list row has four bad statements and gets one message for
// each.
TEST_F(Properties, EveryStatementSetsWhatItNamesOrReportsItsError)
{
    // Positions point at the offending word: in "begin Frame float = up;" the word up starts at
    // column 21. A property the control lacks is reported at its name, and its value is still
    // read, so the password row gets a second message at column 29 for the value itself.
    const Case cases[] = {
        {"a percentage x at the top is of the screen, nested of the parent",
         "begin Frame id = a; size = 300, 10; x = 50%;\n  begin Frame id = b; x = 50%; y = 50%; end\nend\n", "",
         [](Properties& t) {
             // The screen is 1920 wide here, and half of it is 960. The frame's own width of 300
             // plays no part.
             EXPECT_EQ(t.Find("a")->GetX(), 960.0f);
             // Half of the parent's 300 by 10.
             EXPECT_EQ(t.Find("a.b")->GetPosition(), (UI::PointF{150, 5}));
         }},
        {"right uses the width of the moment",
         "begin Frame id = p; size = 300, 100;\n  begin Frame id = c; x = right; width = 100; end\nend\n", "",
         [](Properties& t) { EXPECT_EQ(t.Find("p.c")->GetX(), 300.0f); }},
        {"location centres on both axes; px is no unit at all",
         "begin Frame id = a; size = 100, 50; location = center, centre; end\n"
         "begin Frame id = b; size = 10px, 20; location = left, bottom; x = 10px; end\n",
         "",
         [](Properties& t) {
             // The screen is 1920 by 1080: (1920 - 100) / 2 = 910 and (1080 - 50) / 2 = 515.
             EXPECT_EQ(t.Find("a")->GetPosition(), (UI::PointF{910, 515}));
             // Bottom gives 1080 - 20 = 1060. The later x statement replaces the 0 from left and
             // keeps that y.
             EXPECT_EQ(t.Find("b")->GetPosition(), (UI::PointF{10, 1060}));
         }},
        {"a path statement reaches a grandchild, and its percentages the control defined",
         "template Frame id = t;\n  begin Frame id = a; begin Label based on label id = b; end end\nend\n"
         "begin Frame based on t id = host; size = 200, 100; a.b: text = \"deep\"; a: x = 50%; end\n",
         "",
         [](Properties& t) {
             // The text lands in the copy under host, which is a Probe because the label it is
             // based on was cloned through Clone.
             EXPECT_EQ(t.ProbeAt("host.a.b").text, L"deep");
             // 50% of host's width of 200.
             EXPECT_EQ(t.Find("host.a")->GetX(), 100.0f);
         }},
        {"float with a side and an offset, and without a side",
         "begin Frame id = a; float = inside right, 5; end\nbegin Frame id = b; float = outside left; end\n"
         "begin Frame id = c; float = inside; end\n",
         "c.ui(4, 29): error: Expected \"left\" or \"right\".\n", nullptr},
        {"float modes as set",
         "begin Frame id = a; float = inside right, 5; end\nbegin Frame id = b; float = centre, 1 + 1; end\n", "",
         [](Properties& t) {
             // A side word is needed after inside or outside and picks the mode; the offset after
             // the comma is optional.
             EXPECT_EQ(t.Find("a")->GetAnchorMode(), UI::kAnchorInsideRight);
             EXPECT_EQ(t.Find("a")->GetAnchorOffset(), 5.0f);
             // Centre takes no side, so its offset follows directly and may be an expression: 1 +
             // 1 gives 2.
             EXPECT_EQ(t.Find("b")->GetAnchorMode(), UI::kAnchorCentre);
             EXPECT_EQ(t.Find("b")->GetAnchorOffset(), 2.0f);
         }},
        {"float with no mode word", "begin Frame float = up; end\n",
         "c.ui(2, 21): error: Expected \"none\", \"inside\", \"outside\" or \"center\".\n", nullptr},
        {"auto size takes one flag for both or two",
         "begin Frame id = a; auto_size = true; end\nbegin Frame id = b; auto_size = true, false; auto_span = false, true; end\n",
         "",
         [](Properties& t) {
             using Flags = UI::AutoSizeInterface::Flags;
             // A single flag is used for both axes.
             EXPECT_EQ(t.Find("a")->GetAutoSizeInterface()->GetAutoSize(), (Flags{true, true}));
             EXPECT_EQ(t.Find("b")->GetAutoSizeInterface()->GetAutoSize(), (Flags{true, false}));
             // The span flags are kept apart from the size flags: this control has true, false for
             // one and false, true for the other.
             EXPECT_EQ(t.Find("b")->GetAutoSizeInterface()->GetAutoSpan(), (Flags{false, true}));
         }},
        {"a two-character password character on a frame",
         "begin Frame password_char = \"ab\"; end\n",
         "c.ui(2, 13): error: Control of type \"Frame\" doesn't have an \"password_char\" property.\n"
         "c.ui(2, 29): error: Password character cannot be a string of characters.  Please specify a single character.\n",
         nullptr},
        {"mode on an advanced text box", "begin AdvancedTextBox based on advanced mode = password; end\n",
         "c.ui(2, 41): error: Control of type \"AdvancedTextBox\" doesn't have an \"mode\" property.\n", nullptr},
        {"psd_mode is reported by its long name", "begin Frame psd_mode = left; end\n",
         "c.ui(2, 13): error: Control of type \"Frame\" doesn't have an \"percentage_string_display_mode\" property.\n",
         nullptr},
        {"a rotation with a sign", "begin Picture based on picture rotation = -5; end\n",
         "c.ui(2, 43): error: Invalid rotation value in rotation assignment\n", nullptr},
        {"a rotation with an expression", "begin Picture based on picture rotation = 1 + 2; end\n",
         "c.ui(2, 45): error: \";\" expected\n", nullptr},
        {"a text margin with an expression", "begin Frame text_margin = 2 * 2; end\n",
         "c.ui(2, 13): error: Control of type \"Frame\" doesn't have an \"text_margin\" property.\n"
         "c.ui(2, 29): error: \";\" expected\n",
         nullptr},
        {"interface properties reach the control",
         "begin Picture based on picture id = p; size = 40, 20; rotation = 2.5; pivot = center, 25%;\n"
         "  text = \"hi\"; text_align = MiddleCentre; caret_colour = rgb(1, 2, 3);\n"
         "  selection_box_colour = argb(4, 5, 6, 7); selection_colour = rgb(0, 0, 9); scrollbar_width = 7.9;\n"
         "  percentage = 12.5; psd_mode = left; bar_colour = rgb(255, 0, 0);\nend\n",
         "",
         [](Properties& t) {
             const Probe& p = t.ProbeAt("p");
             EXPECT_EQ(p.rotation, 2.5f);
             // Center is half of the width 40, and 25% is taken of the height 20, giving 20 and 5.
             // The pivot is stored as lengths, not as fractions.
             EXPECT_EQ(p.pivot, (UI::PointF{20, 5}));
             EXPECT_EQ(p.text, L"hi");
             // The keyword reaches the control as a number, here 4; the layout itself holds the
             // word MiddleCentre.
             EXPECT_EQ(p.align, 4);
             // The rgb form fills in an alpha of 0xFF.
             EXPECT_EQ(p.caret, 0xFF010203u);
             // The argb form takes alpha as its first number, so 4, 5, 6, 7 become the bytes from
             // high to low.
             EXPECT_EQ(p.selectionBox, 0x04050607u);
             EXPECT_EQ(p.selection, 0xFF000009u);
             // The width is an integer, so 7.9 is cut to 7 and not rounded to 8.
             EXPECT_EQ(p.scrollbar, 7);
             // The percentage is a float and keeps its fraction, unlike the scrollbar width.
             EXPECT_EQ(p.percentage, 12.5f);
             // Given under the short name psd_mode, and left arrives as 2.
             EXPECT_EQ(p.displayMode, 2);
             EXPECT_EQ(p.bar, 0xFFFF0000u);
         }},
        {"interface properties on a frame", "begin Frame text = \"x\"; end\n",
         "c.ui(2, 13): error: Control of type \"Frame\" doesn't have an \"text\" property.\n", nullptr},
        {"flags, tab index, scale mode and frame values",
         "const $edge = rgb(9, 8, 7);\n"
         "begin Frame id = f; clip = true; visible = false; accepts_focus = true; enabled = false;\n"
         "  mouse_enabled = false; keyboard_enabled = false; tab_index = 12; propagate_properties = false;\n"
         "  aspect_mode = scaleboth; margin = 1, 2, 3, 4; padding = 5, 6, 7, 8; background_colour = rgb(1, 1, 1);\n"
         "  foreground_colour = $edge; pixel_border_colour = $absent; border_position = outside; border_offset = 3;\n"
         "  border_width = 3; background_display_type = tile;\nend\n",
         "",
         [](Properties& t) {
             // Find returns a general control, while the margin, colour and border getters are
             // read through Frame. The cast is unchecked and relies on the layout having made f
             // with "begin Frame".
             auto& f = static_cast<UI::Frame&>(*t.Find("f"));
             EXPECT_TRUE(f.GetClip());
             EXPECT_FALSE(f.IsVisible());
             EXPECT_TRUE(f.AcceptsFocus());
             EXPECT_FALSE(f.IsEnabled());
             EXPECT_FALSE(f.IsMouseEnabled());
             EXPECT_FALSE(f.IsKeyboardEnabled());
             EXPECT_EQ(f.GetTabIndex(), 12);
             EXPECT_FALSE(f.GetPropagateProperties());
             EXPECT_EQ(f.GetScaleMode(), UI::kScaleBoth);
             // Four numbers fill the insets in the order written.
             EXPECT_EQ(f.GetMargin(), (UI::Insets{1, 2, 3, 4}));
             EXPECT_EQ(f.GetPadding(), (UI::Insets{5, 6, 7, 8}));
             EXPECT_EQ(f.GetBackgroundColour(), 0xFF010101u);
             // The constant is defined ahead of the frame in the same layout and is resolved while
             // the statement is read.
             EXPECT_EQ(f.GetForegroundColour(), 0xFF090807u);
             // A colour constant that was never defined is no error; the colour ends up as 0.
             EXPECT_EQ(f.GetPixelBorderColour(), 0u);
             EXPECT_EQ(f.GetBorderPosition(), UI::kBorderOutside);
             EXPECT_EQ(f.GetBackgroundDisplayType(), UI::kBackgroundTile);
         }},
        {"size of another control", "begin Frame id = a; size = 30, 40; end\nbegin Frame id = b; size = of a; end\n"
                                    "begin Frame id = c; size = size of a; end\n",
         "",
         [](Properties& t) {
             // The short form "of a" copies both measures of a.
             EXPECT_EQ(t.Find("b")->GetSize(), (UI::PointF{30, 40}));
             // "size of a" is the longer spelling of the same thing.
             EXPECT_EQ(t.Find("c")->GetSize(), (UI::PointF{30, 40}));
         }},
        {"size of a control that is not there", "begin Frame size = of ghost; end\n",
         "c.ui(2, 23): error: Control \"ghost\" doesn't exist.\n", nullptr},
        {"keyword lists name their production",
         "begin Frame aspect_mode = tall; end\nbegin Frame background_display_type = 3; end\n"
         "begin Frame border = thin, a, b, c, d, e, f, g, h; end\nbegin Frame border_position = 1; end\n",
         "c.ui(2, 27): error: invalid AspectModeAssignmentExpression\n"
         "c.ui(3, 39): error: invalid BackgroundDisplayTypeAssignmentExpression\n"
         "c.ui(4, 22): error: invalid BorderAssignmentExpression\n"
         "c.ui(5, 31): error: Expected \"inside\" or \"outside\".\n",
         nullptr},
        {"values cut off by the end of the file", "begin Frame x =",
         "c.ui(2, 16): error: invalid XAssignmentExpression\n", nullptr},
        {"controls that do not exist yet still read their values",
         "begin Frame draw_mode = DrawModeTiled; end\nbegin Frame combo_mode = wide; end\n",
         "c.ui(2, 13): error: Control of type \"Frame\" doesn't have an \"draw_mode\" property.\n"
         "c.ui(3, 13): error: Control of type \"Frame\" doesn't have an \"combo_mode\" property.\n",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LoadError("c.ui", "<DEFINITIONS>\n" + c.layout), c.errors);
        // The check depends on controls being there, so it is run only for rows that expect a
        // successful load.
        if (c.check && c.errors.empty()) c.check(*this);
        // A successful load leaves its controls behind, and names such as a and b recur from row
        // to row. The probes go as well, so they are added again below.
        root_.Children().DeleteAllOfType(UI::kAnyControlType, true);
        AddProbes();
        // Constants outlive the tree. A name kept from one row would win over a later row's
        // definition of it.
        UI::ClearUiConstants();
    }
}

TEST_F(Properties, AnImageNameWithoutADefinitionEndsTheLoadAtOnce)
{
    // The empty x value after the background would be a parse error of its own. The load never
    // gets that far, because the unknown image throws first.
    Write("c.ui", "<DEFINITIONS>\nbegin Frame id = a; end\nbegin Frame background = \"Nowhere\"; x = ; end\n");
    // The frame's own load function is called directly, so that the exception itself can be
    // checked.
    EXPECT_THROW(root_.LoadUiFile(L"c.ui"), Resource::Exception);
    // Not cleared: the exception is not a failed parse.
    EXPECT_NE(Find("a"), nullptr);
}

// Walks the scanner's keyword list and looks up each property keyword in the table, so a keyword
// added without a row is caught here.
TEST(PropertyTable, HoldsEveryPropertyKeywordOnce)
{
    int count = 0;
    for (const std::wstring_view text : UI::UiKeywordTexts()) {
        const UI::UiToken kind = UI::UiKeywordKind(text);
        // The list also holds words that are not properties; they have no part in the count.
        if (!UI::IsPropertyKeyword(kind)) continue;
        ++count;
        // The row found must carry the keyword that was asked for, which guards against a lookup
        // that lands on a neighbouring row.
        EXPECT_EQ(UI::FindPropertyRow(kind)->keyword, kind);
    }
    // Adding or removing a property keyword means changing this number too.
    EXPECT_EQ(count, 59);
}

}  // namespace
