// The instance manager window over a recording session: its rows and their colours, the
// "New" row outside towns, what each button sends, the ways of closing that send nothing,
// and the countdowns of empty instances.
#include "ingameui/windows/InstanceManagerWindow.h"

#include "TableFixtures.h"
#include "WindowsFixture.h"
#include "support/ui/StubPanels.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/Label.h"
#include "ui/controls/ScrollableFrame.h"
#include "ui/controls/Table.h"

#include <gtest/gtest.h>

namespace {

using Data::Testing::AreaRow;

// Puts one instance manager window into the UI over small realm and area tables, a session that
// records what is sent, and a clock the test moves by hand. A test fills the window with Show,
// acts on it through a row's button, a key, a press or Update, and then reads the table's cells or
// the recorded bytes. TakeHex also empties the recording, so each check sees just what was sent
// since the last one.
class InstanceManager : public WindowsTest::Fixture {
protected:
    InstanceManager()
    {
        Data::TableWriter realms(13);
        // Entries name a realm counting from one: realm 1 is the first row here, "Standard", and
        // realm 2 is "Hardcore".
        for (const wchar_t* name : {L"Standard", L"Hardcore"}) {
            const uint32_t r = realms.AddRow();
            realms.String(r, 0, L"realm");
            realms.String(r, 4, name);
            realms.String(r, 8, L"");
        }
        tables_.Put<Data::Realms_Row>(realms);
        // Row 0 is an ordinary area and row 1 a town, marked by the last value; the tests pick
        // them by these indices through Area.
        areas_ = tables_.Put<Data::WorldAreas_Row>(
            Data::Testing::AreaRows({AreaRow{L"Fields", 7}, AreaRow{L"Camp", 8, Data::NoRowIndex, {}, {}, Data::NoRowIndex, 0, true}}));
        window_ = new UI::InstanceManagerWindow();
        ui.RootFrame().Children().Append(window_);
        window_->BindSession(&recording_.Session());
        window_->SetClock([this] { return now_; });
        // Drops whatever the setup sent, so that the first check of a test starts from an empty
        // recording.
        recording_.TakeHex();
    }
    // Deletes the window while the session, the tables and the clock value it was given still
    // exist; the members go only after this body has run.
    ~InstanceManager() override { ui.RootFrame().Children().DeleteAllOfType(UI::kAnyControlType, true); }

    Data::RowRef<Data::WorldAreas_Row> Area(uint32_t row) const { return areas_->RowAt(row); }
    // The text of the first label in the row's cell, wherever it sits inside it.
    static std::wstring CellText(const UI::TableRow& row, size_t column)
    {
        const UI::AdvancedLabel* label = FirstLabel(*row.Cells()[column]);
        return label != nullptr ? label->GetText() : L"<none>";
    }
    static const UI::AdvancedLabel* FirstLabel(const UI::Control& control)
    {
        for (const UI::Control* child : control.Children().List()) {
            if (const auto* label = dynamic_cast<const UI::AdvancedLabel*>(child)) return label;
            if (const UI::AdvancedLabel* inner = FirstLabel(*child)) return inner;
        }
        return nullptr;
    }
    static UI::Button& ButtonOf(const UI::TableRow& row)
    {
        // The cast is to a reference, so a first child that is not a button throws instead of
        // giving a null pointer.
        return dynamic_cast<UI::Button&>(*row.Cells()[0]->Children().At(0));
    }
    void ShowThree()
    {
        // One entry for each kind of row: empty with a long countdown, occupied, and nearly closed
        // with a realm the table lacks.
        std::vector<Network::InstanceEntry> entries(3);
        entries[0].closingDelay = 510;
        entries[0].realm = 1;
        entries[1].players = {L"Anna", L"Bo"};
        entries[1].realm = 2;
        entries[2].closingDelay = 5;
        entries[2].realm = 9;  // no such realm
        window_->Show(Area(0), entries);
    }

    Data::Testing::Tables tables_;
    Data::TableHandle<Data::WorldAreas_Row> areas_;
    HudTest::RecordingSession recording_;
    UI::InstanceManagerWindow* window_ = nullptr;
    // Counted in seconds: adding 1 takes one second off each countdown.
    int64_t now_ = 1000000;
};

}  // namespace

TEST_F(InstanceManager, RowsAlternateAndANewRowEndsTheListOutsideTowns)
{
    ShowThree();
    ASSERT_TRUE(window_->IsVisible());
    EXPECT_EQ(window_->Description()->GetText(),
              L"You are about to enter area \"Name of Fields\"\nChoose an instance to enter below.");
    const auto& rows = window_->InstanceTable()->Rows();
    ASSERT_EQ(rows.size(), 4u);
    const uint32_t colours[] = {0x64090909u, 0x64181818u, 0x64090909u, 0x50F2AB0Au};
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i]->GetBackgroundColour(), colours[i]) << i;

    window_->Update(0.0f, 0.016f);
    const std::wstring nb(1, L'\u00A0');
    EXPECT_EQ(CellText(*rows[0], 1), L"None");
    // 510 seconds are 8 * 60 + 30. A no-break space ties each number to its unit, while an
    // ordinary space parts the two units.
    EXPECT_EQ(CellText(*rows[0], 2), L"8" + nb + L"minutes 30" + nb + L"seconds");
    EXPECT_EQ(CellText(*rows[0], 4), L"Standard");
    EXPECT_EQ(CellText(*rows[1], 1), L"Anna, Bo");
    EXPECT_NE(dynamic_cast<UI::ScrollableFrame*>(rows[1]->Cells()[1]->Children().At(0)), nullptr);
    EXPECT_EQ(CellText(*rows[1], 2), L"-");  // occupied: no countdown
    EXPECT_EQ(CellText(*rows[1], 4), L"Hardcore");
    EXPECT_EQ(CellText(*rows[2], 4), L"-");
    EXPECT_EQ(CellText(*rows[3], 1), L"This option will put you in a new instance of Name of Fields");
    EXPECT_EQ(CellText(*rows[3], 2), L"Instances stay open for 8-15 minutes");
    EXPECT_EQ(CellText(*rows[3], 3), L"-");
    EXPECT_EQ(CellText(*rows[3], 4), L"-");
    // Rows 0 and 2 count down; the occupied row and the "New" row do not.
    EXPECT_EQ(window_->PendingCountdowns(), 2u);
    EXPECT_EQ(ButtonOf(*rows[0]).GetText(), L"enter");
    EXPECT_EQ(ButtonOf(*rows[3]).GetText(), L"new");
}

TEST_F(InstanceManager, TownsOfferNoNewRow)
{
    struct Case {
        uint32_t area;
        size_t entries, rows;
    } const cases[] = {{1, 0, 0}, {1, 2, 2}, {0, 0, 1}};
    // The same window is shown again for each case, so the counts also prove that Show replaces
    // the old rows: after the two of the second case, the third has just its "New" row.
    for (const Case& c : cases) {
        window_->Show(Area(c.area), std::vector<Network::InstanceEntry>(c.entries));
        EXPECT_EQ(window_->InstanceTable()->Rows().size(), c.rows) << c.area << " " << c.entries;
    }
}

TEST_F(InstanceManager, AnAreaWithoutARowShowsNothing)
{
    window_->SetVisible(false);
    window_->Show({}, std::vector<Network::InstanceEntry>(2));
    EXPECT_FALSE(window_->IsVisible());
    EXPECT_TRUE(window_->InstanceTable()->Rows().empty());
}

TEST_F(InstanceManager, EnterAndNewSendTheChoiceAndHide)
{
    struct Case {
        size_t row;
        // The second byte is the row's index in the list sent by the server, but the "New" row
        // sends ff and not its own index 3.
        const char* sent;
    } const cases[] = {{2, "44 02"}, {3, "44 ff"}, {0, "44 00"}};
    for (const Case& c : cases) {
        ShowThree();
        Click(ButtonOf(*window_->InstanceTable()->Rows()[c.row]));
        EXPECT_EQ(recording_.TakeHex(), c.sent) << c.row;
        EXPECT_FALSE(window_->IsVisible());
    }
}

TEST_F(InstanceManager, EveryOtherWayOfClosingSendsNothing)
{
    struct Case {
        const char* how;
        int32_t key;       // 0: the close button; -1: a press on the window
        bool handled;
    } const cases[] = {{"close button", 0, false}, {"escape", 27, true}, {"enter", 13, false}, {"press", -1, true}};
    for (const Case& c : cases) {
        ShowThree();
        if (c.key == 0) {
            Click(*window_->CloseButton());
        } else if (c.key > 0) {
            UI::KeyEvent event;
            event.key = c.key;
            window_->OnKeyDown(event);
            // Enter closes the window yet leaves the event unhandled, unlike Escape and a press.
            // The close button has no event to look at, so its flag in the table is not read.
            EXPECT_EQ(event.handled, c.handled) << c.how;
        } else {
            UI::MouseEvent event;
            window_->OnMouseDown(event);
            EXPECT_EQ(event.handled, c.handled) << c.how;
        }
        EXPECT_FALSE(window_->IsVisible()) << c.how;
        // These ways of closing also empty the table and drop the countdowns, so ShowThree has to
        // fill the window again for the next case.
        EXPECT_TRUE(window_->InstanceTable()->Rows().empty()) << c.how;
        EXPECT_EQ(window_->PendingCountdowns(), 0u) << c.how;
        EXPECT_EQ(recording_.TakeHex(), "") << c.how;
    }
    // Other keys leave it open.
    ShowThree();
    UI::KeyEvent other;
    other.key = 'A';
    window_->OnKeyDown(other);
    EXPECT_TRUE(window_->IsVisible());
}

TEST_F(InstanceManager, CountdownsRunEveryUpdateWhileShownAndEveryHalfSecondWhileHidden)
{
    ShowThree();
    const auto& rows = window_->InstanceTable()->Rows();
    const std::wstring nb(1, L'\u00A0');
    window_->Update(0.0f, 0.016f);
    EXPECT_EQ(CellText(*rows[2], 2), L"5" + nb + L"seconds");
    // The text follows the clock and not the frame time: one second passes here although the
    // update is told of 0.016.
    now_ += 1;
    window_->Update(0.0f, 0.016f);
    EXPECT_EQ(CellText(*rows[2], 2), L"4" + nb + L"seconds");

    // A row's action hides the window but keeps its countdowns.
    window_->SetVisible(false);
    now_ += 1;
    window_->Update(0.0f, 0.2f);  // 0.5 - 0.2: within the throttle
    EXPECT_EQ(CellText(*rows[2], 2), L"4" + nb + L"seconds");
    window_->Update(0.0f, 0.2f);
    EXPECT_EQ(CellText(*rows[2], 2), L"4" + nb + L"seconds");
    // Three steps of 0.2 make 0.6, past the half second, so the text catches up with the clock:
    // two of the five seconds are gone and 3 remain.
    window_->Update(0.0f, 0.2f);  // the timer runs out
    EXPECT_EQ(CellText(*rows[2], 2), L"3" + nb + L"seconds");

    // Twelve seconds have now passed of five. Being visible again, the window needs no more than
    // one short update to show it.
    now_ += 10;
    window_->SetVisible(true);
    window_->Update(0.0f, 0.016f);
    EXPECT_EQ(CellText(*rows[2], 2), L"Closed");
    now_ += 100;
    window_->Update(0.0f, 0.016f);
    EXPECT_EQ(CellText(*rows[2], 2), L"Closed");
    EXPECT_EQ(window_->PendingCountdowns(), 2u);  // a closed instance stays listed
}
