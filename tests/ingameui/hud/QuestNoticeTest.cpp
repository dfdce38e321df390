// The quest notices: the in-game UI bound to a session whose local player's quest flags
// change, over quest tables in the default manager. The first bind only records where the
// quests stand; each later change shows the quest's new state with its sound and either
// lights the quest button or turns the open world panel to the quest's area.
#include "HudFixture.h"
#include "TableFixtures.h"
#include "data/QuestTables.h"
#include "ingameui/hud/InGameUI.h"
#include "ingameui/hud/QuestMessage.h"
#include "ingameui/windows/InGamePanel.h"
#include "platform/Text.h"
#include "Resource/ResourceManager.h"
#include "ui/controls/Label.h"
#include "ui/controls/Popup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Data::NoRowIndex;
using UI::HudPanel;

const std::wstring kAdvance(Data::QuestStateAdvanceSound), kComplete(Data::QuestStateCompleteSound);

// Two quests. "gate": state 0 (flag 2) finished, state 1 (flag 1) on the map at area row 1,
// state 2 (no flags) without a text. "mercy": state 0 (flag 3) on the map at area row 2;
// no other state, so without flag 3 it has none.
class QuestNotices : public HudTest::LocalPlayerHud {
protected:
    QuestNotices()
    {
        PutAreas({{L"1_1_town", 11}, {L"1_1_2", 12}, {L"1_1_3", 13}});
        Data::TableWriter pins(88);
        for (const uint32_t area : {1u, 2u}) {
            const uint32_t r = pins.AddRow();
            pins.String(r, 0, L"pin" + std::to_wstring(area));
            pins.Ref(r, 12, area);
            for (const uint32_t at : {20u, 52u, 60u}) pins.RefList(r, at, {});
            pins.U32List(r, 36, {});
            for (const uint32_t at : {68u, 76u}) pins.Ref(r, at, NoRowIndex);
        }
        tables_.Put<Data::MapPins_Row>(pins);
        tables_.Put<Data::Quest_Row>(Data::Testing::IdRows(20, {L"gate", L"mercy"}));
        tables_.Put<Data::QuestStates_Row>(Data::Testing::QuestStateRows({
            {0, 0, {2}, {}, L"Return to the captain", true},
            {0, 1, {1}, {}, L"Clear the gate", false, L"", 0, {0}},
            {0, 2, {}, {}, L"", false},
            {1, 0, {3}, {}, L"Find the medicine", false, L"", 0, {1}},
        }));
    }

    UI::InGameUI& Ui() { return *hud_->ui; }
    std::wstring Shown()
    {
        hud_->harness.Root().Update(10);
        return Ui().GetQuestMessage()->MessageLabel().GetText();
    }
    std::wstring ButtonTooltip()
    {
        const auto* popup = dynamic_cast<const UI::Popup*>(Ui().QuestStateChangedButton()->GetTooltipPart(1));
        return popup != nullptr ? popup->GetText() : L"(none)";
    }

    Data::Testing::Tables tables_{Resource::GetDefaultResourceManager()};
};

TEST_F(QuestNotices, TheFirstBindIsSilentAndEachLaterChangeShowsItsStateWithItsSound)
{
    SetQuestFlags({1});
    Bind();
    EXPECT_EQ(Shown(), L"");
    EXPECT_TRUE(hud_->parts.sounds.empty());
    EXPECT_FALSE(Ui().QuestStateChangedButton()->IsVisible());
    EXPECT_EQ(Ui().QuestStates(0), (std::map<uint32_t, int64_t>{{0, 1}}));

    struct Step {
        std::vector<uint32_t> flags;
        std::wstring text;   // the banner's text after the change ("" none new)
        std::vector<std::wstring> sounds;
        bool button;
        std::wstring tooltip;
    };
    const Step steps[] = {
        // The gate quest finishes: its completion sound.
        {{1, 2}, L"Return to the captain", {kComplete}, true, L"Return to the captain"},
        // Nothing moved: nothing new.
        {{1, 2, 5}, L"", {}, true, L"Return to the captain"},
        // The other quest starts: the advance sound, the button tells the newest.
        {{1, 2, 3}, L"Find the medicine", {kAdvance}, true, L"Find the medicine"},
        // Both lose their texts: the button goes out without a banner.
        {{}, L"", {}, false, L"Find the medicine"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(Platform::Utf8FromWide(s.text) + " " + std::to_string(s.flags.size()));
        hud_->parts.sounds.clear();
        Ui().GetQuestMessage()->ShowMessage(L"", {}, 0.0f);
        SetQuestFlags(s.flags);
        EXPECT_EQ(Shown(), s.text);
        EXPECT_EQ(hud_->parts.sounds, s.sounds);
        EXPECT_EQ(Ui().QuestStateChangedButton()->IsVisible(), s.button);
        EXPECT_EQ(ButtonTooltip(), s.tooltip);
    }
    EXPECT_TRUE(hud_->parts.areaTabs.empty());

    // Bound again in the same difficulty: the states are known, nothing is told twice.
    SetQuestFlags({1});
    hud_->parts.sounds.clear();
    Ui().GetQuestMessage()->ShowMessage(L"", {}, 0.0f);
    Bind();
    SetQuestFlags({1});
    EXPECT_EQ(Shown(), L"");
    EXPECT_TRUE(hud_->parts.sounds.empty());
}

TEST_F(QuestNotices, WithTheWorldPanelOpenTheNoticeTurnsItToTheQuestsArea)
{
    Bind();
    Ui().OpenPanel(Ui().Panel(HudPanel::World), false);
    ASSERT_TRUE(Ui().Panel(HudPanel::World)->IsVisible());
    SetQuestFlags({1});
    EXPECT_EQ(Shown(), L"Clear the gate");
    EXPECT_EQ(hud_->parts.sounds, std::vector<std::wstring>{kAdvance});
    // The state's first pin lies in area row 1; the button stays out.
    EXPECT_EQ(hud_->parts.areaTabs, std::vector<int32_t>{1});
    EXPECT_EQ(Ui().lastQuestArea, 1);
    EXPECT_FALSE(Ui().QuestStateChangedButton()->IsVisible());
    // A state without a pin keeps the last area.
    SetQuestFlags({2});
    EXPECT_EQ(hud_->parts.areaTabs, (std::vector<int32_t>{1, 1}));
}

}  // namespace
