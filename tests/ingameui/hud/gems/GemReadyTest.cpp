// The gem-ready notice: the in-game UI bound to a session whose equipped gem reaches the
// end of its level from the server's gem experience: a chat line, the button's sound and
// the effect of the gem's colour on the local player; the inventory panel's row of
// level-up buttons; and the colour rule itself.
#include "GemFixture.h"
#include "ingameui/hud/HudNoticeTexts.h"
#include "ingameui/hud/InGameUI.h"
#include "ingameui/items/GemLevelUp.h"
#include "ingameui/items/ItemTooltip.h"
#include "ingameui/panels/InventoryPanel.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/Picture.h"
#include "ui/controls/Popup.h"
#include "ingameui/social/ChatWindow.h"
#include "platform/Text.h"
#include "support/ui/HudHarness.h"
#include "ui/layout/UiConstants.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace GemTest;

class GemReady : public GemLists {
protected:
    GemReady()
    {
        // The in-game UI loads its own art, which has no gem notices: theirs come after.
        UI::ClearImageDefinitions();
        UI::ClearUiConstants();
        hud_ = std::make_unique<HudTest::HudHarness>();
        RegisterArt();
    }
    ~GemReady() override { hud_.reset(); }

    void GainExperience(uint32_t amount)
    {
        TestPeers::ByteWriter message;
        message.U8(84).U32(amount);
        Receive(message.Take());
        Tick();
    }
    std::vector<std::wstring> ChatLines() const
    {
        std::vector<std::wstring> lines;
        for (const HudTest::RecordingChatWindow::Message& line : hud_->parts.chat->messages)
            lines.push_back(line.text + L" |" + std::to_wstring(line.channel) + L"|" + line.sender);
        return lines;
    }

    std::unique_ptr<HudTest::HudHarness> hud_;
};

TEST_F(GemReady, AGemReachingTheEndOfItsLevelGivesALineTheSoundAndItsColoursEffect)
{
    SetStrength(20);
    auto holder = Holder({0, kReadyAtFive - 100});
    Equip(kInventory, 1, holder);
    Items::SkillGem& gem = *holder->Get<Items::Sockets>()->items[1]->Get<Items::SkillGem>();
    const std::wstring line = L"Your Ember gem is now ready to level up. |0|";

    struct Case {
        const char* name;
        bool withWorld;
        std::vector<uint32_t> effects;
    };
    // The content's gem asks for strength 100 and intelligence 40: red, row 70. Without
    // a world there is no local player to show it on.
    const Case cases[] = {{"bound with its world", true, {70}}, {"bound without a world", false, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gem.experience = kReadyAtFive - 100;
        hud_->ui->BindPlayer(session_.get(), c.withWorld ? &world_ : nullptr);
        hud_->parts.chat->AddMessage(L"earlier", 0, L"");
        const size_t before = hud_->parts.chat->messages.size();
        hud_->parts.sounds.clear();
        hud_->parts.effects.clear();

        // Short of the end: nothing yet.
        GainExperience(99);
        EXPECT_EQ(hud_->parts.chat->messages.size(), before);
        EXPECT_TRUE(hud_->parts.sounds.empty());

        GainExperience(500);
        EXPECT_EQ(gem.experience, kReadyAtFive);
        const std::vector<std::wstring> lines = ChatLines();
        ASSERT_EQ(lines.size(), before + 1);
        EXPECT_EQ(lines.back(), line);
        EXPECT_EQ(hud_->parts.sounds, std::vector<std::wstring>{UI::kGemReadySound});
        EXPECT_EQ(hud_->parts.effects, c.effects);

        // A gem already ready tells nothing again.
        GainExperience(500);
        EXPECT_EQ(hud_->parts.chat->messages.size(), before + 1);
        EXPECT_EQ(hud_->parts.sounds.size(), 1u);
    }
}

TEST_F(GemReady, TheInventoryPanelShowsAReadyGemsButtonThatAsksToLevelIt)
{
    auto holder = Holder({kReadyAtFive, 2400});
    Equip(kInventory, 1, holder);
    auto& panel = dynamic_cast<UI::InventoryPanel&>(*hud_->Panel(UI::HudPanel::Inventory));
    UI::GemLevelUpButtonList& row = panel.GemLevelUpList();
    EXPECT_EQ(row.GetParent(), &panel);

    // Level 6 asks for strength 20: one short, the button is grey and a click sends nothing.
    const struct {
        int32_t strength;
        float saturation;
        const wchar_t* tooltip;
        TestSessions::Bytes sent;
    } cases[] = {
        {20, 1.0f, L"Click to level up this Ember gem", Request(22, kInventory, kHolder, 0)},
        {19, 0.0f, L"You can't level up this gem because you don't meet the requirements", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.strength);
        SetStrength(c.strength);
        hud_->ui->BindPlayer(session_.get(), &world_);
        Sent();
        // Only the ready gem has a button; 2400 is short of its threshold.
        const auto buttons = row.Buttons();
        ASSERT_EQ(buttons.size(), 1u);
        UI::GemLevelUpButton& button = *buttons[0];
        EXPECT_EQ(button.Slot().gem, GemAt(*holder, 0));
        EXPECT_EQ(button.GetParent(), &row);
        EXPECT_TRUE(button.Icon().IsVisible());
        EXPECT_NE(dynamic_cast<const UI::ItemTooltip*>(button.Icon().GetTooltipPart(0)), nullptr);
        EXPECT_EQ(button.GetSaturation(), c.saturation);
        EXPECT_EQ(button.ButtonTooltip().GetText(), c.tooltip);
        button.InnerButton().OnClicked();
        EXPECT_EQ(Sent(), c.sent);
    }
    // Unbound, the row is empty and follows no inventory.
    hud_->ui->BindPlayer(nullptr, nullptr);
    EXPECT_TRUE(row.Buttons().empty());
    Place(*session_->Inventories(0).FindInventory(kInventory), Holder({kReadyAtFive}), 41, 1);
    EXPECT_TRUE(row.Buttons().empty());
}

TEST(GemColours, TheAttributeAskedMostGivesTheColourAndTheColourTheEffectRow)
{
    struct Case {
        uint32_t strength, dexterity, intelligence;
        uint32_t colour, row;
    };
    const Case cases[] = {
        {100, 0, 40, 1, 70},  // red
        {0, 1, 0, 2, 71},     // green
        {0, 10, 20, 3, 72},   // blue
        {5, 6, 7, 3, 72},
        {10, 10, 0, 1, 70},   // strength wins a tie
        {10, 0, 10, 1, 70},
        {0, 30, 30, 2, 71},   // dexterity wins a tie with intelligence
        {0, 0, 0, 4, 70},     // white: asks for nothing, the row of the others
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.strength << ' ' << c.dexterity << ' ' << c.intelligence);
        const uint32_t colour = UI::GemColourOf(c.strength, c.dexterity, c.intelligence);
        EXPECT_EQ(colour, c.colour);
        EXPECT_EQ(UI::GemReadyEffectRow(colour), c.row);
    }
}

}  // namespace
