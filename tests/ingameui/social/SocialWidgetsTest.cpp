// The account line, character bar and category over the recording session: the status
// cut by width (widths measured in the fixture font at test time), the info text, the
// line's flags, offline art, and a player the session forgets and learns again.
#include "SocialFixture.h"

#include "ingameui/social/SocialWidgets.h"
#include "ingameui/windows/WindowConstants.h"
#include "items/CharacterTables.h"
#include "ui/ImageReference.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/CollapsableFrame.h"
#include "ui/controls/Label.h"
#include "ui/controls/Picture.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

namespace {

using SocialTest::PlayerFields;
using SocialTest::SocialHud;

// Checks the social widgets from the bottom up: first the free functions that cut a text and build
// the info text, then the account line and character bar that use a session, and last the category
// and the spinner. The session tests share one pattern: Player() puts an account's fields into the
// fixture's session, PlayerGone() takes the account out, and the widgets bound to that account
// name are read back. Most of those reads follow a session change with no call on the widget in
// between, so they also prove that the widget heard of the change. The category and spinner tests
// have no fixture and make their own HudHarness before any control.
TEST(SocialCut, KeepsWhatFitsBesideTheEllipsis)
{
    // Ten units a character, so "..." is 30 wide.
    const auto measure = [](const std::wstring& text) { return 10.0f * static_cast<float>(text.size()); };
    struct Case {
        const wchar_t* text;
        float width;
        const wchar_t* shown;
        bool cut;
    };
    // The second row is 60 wide against 50, so the ellipsis leaves 20, which is two characters. At
    // 39 only 9 is left, less than one character. At width 0 the ellipsis still stands although it
    // does not fit itself, while an empty text is 0 wide and so counts as whole.
    const Case cases[] = {
        {L"abcde", 50, L"abcde", false},   // exactly as wide: whole
        {L"abcdef", 50, L"ab...", true},   // one too long: what fits in 50 - 30
        {L"abcdef", 39, L"...", true},     // not one character beside the ellipsis
        {L"abc", 0, L"...", true},
        {L"", 0, L"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width);
        // The flag starts as the opposite of what is expected, so a cut that forgets to write it
        // fails in every row.
        bool cut = !c.cut;
        EXPECT_EQ(UI::CutToWidth(c.text, c.width, measure, &cut), c.shown);
        EXPECT_EQ(cut, c.cut);
    }
}

TEST(SocialInfo, LevelAndClassMakeTheBarsInfoText)
{
    // The class number is an index into this list: 1 gives "Warden", while 5 and 7 lie past its
    // end and have no name.
    const std::vector<std::wstring> names{L"Wanderer", L"Warden", L"Ranger"};
    struct Case {
        uint32_t level, characterClass;
        const wchar_t* text;
    };
    // Level 0 means no level, and the part that is missing is left out together with its comma.
    // With both parts missing the text is empty, which the bar takes as the sign to hide its
    // label.
    const Case cases[] = {
        {12, 1, L"Level 12, Warden"},
        {0, 1, L"Class Warden"},
        {12, 7, L"Level 12"},
        {0, 7, L""},    // hidden
        {3, 5, L"Level 3"},   // a class without a name
    };
    for (const Case& c : cases) EXPECT_EQ(UI::CharacterInfoText(c.level, c.characterClass, names), c.text);
}

class AccountLines : public SocialHud {
protected:
    float InfoWidth(UI::AccountLine& line, const std::wstring& text)
    {
        // Measured with the label's own font and format flags, bit 0x10 cleared, so that the
        // widths expected below follow the font in use instead of fixed numbers.
        return UI::MeasureText(line.InfoLabel().GetFormatFlags() & ~0x10u, line.InfoLabel().GetFont(), 0.0f, text).x;
    }
};

TEST_F(AccountLines, AStatusIsCutToTheInfoLabelsWidth)
{
    const std::wstring status = L"Out hunting in the marsh";
    Player({.account = L"ann", .status = status});
    UI::AccountLine line(L"ann", &Session(), UI::AccountLine::kRightCap);
    const float full = InfoWidth(line, status);
    const float ellipsis = InfoWidth(line, L"...");
    // The rows below are built from these two widths. A status no wider than the ellipsis would
    // leave no room between "one unit short" and "nothing fits".
    ASSERT_GT(full, ellipsis);
    struct Case {
        const char* name;
        float width;
        bool whole, mouse;
    };
    const Case cases[] = {
        {"fits whole", full, true, false},
        {"one unit short", full - 1.0f, false, true},
        {"nothing fits", ellipsis - 1.0f, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The width is set on the label itself, behind the line's back, so the line has to be told
        // to cut its status again.
        line.InfoLabel().SetWidth(c.width);
        line.UpdateStatusText();
        const std::wstring shown = line.GetInfoText();
        // The label takes the mouse only when the status was cut, while the tooltip holds the
        // whole status in every row.
        EXPECT_EQ(line.InfoLabel().IsMouseEnabled(), c.mouse);
        EXPECT_EQ(line.StatusTooltip().GetText(), status);
        if (c.whole) {
            EXPECT_EQ(shown, status);
            continue;
        }
        // A shorter text would make size() - 3 wrap round to a huge position, and substr would
        // throw instead of giving a readable failure.
        ASSERT_GE(shown.size(), 3u);
        EXPECT_EQ(shown.substr(shown.size() - 3), L"...");
        const std::wstring kept = shown.substr(0, shown.size() - 3);
        EXPECT_EQ(status.substr(0, kept.size()), kept);
        // Below the ellipsis' own width no character may be kept. Otherwise the kept part has to
        // fit in what the ellipsis leaves; the exact number of characters is covered by SocialCut
        // with its even widths.
        if (c.width < ellipsis)
            EXPECT_EQ(shown, L"...");
        else
            EXPECT_LE(InfoWidth(line, kept), c.width - ellipsis);
    }
}

TEST_F(AccountLines, TheStatusTooltipHasTheLatestStatusWheneverItShows)
{
    Player({.account = L"ann", .status = L"first"});
    auto& line = *UI::AppendNew<UI::AccountLine>(hud.Root(), L"ann", &Session(), UI::AccountLine::kRightCap);
    line.SetWidth(700.0f);
    UI::Label& info = line.InfoLabel();
    // Read through the info label, as the root draws it: the line's own accessor would
    // bring it up to date first.
    auto& tooltip = dynamic_cast<UI::Label&>(*info.GetTooltipPart(0));
    // The tooltip sizes itself to its text: 880 at most, padding 5 all round.
    const auto sizeFor = [&](const std::wstring& text) {
        // 870 is the 880 limit less the padding of 5 on both sides, and the 10 added at the end
        // puts that padding back.
        return UI::MeasureText(tooltip.GetFormatFlags(), tooltip.GetFont(), 870.0f, text).x + 10.0f;
    };
    const std::wstring longer = L"out hunting in the marsh until the moon is up";
    // Both changes come while the tooltip is hidden, so showing it must bring up the later one, in
    // text and in size.
    for (const std::wstring& status : {std::wstring(L"second"), longer}) Player({.account = L"ann", .status = status});
    info.ShowTooltip(true);
    ASSERT_TRUE(info.IsShowingTooltip());
    EXPECT_EQ(tooltip.GetText(), longer);
    EXPECT_EQ(tooltip.GetWidth(), sizeFor(longer));
    // Shown, it follows each change at once.
    Player({.account = L"ann", .status = L"back"});
    EXPECT_EQ(tooltip.GetText(), L"back");
    EXPECT_EQ(tooltip.GetWidth(), sizeFor(L"back"));
    // The reference taken at the start is read again after each hide and show, so the label must
    // keep the same tooltip object throughout.
    info.HideTooltip();
    Player({.account = L"ann", .status = L"asleep"});
    info.ShowTooltip(true);
    EXPECT_EQ(tooltip.GetText(), L"asleep");
    info.HideTooltip();
    Player({.account = L"ann", .status = L"awake"});
    // The tooltip is hidden here and is not shown again first: the line's accessor alone has to
    // bring it up to date.
    EXPECT_EQ(line.StatusTooltip().GetText(), L"awake");
    // A line whose player is not known any more has an empty tooltip.
    line.SetSession(nullptr);
    info.ShowTooltip(true);
    EXPECT_EQ(tooltip.GetText(), L"");
}

TEST_F(AccountLines, FlagsGiveTheCapTheOptionsButtonAndAKeptInfoText)
{
    Player({.account = L"ann", .status = L"afk"});
    struct Case {
        uint32_t flags;
        bool rightCap, options;
        const wchar_t* info;
    };
    const Case cases[] = {
        {0, false, false, L"afk"},
        {UI::AccountLine::kRightCap, true, false, L"afk"},
        {UI::AccountLine::kOptionsButton, false, true, L"afk"},
        {UI::AccountLine::kKeepInfoText, false, false, L"sent you a friend invite"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // The order matters: the line starts without a session, gets its own info text, and only
        // then is bound. Binding replaces that text with the status "afk" unless the flag keeps
        // it.
        UI::AccountLine line(L"ann", nullptr, c.flags);
        line.SetInfoText(L"sent you a friend invite");
        line.SetSession(&Session());
        line.SetWidth(700.0f);
        EXPECT_EQ(!line.RightImage().IsEmpty(), c.rightCap);
        // This has to stop the test on a mismatch, because the next line goes through the pointer.
        ASSERT_EQ(line.OptionsButton() != nullptr, c.options);
        if (c.options) EXPECT_TRUE(line.OptionsButton()->IsEnabled());
        EXPECT_EQ(line.GetInfoText(), c.info);
        EXPECT_EQ(line.NameLabel().GetText(), L"ann");
        // A status change refreshes the line; a kept text stays.
        Player({.account = L"ann", .status = L"back"});
        // Comparing for equality is enough because a row sets at most one flag; a row that
        // combines flags would need a bit test here.
        EXPECT_EQ(line.GetInfoText(), c.flags == UI::AccountLine::kKeepInfoText ? c.info : L"back");
        // The session outlives the loop's line, so the status is put back for the next row, which
        // expects to read "afk" when it binds.
        Player({.account = L"ann", .status = L"afk"});
    }
}

TEST_F(AccountLines, AnUnknownAccountShowsNothingAndDisablesTheOptions)
{
    UI::AccountLine line(L"zed", &Session(), UI::AccountLine::kOptionsButton);
    // An account the session does not know gives an empty name, not the account text the line was
    // made with.
    EXPECT_EQ(line.NameLabel().GetText(), L"");
    EXPECT_EQ(line.GetInfoText(), L"");
    EXPECT_FALSE(line.OptionsButton()->IsEnabled());
    // The line was bound before the account existed, so it must notice a player who is added later
    // and not only changes to one it has already found.
    Player({.account = L"zed", .status = L"new here"});
    EXPECT_EQ(line.NameLabel().GetText(), L"zed");
    EXPECT_TRUE(line.OptionsButton()->IsEnabled());
}

TEST_F(AccountLines, AnOfflinePlayersLineTurnsGreyAndItsBarHides)
{
    Player({.account = L"bob", .online = false});
    UI::AccountLine line(L"bob", &Session(), UI::AccountLine::kRightCap);
    UI::CharacterBar bar(L"bob", &Session(), UI::CharacterBar::kLeftCap);
    const UI::ImageReference offline = UI::GetImageReference(L"Art/2DArt/UIImages/Social/AccountLineOfflineMiddle");
    // Images are told apart by their X and Y, so the line's middle piece is held against the named
    // art looked up on its own.
    EXPECT_EQ(line.MiddleImage().X(), offline.X());
    EXPECT_EQ(line.MiddleImage().Y(), offline.Y());
    EXPECT_EQ(line.NameLabel().GetForegroundColour(), 0xFF808080u);
    EXPECT_FALSE(bar.IsVisible());
    Player({.account = L"bob", .online = true, .character = L"Bobbin"});
    const UI::ImageReference online = UI::GetImageReference(L"Art/2DArt/UIImages/Social/AccountLineOnlineMiddle");
    EXPECT_EQ(line.MiddleImage().Y(), online.Y());
    EXPECT_EQ(line.MiddleImage().X(), online.X());
    EXPECT_TRUE(bar.IsVisible());
    EXPECT_EQ(bar.NameLabel().GetText(), L"Bobbin");
}

TEST_F(AccountLines, TheBarShowsLevelAndClassOrHidesItsInfo)
{
    // The sample content's class names, read as the bar reads them.
    UI::CharacterBar bar(L"cy", &Session(), UI::CharacterBar::kLeftCap);
    Player({.account = L"cy"});
    const std::vector<std::wstring>& names = Items::CharacterClassNames();
    // The rows below read names[0] and names[1], so the test stops here if the content has fewer.
    ASSERT_GE(names.size(), 2u);
    struct Case {
        uint32_t level;
        uint8_t characterClass;
        std::wstring info;   // empty: hidden
        const wchar_t* icon;
    };
    // Class 0 is a real class with a name and an icon, unlike level 0, which means none. Classes 7
    // and 9 have no name and get the unannounced icon, but a level is still shown for them.
    const Case cases[] = {
        {12, 1, L"Level 12, " + names[1], L"Art/2DArt/UIImages/Social/IconStr"},
        {0, 1, L"Class " + names[1], L"Art/2DArt/UIImages/Social/IconStr"},
        {0, 0, L"Class " + names[0], L"Art/2DArt/UIImages/Social/IconStrDexInt"},
        {0, 7, L"", L"Art/2DArt/UIImages/Social/IconUnannounced"},
        {5, 9, L"Level 5", L"Art/2DArt/UIImages/Social/IconUnannounced"},
    };
    for (const Case& c : cases) {
        // Gives each row its own number in the trace: level 12 with class 1 is 121, level 5 with
        // class 9 is 59.
        SCOPED_TRACE(c.level * 10 + c.characterClass);
        Player({.account = L"cy", .level = c.level, .characterClass = c.characterClass});
        EXPECT_EQ(bar.InfoLabel().IsVisible(), !c.info.empty());
        if (!c.info.empty()) EXPECT_EQ(bar.InfoLabel().GetText(), c.info);
        EXPECT_EQ(bar.ClassIconName(), c.icon);
    }
    // Each of the bar's labels is drawn with an opaque black shadow.
    for (const UI::AdvancedLabel* label : {&bar.NameLabel(), &bar.InfoLabel(), &bar.AreaLabel()}) {
        EXPECT_EQ(label->GetShadowColour(), 0xFF000000u);
        // The colour is held both by the label and in its formatter's base style, and the two must
        // agree.
        EXPECT_EQ(label->GetFormatter()->BaseStyle().shadowColour, 0xFF000000u);
    }
}

TEST_F(AccountLines, APlayerForgottenAndLearnedAgainIsShownAgain)
{
    Player({.account = L"dee", .status = L"one"});
    UI::AccountLine line(L"dee", &Session(), 0);
    UI::CharacterBar bar(L"dee", &Session(), 0);
    line.SetWidth(700.0f);
    PlayerGone(L"dee");
    // Nothing looked up any more: a refresh now shows no player rather than a stale one.
    line.Refresh();
    EXPECT_EQ(line.NameLabel().GetText(), L"");
    // Neither widget is refreshed or bound again: both must find the new player by the account
    // name.
    Player({.account = L"dee", .character = L"Deedee", .status = L"two"});
    EXPECT_EQ(line.GetInfoText(), L"two");
    EXPECT_EQ(bar.NameLabel().GetText(), L"Deedee");
}

// What a line and a bar show of their player, one field a line, to hold one against
// another.
std::wstring ShownBy(const UI::AccountLine& line, const UI::CharacterBar& bar)
{
    std::wstring shown;
    // The brackets make a wstring first; name + L" " alone would add two pointers and not compile.
    const auto add = [&](const wchar_t* name, const std::wstring& value) { shown += name + (L" " + value) + L"\n"; };
    // Going through double lets floats, image positions and 32-bit colours share one helper, since
    // a double holds each of those values exactly. The text has six decimals, so smaller
    // differences do not show.
    const auto number = [](double value) { return std::to_wstring(value); };
    add(L"name", line.NameLabel().GetText());
    add(L"info", line.GetInfoText());
    add(L"tooltip", line.StatusTooltip().GetText());
    add(L"name colour", number(line.NameLabel().GetForegroundColour()));
    add(L"info colour", number(line.InfoLabel().GetForegroundColour()));
    add(L"middle", number(line.MiddleImage().X()) + L"," + number(line.MiddleImage().Y()));
    add(L"icon", number(line.IconImage().X()) + L"," + number(line.IconImage().Y()));
    add(L"line height", number(line.GetHeight()));
    add(L"name width", number(line.NameLabel().GetWidth()));
    add(L"info x", number(line.InfoLabel().GetX()));
    // A hidden name may keep its last text: only what shows counts.
    const bool named = bar.NameLabel().IsVisible();
    add(L"character", named ? bar.NameLabel().GetText() : L"(hidden)");
    add(L"character font", number(bar.NameLabel().GetFont().PointSize()));
    // Unlike the character name, the level and area texts are compared even while hidden, so a bar
    // that follows its player must clear or update them just as a fresh one does.
    add(L"level", bar.InfoLabel().GetText() + (bar.InfoLabel().IsVisible() ? L" shown" : L" hidden"));
    add(L"area", bar.AreaLabel().GetText() + (bar.AreaLabel().IsVisible() ? L" shown" : L" hidden"));
    add(L"class icon", bar.ClassIconName());
    add(L"bar", bar.IsVisible() ? L"shown" : L"hidden");
    add(L"online icon", number(bar.OnlineIcon().GetImage().X()) + L"," + number(bar.OnlineIcon().GetImage().Y()));
    add(L"bar width", number(bar.GetWidth()));
    if (named) add(L"character y", number(bar.NameLabel().GetY()));
    return shown;
}

// A line and a bar that follow their player keep what did not change and show, after
// each change of one field in turn, what a line and a bar made after it show.
TEST_F(AccountLines, ALineAndABarFollowEachChangeAsFreshOnesShowIt)
{
    struct Case {
        const char* name;
        PlayerFields fields;
    };
    // Each row is the player's whole state, not a difference: a field left out goes back to its
    // default in PlayerFields. A new row should therefore repeat the row before it and change one
    // thing.
    const std::vector<Case> cases = {
        {"status", {.account = L"eve", .character = L"Evening", .status = L"two"}},
        {"offline", {.account = L"eve", .online = false, .status = L"two"}},
        {"online again", {.account = L"eve", .character = L"Evening", .status = L"two"}},
        {"character name", {.account = L"eve", .character = L"Eventide of the long night", .status = L"two"}},
        {"level", {.account = L"eve", .character = L"Eventide of the long night", .level = 40, .status = L"two"}},
        {"class",
         {.account = L"eve", .character = L"Eventide of the long night", .level = 40, .characterClass = 3, .status = L"two"}},
        {"area",
         {.account = L"eve", .character = L"Eventide of the long night", .level = 40, .characterClass = 3,
          .status = L"two", .area = 0}},
        {"status again",
         {.account = L"eve", .character = L"Eventide of the long night", .level = 40, .characterClass = 3,
          .status = L"three", .area = 0}},
    };
    const uint32_t lineFlags = UI::AccountLine::kRightCap | UI::AccountLine::kOptionsButton;
    const uint32_t barFlags = UI::CharacterBar::kLeftCap | UI::CharacterBar::kRightCap | UI::CharacterBar::kLeagueArt;
    Player({.account = L"eve", .character = L"Evening", .status = L"one"});
    UI::AccountLine line(L"eve", &Session(), lineFlags);
    UI::CharacterBar bar(L"eve", &Session(), barFlags);
    line.SetWidth(700.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring before = ShownBy(line, bar);
        Player(c.fields);
        // Made after the change, with the same flags and width as the followers; any other setup
        // would show up as a difference of its own.
        UI::AccountLine freshLine(L"eve", &Session(), lineFlags);
        UI::CharacterBar freshBar(L"eve", &Session(), barFlags);
        freshLine.SetWidth(700.0f);
        EXPECT_EQ(ShownBy(line, bar), ShownBy(freshLine, freshBar));
        // Without this, the comparison above would also pass if the change had reached neither
        // pair, or if it touched nothing that ShownBy reads.
        EXPECT_NE(ShownBy(line, bar), before) << "the change shows";
    }
}

TEST(SocialCategories, TheExpandButtonFoldsAndOpensTheBody)
{
    HudTest::HudHarness hud;
    UI::SocialCategory category;
    EXPECT_EQ(category.Title().GetOutlineColour(), 0xFF000000u);
    EXPECT_FALSE(category.Body().IsCollapsed());
    // Calls the button's click handler directly, so no pointer position or layout is involved.
    category.ExpandButton().OnClicked();
    EXPECT_TRUE(category.Body().IsCollapsed());
    category.ExpandButton().OnClicked();
    EXPECT_FALSE(category.Body().IsCollapsed());
}

TEST(SocialSpinner, TurnsOneAndAHalfTimesASecondWhileShown)
{
    HudTest::HudHarness hud;
    UI::LoadingSpinner spinner;
    // The rotation comes from the first argument, the time, and not from adding up the frame steps
    // in the second: one call at time 2 already gives the angle of two seconds.
    spinner.Update(2.0f, 0.016f);
    EXPECT_FLOAT_EQ(spinner.Image().GetRotation(), 2.0f * UI::LoadingSpinner::kRadiansPerSecond);
    spinner.SetVisible(false);
    // While hidden the spinner ignores updates, so it stays at the angle for time 2 although the
    // time is now 3.
    spinner.Update(3.0f, 0.016f);
    EXPECT_FLOAT_EQ(spinner.Image().GetRotation(), 2.0f * UI::LoadingSpinner::kRadiansPerSecond);
}

}  // namespace
