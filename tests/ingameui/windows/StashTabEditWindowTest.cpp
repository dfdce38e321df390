// The stash tab edit window over a recording session with seeded tabs: what applying
// sends (91 before 92, the default colour as 0, names up to 31 characters), the swatch,
// Enter, presses inside and outside the box, where the box goes, and a window opened,
// applied or cancelled without a session or for a tab the session does not have.
#include "ingameui/windows/StashTabEditWindow.h"

#include "ItemWindowsFixture.h"
#include "ui/InputEvents.h"
#include "ui/UIManager.h"
#include "ui/UIRoot.h"
#include "ui/controls/TextBox.h"
#include "ui/controls/TimerControl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks an editor for the name and colour of one tab. OpenForTab takes a bar position and a tab
// index and loads the stored values; typing and picking report through tabEdited at once; Apply
// sends the messages and updates the session, while Cancel reports the stored values again and
// sends nothing. The fixture seeds two tabs and collects the reports in edits_, and the expected
// messages are built for tab index 1, the tab most tests edit.
class TabEditor : public WindowsTest::ItemWindows {
protected:
    TabEditor()
    {
        // Tab 0 keeps the record's own defaults and stands for a tab without a colour, which is
        // stored as 0.
        Network::StashTabRecord plain;
        plain.name = L"Plain";
        Network::StashTabRecord mine;
        mine.name = L"Mine";
        mine.colour = 0xFF590000u;
        mine.customisable = 1;
        Session().ReplaceStashTabs({plain, mine});
        editor_ = new UI::StashTabEditWindow();
        ui.RootFrame().Children().Append(editor_);
        editor_->SetVisible(false);
        editor_->SetSession(&Session());
        // Each report becomes one string of tab index, position, name and decimal colour, so that
        // a test can compare whole sequences including their order.
        editor_->tabEdited.AddFixed([this](uint16_t tab, int32_t position, const std::wstring& name, uint32_t colour) {
            edits_.push_back(std::to_wstring(tab) + L" " + std::to_wstring(position) + L" " + name + L" " +
                             std::to_wstring(colour));
        });
    }
    // A left press on the palette's swatch.
    void Pick(int32_t swatch)
    {
        UI::MouseEvent left;
        left.button = UI::kMouseLeft;
        editor_->Palette().OnSwatchMouseDown(editor_->Palette().Children().At(swatch), &left);
    }
    // Message 91 for tab 1 with the name, as hex.
    static std::string Rename(const std::wstring& name)
    {
        // Each pair is a value and its width in bytes: the tab index and the length take two each.
        // The name's units follow, low byte first.
        std::string hex = Hex(91, {{1, 2}, {static_cast<uint32_t>(name.size()), 2}});
        char byte[4];
        for (wchar_t unit : name) {
            // The mask keeps each value to two digits, so that it fits the buffer even where
            // wchar_t is wider than 16 bits.
            std::snprintf(byte, sizeof byte, " %02x", unsigned(unit) & 0xFF);
            hex += byte;
            std::snprintf(byte, sizeof byte, " %02x", (unsigned(unit) >> 8) & 0xFF);
            hex += byte;
        }
        return hex;
    }
    // Message 92 for tab 1: the index in two bytes, the colour in four.
    static std::string Colour(uint32_t colour) { return Hex(92, {{1, 2}, {colour, 4}}); }

    UI::StashTabEditWindow* editor_ = nullptr;
    std::vector<std::wstring> edits_;
};

TEST_F(TabEditor, TheTwentySevenSwatchesBeginWithTheDefaultTabColour)
{
    const UI::ColourPalette& palette = editor_->Palette();
    ASSERT_EQ(palette.Children().Count(), 27);
    EXPECT_EQ(static_cast<UI::Frame*>(palette.Children().At(0))->GetBackgroundColour(), UI::DefaultStashTabColour());
    // Child 0 is the default colour, so the fixed colour i sits at child i + 1.
    for (size_t i = 0; i < UI::kStashTabColours.size(); ++i)
        EXPECT_EQ(static_cast<UI::Frame*>(palette.Children().At(int32_t(i + 1)))->GetBackgroundColour(),
                  UI::kStashTabColours[i]);
    EXPECT_EQ(editor_->NameBox().max_length, 31u);
}

TEST_F(TabEditor, ApplyingRenamesThenRecoloursWithTheDefaultColourAsZero)
{
    const std::wstring longest(31, L'x');
    const struct {
        const char* what;
        uint32_t stored;
        const wchar_t* typed;  // null: the name as opened
        int32_t swatch;        // -1: none picked
        // Whole messages in sending order, so a row fails if the colour goes before the name or if
        // either is missing.
        std::vector<std::string> sent;
        std::wstring name;
        // What the session holds afterwards. The default swatch is stored as 0 and not as the
        // colour it displays.
        uint32_t colour;
    } cases[] = {
        {"nothing changed still sends both", 0xFF590000u, nullptr, -1,
         {Rename(L"Mine"), Colour(0xFF590000u)}, L"Mine", 0xFF590000u},
        {"a picked colour", 0xFF590000u, L"Gems", 13, {Rename(L"Gems"), Colour(0xFF0000FFu)}, L"Gems", 0xFF0000FFu},
        {"the default swatch goes as 0", 0xFF590000u, nullptr, 0, {Rename(L"Mine"), Colour(0)}, L"Mine", 0},
        {"a default tab stays 0", 0, nullptr, -1, {Rename(L"Mine"), Colour(0)}, L"Mine", 0},
        {"31 characters go", 0xFF590000u, longest.c_str(), -1, {Rename(longest), Colour(0xFF590000u)}, longest,
         0xFF590000u},
        {"a 32nd character: only the colour goes", 0xFF590000u, L"0123456789012345678901234567890Z", -1,
         {Colour(0xFF590000u)}, L"Mine", 0xFF590000u},
    };
    for (const auto& c : cases) {
        // Works on a copy and puts it back. Applying changes the stored record, so each row has to
        // set tab 1 again before opening.
        auto tabs = Session().StashTabs();
        tabs[1].name = L"Mine";
        tabs[1].colour = c.stored;
        Session().ReplaceStashTabs(tabs);
        editor_->OpenForTab(3, 1);
        ASSERT_TRUE(editor_->IsVisible()) << c.what;
        // Setting the text does not enforce the limit of 31, so the last row really puts 32
        // characters in. Apply has to notice this itself: it leaves out the rename, keeps "Mine"
        // and still sends the colour.
        if (c.typed != nullptr) editor_->NameBox().SetText(c.typed);
        if (c.swatch >= 0) Pick(c.swatch);
        // Empties the record after the edits, so the list below holds only what Apply sends.
        Sent();
        editor_->Apply();
        EXPECT_FALSE(editor_->IsVisible()) << c.what;
        EXPECT_EQ(recording_.TakeSends(), c.sent) << c.what;
        EXPECT_EQ(Session().StashTabs()[1].name, c.name) << c.what;
        EXPECT_EQ(Session().StashTabs()[1].colour, c.colour) << c.what;
    }
}

TEST_F(TabEditor, TheBoxTakesNoThirtySecondCharacter)
{
    editor_->OpenForTab(0, 1);
    editor_->NameBox().SetText(std::wstring(31, L'x'));
    // Inserting a character does obey the limit: with 31 in the box, one more at the end is
    // refused and the length stays.
    EXPECT_FALSE(editor_->NameBox().InsertCharacter(31, L'y'));
    EXPECT_EQ(editor_->NameBox().TextLength(), 31);
}

TEST_F(TabEditor, OpeningShowsTheStoredColourOrTheDefaultOneInTheSwatch)
{
    editor_->OpenForTab(4, 1);
    EXPECT_EQ(editor_->Preview().GetBackgroundColour(), 0xFF590000u);
    EXPECT_EQ(editor_->Palette().ChosenColour(), 0xFF590000u);
    // Anchor 0 and caret 4 span the four letters of "Mine", so the first key typed replaces the
    // name.
    EXPECT_EQ(editor_->NameBox().Anchor(), 0);
    EXPECT_EQ(editor_->NameBox().Caret(), 4) << "the whole name is selected";
    EXPECT_EQ(ui.Root().GetFocus(), &editor_->NameBox());

    editor_->OpenForTab(4, 0);  // colour 0
    EXPECT_EQ(editor_->Preview().GetBackgroundColour(), UI::DefaultStashTabColour());
    // Shown and chosen colour differ here: the swatch has to display something, but the value kept
    // is 0, which is also what applying sends.
    EXPECT_EQ(editor_->Palette().ChosenColour(), 0u);
    // Opening moves the window to the end of its parent's children.
    EXPECT_EQ(ui.RootFrame().Children().IndexOf(editor_), ui.RootFrame().Children().Count() - 1);
}

TEST_F(TabEditor, TypingAndPickingReportAtOnceAndCancelReportsTheStoredValues)
{
    editor_->OpenForTab(2, 1);
    // Drops reports made by the opening itself; only the three actions below count.
    edits_.clear();
    editor_->NameBox().SetText(L"Maps");
    Pick(13);
    editor_->Cancel();
    // Each report carries both values, not just the changed one: the name with the old colour,
    // then the new name with the new colour, then both as stored. The leading "1 2" is tab index 1
    // at position 2.
    EXPECT_EQ(edits_, (std::vector<std::wstring>{L"1 2 Maps " + std::to_wstring(0xFF590000u),
                                                 L"1 2 Maps " + std::to_wstring(0xFF0000FFu),
                                                 L"1 2 Mine " + std::to_wstring(0xFF590000u)}));
    EXPECT_FALSE(editor_->IsVisible());
    EXPECT_EQ(Sent(), "");
}

TEST_F(TabEditor, EnterAppliesAndOtherKeysPass)
{
    editor_->OpenForTab(0, 1);
    Sent();
    UI::KeyEvent other;
    other.key = 'A';
    editor_->NameBox().KeyDown.Invoke(&editor_->NameBox(), &other);
    // Left unhandled, so the key can go on to have its normal effect.
    EXPECT_FALSE(other.handled);
    EXPECT_TRUE(editor_->IsVisible());
    UI::KeyEvent enter;
    // 13 is the Enter key; it is marked as handled and applies the edit like a call of Apply.
    enter.key = 13;
    editor_->NameBox().KeyDown.Invoke(&editor_->NameBox(), &enter);
    EXPECT_TRUE(enter.handled);
    EXPECT_FALSE(editor_->IsVisible());
    EXPECT_EQ(recording_.TakeSends(), (std::vector<std::string>{Rename(L"Mine"), Colour(0xFF590000u)}));
}

TEST_F(TabEditor, APressInsideTheBoxKeepsItAndOneOutsideCancels)
{
    editor_->OpenForTab(0, 1);
    // Puts the box where there is room around it, then updates once before its screen rectangle is
    // read for the clicks.
    editor_->PlaceAt(960, 300);
    ui.Root().Update(16);
    edits_.clear();
    const UI::RectF box = editor_->Box().GetScreenRect();
    // The box's own background, left of the name row.
    input.ClickAt(static_cast<int>(box.left + 4), static_cast<int>(box.bottom - 4));
    // The click is only queued until the pump delivers it, so the checks have to come after.
    ui.Pump();
    EXPECT_TRUE(editor_->IsVisible());
    EXPECT_TRUE(edits_.empty());
    input.ClickAt(static_cast<int>(box.right + 20), static_cast<int>(box.top));
    ui.Pump();
    EXPECT_FALSE(editor_->IsVisible());
    // Closing by a press outside counts as cancelling: the stored values are reported again and
    // nothing is sent.
    EXPECT_EQ(edits_, (std::vector<std::wstring>{L"1 0 Mine " + std::to_wstring(0xFF590000u)}));
    EXPECT_EQ(Sent(), "");
}

TEST_F(TabEditor, TheBoxOpensBelowThePointAndStaysOnTheScreen)
{
    editor_->OpenForTab(0, 1);
    ui.Root().Update(16);
    const UI::UIManager& manager = UI::GetUIManager();
    const float screenW = static_cast<float>(manager.ScreenWidth()), screenH = static_cast<float>(manager.ScreenHeight());
    // PlaceAt takes units while screen rectangles are in pixels, so size and points are multiplied
    // by the scale before they are compared.
    const UI::PointF scale = editor_->Box().GetScale();
    const float w = editor_->Box().GetWidth() * scale.x, h = editor_->Box().GetHeight() * scale.y;
    ASSERT_GT(w, 0.0f);
    const struct {
        const char* what;
        float x, y;        // units
        // With a box 200 wide at scale 1 on a screen 1920 wide, x 960 gives left 860. x 1910 would
        // give 1810 and a right edge of 2010, so left becomes 1920 - 200 = 1720.
        float left, top;   // pixels
    } cases[] = {
        {"centred under the point", 960, 300, 960 * scale.x - w / 2, 300 * scale.y},
        {"at the right edge: shifted left", 1910, 300, screenW - w, 300 * scale.y},
        {"at the left edge: shifted right", 5, 300, 0, 300 * scale.y},
        {"near the bottom: shifted up", 960, 1075, 960 * scale.x - w / 2, screenH - h},
    };
    for (const auto& c : cases) {
        editor_->PlaceAt(c.x, c.y);
        const UI::RectF box = editor_->Box().GetScreenRect();
        EXPECT_NEAR(box.left, c.left, 0.5f) << c.what;
        EXPECT_NEAR(box.top, c.top, 0.5f) << c.what;
        EXPECT_LE(box.right, screenW + 0.5f) << c.what;
        EXPECT_LE(box.bottom, screenH + 0.5f) << c.what;
    }
}

TEST_F(TabEditor, WithoutASessionOrForAnUnknownTabNothingHappens)
{
    const struct {
        const char* what;
        bool session;
        // The fixture has tabs 0 and 1, so 2 is the first index past the end.
        uint16_t tab;
    } cases[] = {
        {"no session", false, 1},
        {"a tab past the list", true, 2},
        {"no tab yet", true, UI::StashTabEditWindow::kNoTab},
    };
    for (const auto& c : cases) {
        editor_->SetSession(c.session ? &Session() : nullptr);
        editor_->OpenForTab(0, c.tab);
        EXPECT_FALSE(editor_->IsVisible()) << c.what;
        // Shown by hand, since opening was refused. Apply and Cancel then run on a visible window
        // without a tab, and have to do nothing for that reason and not because the window is
        // hidden.
        editor_->SetVisible(true);
        editor_->Apply();
        editor_->Cancel();
        EXPECT_EQ(Sent(), "") << c.what;
        EXPECT_TRUE(edits_.empty()) << c.what;
        // Hidden again, so that the next row's check tells of its own opening.
        editor_->SetVisible(false);
    }
}

}  // namespace
