// The message log: lines in the order added, the newest lowest, full strength for 7
// seconds then fading over 10 and removed; a line that wraps pushes the older ones up.
#include "ingameui/hud/MessageList.h"

#include "support/ui/UiHarness.h"
#include "ui/controls/Label.h"
#include "ui/layout/UiConstants.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Fixture for a list driven by a fake clock: a test sets ticks, then calls DrawFrame so that the
// list acts on the new time. No test waits in real time, and ages are exact to the millisecond.
class MessageLog : public ::testing::Test {
protected:
    MessageLog()
    {
        // These constants live outside the fixture, so the destructor clears them to keep them
        // from reaching later tests.
        UI::DefineTextConstant(L"$fontName", L"DejaVu Sans");
        UI::DefineNumberConstant(L"$globalFontSizeNormal", 20);
        // The list has zero height, and its lines stack at negative y, above its own top edge.
        list = &ui.Add<UI::MessageList>(L"", L"log", 10, 600, 502, 0);
        // The lambda reads the member on each call, so assigning ticks later moves the list's
        // clock without setting the source again.
        list->SetTickSource([this] { return ticks; });
    }
    ~MessageLog() override { UI::ClearUiConstants(); }

    // Index 0 is the oldest line still present, so an index names a different line once an older
    // one expires. at() throws when the index is past the end.
    UI::Message& Line(size_t index) { return *list->Entries().at(index).line; }
    float Height(size_t index) { return Line(index).GetHeight(); }
    std::vector<std::wstring> Texts()
    {
        std::vector<std::wstring> texts;
        for (const UI::MessageList::Entry& entry : list->Entries()) texts.push_back(entry.line->TextLabel().GetText());
        return texts;
    }

    UiTest::UiHarness ui;
    UI::MessageList* list = nullptr;
    uint32_t ticks = 5000;
};

TEST_F(MessageLog, LinesOfOneFrameStackUpwardsTheNewestLowestInTheListsColour)
{
    list->SetForegroundColour(0xFFC8B496u);
    for (const wchar_t* text : {L"> Connection lost", L"> Connecting...", L"> Logged in"}) list->AddMessage(text);
    ui.DrawFrame();

    ASSERT_EQ(list->Entries().size(), 3u);
    EXPECT_EQ(Texts(), (std::vector<std::wstring>{L"> Connection lost", L"> Connecting...", L"> Logged in"}));
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(list->Children().At(static_cast<int32_t>(i)), &Line(i));
        EXPECT_EQ(Line(i).GetTypeId(), UI::Message::TypeId);
        EXPECT_EQ(Line(i).TextLabel().GetName(), L"message_label");
        EXPECT_EQ(Line(i).TextLabel().GetForegroundColour(), 0xFFC8B496u);
        EXPECT_EQ(Line(i).TextLabel().GetShadowColour(), 0xFF000000u);
        EXPECT_FLOAT_EQ(Line(i).TextLabel().GetWidth(), 502.0f);
        EXPECT_GT(Height(i), 0.0f);
        EXPECT_FLOAT_EQ(Line(i).GetX(), 0.0f);
    }
    // The newest ends on the list's top edge; each older one sits on the next newer.
    EXPECT_FLOAT_EQ(Line(2).GetY(), -Height(2));
    EXPECT_FLOAT_EQ(Line(1).GetY(), Line(2).GetY() - Height(1));
    EXPECT_FLOAT_EQ(Line(0).GetY(), Line(1).GetY() - Height(0));
    EXPECT_EQ(list->GetTypeId(), UI::MessageList::TypeId);
}

TEST_F(MessageLog, ALineIsOpaqueForSevenSecondsFadesOverTenAndGoesAtTheFirstUpdateFromSeventeen)
{
    list->AddMessage(L"> The login server closed the connection");
    const uint32_t added = ticks;
    struct Frame {
        uint32_t age;
        std::optional<float> opacity;  // none: removed
    };
    // Between 7000 and 17000 the opacity is 1 - (age - 7000) / 10000, so 12000 gives 0.5. The ages
    // must ascend, since one line is followed through all of them and the last removes it. The
    // tolerance of 1e-5 still tells 0.0001 from zero.
    for (const Frame f : {Frame{0, 1.0f}, Frame{6999, 1.0f}, Frame{7000, 1.0f}, Frame{8000, 0.9f}, Frame{12000, 0.5f},
                          Frame{16999, 0.0001f}, Frame{17000, std::nullopt}}) {
        ticks = added + f.age;
        ui.DrawFrame();
        if (f.opacity) {
            ASSERT_EQ(list->Entries().size(), 1u) << f.age;
            EXPECT_NEAR(Line(0).GetOpacity(), *f.opacity, 1e-5f) << f.age;
        } else {
            EXPECT_TRUE(list->Entries().empty()) << f.age;
            EXPECT_EQ(list->Children().Count(), 0) << f.age;
        }
    }
}

TEST_F(MessageLog, LinesExpireOldestFirstAndTheRestKeepTheirPlaces)
{
    list->AddMessage(L"> first");
    ticks += 3000;
    list->AddMessage(L"> second");
    list->AddMessage(L"> third");
    // Read before any frame is drawn, so AddMessage itself must already have placed the lines.
    const float second = Line(1).GetY(), third = Line(2).GetY();

    ticks += 14000;  // the first is 17 s old, the others 14 s
    ui.DrawFrame();
    EXPECT_EQ(Texts(), (std::vector<std::wstring>{L"> second", L"> third"}));
    EXPECT_FLOAT_EQ(Line(0).GetY(), second);
    EXPECT_FLOAT_EQ(Line(1).GetY(), third);
    // 14000 is 7000 into the fade, which leaves 0.3.
    EXPECT_NEAR(Line(0).GetOpacity(), 0.3f, 1e-5f);
}

TEST_F(MessageLog, TimesAreRightAcrossTheTickCountersWrap)
{
    // An expiry 17000 later wraps to 13999, far below the current tick, so comparing the two
    // values directly would drop the line at once.
    ticks = 0xFFFFFFFFu - 3000;  // the expiry wraps past zero
    list->AddMessage(L"> late");
    ticks += 6000;
    ui.DrawFrame();
    ASSERT_EQ(list->Entries().size(), 1u);
    EXPECT_EQ(Line(0).GetOpacity(), 1.0f);
    // The age is now 12000, counted across the wrap, hence half strength.
    ticks += 6000;
    ui.DrawFrame();
    ASSERT_EQ(list->Entries().size(), 1u);
    EXPECT_NEAR(Line(0).GetOpacity(), 0.5f, 1e-5f);
}

TEST_F(MessageLog, ALineThatWrapsPushesTheOlderLinesUpByItsFullHeight)
{
    list->AddMessage(L"> short");
    list->AddMessage(L"> another short one");
    const float row = Height(1);
    ASSERT_GT(row, 0.0f);
    // Each round adds 16 characters, so the text ends at 129, too long for one row of the 502 wide
    // list.
    std::wstring words = L">";
    while (words.size() < 120) words += L" words that wrap";
    list->AddMessage(words);
    ui.DrawFrame();

    EXPECT_GE(Height(2), 2 * row - 1);
    EXPECT_FLOAT_EQ(Line(2).GetY(), -Height(2));
    EXPECT_FLOAT_EQ(Line(1).GetY(), -Height(2) - row);
    EXPECT_FLOAT_EQ(Line(0).GetY(), -Height(2) - row - Height(0));

    // An older line that grows restacks the lines above it; the newer ones stay.
    Line(1).TextLabel().SetText(words);
    // The text was changed on the label directly, not through the list, so this frame has to
    // notice the new height and restack.
    ui.DrawFrame();
    EXPECT_FLOAT_EQ(Line(2).GetY(), -Height(2));
    EXPECT_FLOAT_EQ(Line(1).GetY(), -Height(2) - Height(1));
    EXPECT_FLOAT_EQ(Line(0).GetY(), Line(1).GetY() - Height(0));
}

TEST_F(MessageLog, ALineIsCutAt65535Units)
{
    // One line over the limit and one exactly on it: the first loses its tail, the second must
    // stay whole.
    list->AddMessage(std::wstring(70000, L'x'));
    list->AddMessage(std::wstring(65535, L'y'));
    EXPECT_EQ(Line(0).TextLabel().GetText().size(), UI::MessageList::kMaxLineLength);
    EXPECT_EQ(Line(1).TextLabel().GetText(), std::wstring(65535, L'y'));
}

}  // namespace
