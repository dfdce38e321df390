// The in-game UI's owner: what it builds and hides, the free area and the placing pass,
// the panel slots with their companions, and the modal window over its backdrop.
#include "OptionsTesting.h"
#include "ingameui/hud/EntityFrame.h"
#include "ingameui/hud/FlaskBar.h"
#include "ingameui/hud/GameCursor.h"
#include "ingameui/hud/BuffBar.h"
#include "ingameui/hud/CornerMap.h"
#include "ingameui/hud/MinimapView.h"
#include "ingameui/hud/InGameUI.h"
#include "ingameui/hud/NotificationStack.h"
#include "ingameui/hud/Orb.h"
#include "ingameui/hud/QuestMessage.h"
#include "ingameui/social/ChatWindow.h"
#include "ingameui/items/ItemContainer.h"
#include "ingameui/items/ItemGrids.h"
#include "ingameui/windows/MapReceptacleWindow.h"
#include "ingameui/windows/PurchaseWindow.h"
#include "ingameui/windows/RewardWindow.h"
#include "ingameui/windows/StashPanel.h"
#include "ingameui/windows/StashTabEditWindow.h"
#include "ui/controls/TabContainer.h"
#include "ui/controls/TextBox.h"
#include "platform/Text.h"
#include "support/ui/HudHarness.h"
#include "ui/UIManager.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/Label.h"
#include "ui/controls/Picture.h"
#include "ui/controls/Popup.h"
#include "ui/layout/UiConstants.h"

#include <gtest/gtest.h>

namespace {

using HudTest::HudHarness;
using UI::HudPanel;
using UI::HudWindow;
using Requests = std::vector<std::string>;

class InGameUITest : public ::testing::Test {
protected:
    OptionsTesting::DocumentsScope docs;
    HudHarness hud;

    UI::InGameUI& Ui() { return *hud.ui; }
    UI::InGamePanel* P(HudPanel panel) { return hud.Panel(panel); }
    UI::Control* W(HudWindow window) { return hud.Window(window); }
    int32_t IndexOf(const UI::Control* control) { return hud.Root().Children().IndexOf(control); }
    // The screen and base size the UI manager scales by; the owner lays out again.
    void Screen(uint32_t width, uint32_t height, uint32_t baseWidth, uint32_t baseHeight)
    {
        UI::UIManager& manager = UI::GetUIManager();
        manager.SetBaseResolution(baseWidth, baseHeight);
        manager.SetScreenSize(width, height);
        manager.UpdateScale();
        const uint64_t passes = Ui().LayoutPasses();
        hud.harness.Root().OnScreenResized(&hud.harness.Device());
        EXPECT_GT(Ui().LayoutPasses(), passes);  // the screen's change lays out again
    }
};

// A registered control that counts its moves.
class MoveCounter final : public UI::Frame {
public:
    void OnMoved() override
    {
        ++moves;
        Frame::OnMoved();
    }
    int moves = 0;
};

TEST_F(InGameUITest, ConstructionHidesTheWindowsShowsTheTargetFrameAndStacksTheHudBar)
{
    for (const UI::Control* hidden :
         {static_cast<UI::Control*>(Ui().DeathScreen()), W(HudWindow::SkillSlotChooser), W(HudWindow::PvPMatchTimer), W(HudWindow::Matchmaking),
          W(HudWindow::PvPMatchList), W(HudWindow::Skull), W(HudWindow::QuitTimer), W(HudWindow::MapReceptacle),
          W(HudWindow::Reward), W(HudWindow::Purchase), W(HudWindow::Sell), W(HudWindow::Trade),
          W(HudWindow::StashTabEdit), W(HudWindow::Tick), W(HudWindow::InstanceManager), W(HudWindow::WaitingForTrade),
          W(HudWindow::Confirmation), W(HudWindow::Report), W(HudWindow::TutorialTooltip),
          static_cast<UI::Control*>(Ui().MessageLabel()), static_cast<UI::Control*>(Ui().SpectatingPicture()),
          static_cast<UI::Control*>(Ui().WarmupPicture()), static_cast<UI::Control*>(Ui().DimBackdrop()),
          static_cast<UI::Control*>(Ui().GetNpcDialoguePanel())})
        EXPECT_FALSE(hidden->IsVisible()) << hidden->GetName();
    for (int32_t i = 0; i < UI::kHudPanelCount; ++i) EXPECT_FALSE(P(HudPanel(i))->IsVisible()) << i;
    EXPECT_TRUE(Ui().GetTargetFrame()->IsVisible());
    EXPECT_EQ(hud.harness.Root().GetCursorControl(), Ui().GetGameCursor());
    EXPECT_EQ(W(HudWindow::PlayerContextMenu)->GetParent(), nullptr);

    // Everything made before the HUD bar was moved to the end is drawn beneath it.
    const int32_t bar = IndexOf(Ui().Hud());
    for (const UI::Control* below : {static_cast<UI::Control*>(P(HudPanel::Stash)),
                                     static_cast<UI::Control*>(Ui().GetChatWindow()), W(HudWindow::Trade),
                                     Ui().DeathScreen(), static_cast<UI::Control*>(Ui().GetQuestMessage())})
        EXPECT_LT(IndexOf(below), bar) << below->GetName();
    for (const UI::Control* above : {W(HudWindow::PvPRoundAnnouncer), static_cast<UI::Control*>(Ui().GetNotificationStack()),
                                     W(HudWindow::TutorialTooltip), static_cast<UI::Control*>(Ui().DimBackdrop()),
                                     W(HudWindow::Confirmation), static_cast<UI::Control*>(Ui().GetGameCursor())})
        EXPECT_GT(IndexOf(above), bar) << above->GetName();
    EXPECT_EQ(IndexOf(Ui().GetGameCursor()), hud.Root().Children().Count() - 1);

    // The chat is on the global channel with its input closed.
    ASSERT_NE(hud.parts.chat, nullptr);
    EXPECT_EQ(hud.parts.chat->SelectedChannel(), UI::ChatWindow::Global);
    EXPECT_FALSE(hud.parts.chat->IsInputOpen());
}

// The sample in-game layout gives every size and place the HUD's widgets and the
// inventory panel read: a missing one reads as 0 and leaves the skills bar's slots, the
// flask cells or the equipment grids without size or place.
TEST_F(InGameUITest, TheSampleLayoutDefinesThePlacesAndSizesTheWidgetsRead)
{
    for (const wchar_t* size : {L"$skillsBarButtonSize", L"$flaskBarSquareSize", L"$numberOfExpBarSections",
                                L"$flask_width", L"$flask_bottom", L"$flask_content_height", L"$buttonWidth"}) {
        const float* value = UI::FindNumberConstant(size);
        ASSERT_NE(value, nullptr) << Platform::Utf8FromWide(size);
        EXPECT_GT(*value, 0.0f) << Platform::Utf8FromWide(size);
    }
    for (const wchar_t* place : {L"$skillsBarTopButtonGap", L"$skillsBarBottomButtonGap", L"$skillsBarMouseSkillsX",
                                 L"$skillsBarMouseSkillsY", L"$skillsBarKeySkillsX", L"$skillsBarKeySkillsY",
                                 L"$skillsBarMouseIconX", L"$skillsBarMouseIconY", L"$flask_content_bottom_buffer",
                                 L"$flaskLocY"})
        EXPECT_NE(UI::FindNumberConstant(place), nullptr) << Platform::Utf8FromWide(place);
    for (const wchar_t* place : {L"$helmetLoc", L"$amuletLoc", L"$bodyArmorLoc", L"$leftWeaponLoc", L"$rightWeaponLoc",
                                 L"$leftRingLoc", L"$rightRingLoc", L"$glovesLoc", L"$beltLoc", L"$bootsLoc",
                                 L"$inventoryLoc"})
        EXPECT_NE(UI::FindPointConstant(place), nullptr) << Platform::Utf8FromWide(place);
    // The key slots stand below the mouse slots, none over another.
    const float slot = *UI::FindNumberConstant(L"$skillsBarButtonSize");
    EXPECT_GE(*UI::FindNumberConstant(L"$skillsBarKeySkillsY"), *UI::FindNumberConstant(L"$skillsBarMouseSkillsY") + slot);
}

TEST_F(InGameUITest, TheBuffDividerShowsOnlyBesideVisibleMinionFramesAndBuffs)
{
    UI::Control* minions = W(HudWindow::MinionFrames);
    UI::Control* buffs = Ui().GetBuffBar();
    minions->SetVisible(true);
    buffs->SetVisible(true);
    EXPECT_TRUE(Ui().BuffDivider()->IsVisible());
    buffs->SetVisible(false);
    EXPECT_FALSE(Ui().BuffDivider()->IsVisible());
    buffs->SetVisible(true);
    minions->SetVisible(false);
    EXPECT_FALSE(Ui().BuffDivider()->IsVisible());
}

TEST(InGameUIBuild, AMissingLayoutControlIsNamedAndNothingIsBuilt)
{
    OptionsTesting::DocumentsScope docs;
    for (const std::wstring path : {L"HUD.HUDLeft.mapButton", L"HUD.chatButton", L"death_screen.respawn"}) {
        HudHarness hud(false);
        UI::Control* control = hud.Root().FindChildByPath(path);
        ASSERT_NE(control, nullptr) << Platform::Utf8FromWide(path);
        control->GetParent()->Children().Delete(control);
        const int32_t before = hud.Root().Children().Count();
        try {
            hud.Build();
            ADD_FAILURE() << "built without " << Platform::Utf8FromWide(path);
        } catch (const UI::MissingHudControl& missing) {
            EXPECT_EQ(missing.Name(), path);
            EXPECT_NE(std::string(missing.what()).find(Platform::Utf8FromWide(path)), std::string::npos);
        }
        EXPECT_EQ(hud.Root().Children().Count(), before);
    }
}

TEST_F(InGameUITest, DestroyingTheOwnerDetachesAnOpenPlayerMenu)
{
    UI::Control* menu = W(HudWindow::PlayerContextMenu);
    hud.Root().SetContextMenu(menu);
    hud.Root().ShowContextMenu({10, 10}, false);
    ASSERT_EQ(hud.harness.Root().GetPopupOwner(), &hud.Root());
    hud.ui.reset();
    EXPECT_EQ(hud.Root().GetContextMenu(), nullptr);
    EXPECT_EQ(hud.harness.Root().GetPopupOwner(), nullptr);
}

// At every usual window size, in the game's own units, each menu button's label stays on
// one line inside its button, and no button stands on another, on an orb, the flask bar
// or the skills bar: a small window keeps its fonts at their least pixel size, so its
// labels take the most units, and at 4:3 and 5:4 the skills bar stands nearest.
TEST_F(InGameUITest, TheMenuButtonsLabelsFitOnOneLineAndNothingOverlapsThem)
{
    const std::vector<std::wstring> names = {
        L"HUD.HUDLeft.optionsButton", L"HUD.HUDLeft.socialButton",         L"HUD.HUDLeft.characterButton",
        L"HUD.HUDLeft.passiveButton", L"HUD.HUDLeft.inventoryButton",      L"HUD.HUDLeft.worldButton",
        L"HUD.HUDLeft.mapButton",     L"HUD.HUDLeft.ladderButton",         L"HUD.HUDLeft.availablePointsButton",
        L"HUD.HUDLeft.questStateChangedButton", L"HUD.chatButton", L"HUD.HUDRight.buyButton"};
    const auto overlap = [](const UI::RectF& a, const UI::RectF& b) {
        return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    };
    const uint32_t baseWidth = UI::GetUIManager().BaseWidth(), baseHeight = UI::GetUIManager().BaseHeight();
    for (const auto& [width, height] : std::vector<std::pair<uint32_t, uint32_t>>{
             {800, 600}, {960, 540}, {1024, 768}, {1280, 1024}, {1366, 768}, {1920, 1080}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        Screen(width, height, 2844, 1600);
        for (int frame = 0; frame < 3; ++frame) hud.harness.Root().Update(16);
        std::vector<std::pair<std::wstring, UI::RectF>> placed = {
            {L"life orb", Ui().GetLifeOrb()->GetScreenRect()},
            {L"mana orb", Ui().GetManaOrb()->GetScreenRect()},
            {L"flask bar", Ui().GetFlaskBar()->GetScreenRect()},
            {L"skills bar", W(HudWindow::SkillsBar)->GetScreenRect()}};
        for (const std::wstring& name : names) {
            SCOPED_TRACE(Platform::Utf8FromWide(name));
            auto* button = dynamic_cast<UI::Button*>(hud.Root().FindChildByPath(name));
            ASSERT_NE(button, nullptr);
            ASSERT_NE(button->Label(), nullptr);
            EXPECT_EQ(button->Label()->GetLineCount(), 1);
            EXPECT_LE(button->Label()->GetScreenRect().right, button->GetScreenRect().right + 0.5f);
            EXPECT_GE(button->Label()->GetScreenRect().left, button->GetScreenRect().left - 0.5f);
            const UI::RectF rect = button->GetScreenRect();
            for (const auto& [other, otherRect] : placed)
                EXPECT_FALSE(overlap(rect, otherRect)) << Platform::Utf8FromWide(other);
            placed.emplace_back(name, rect);
        }
    }
    UI::GetUIManager().SetBaseResolution(baseWidth, baseHeight);
}

struct FreeAreaCase {
    const char* name;
    uint32_t width, height, baseWidth, baseHeight;
    float x, areaWidth, areaHeight;
};

TEST_F(InGameUITest, TheFreeAreaLeavesTheHudBarsReserveTruncated)
{
    const FreeAreaCase cases[] = {
        {"scale 1", 1920, 1080, 1920, 1080, 0, 1920, 1080 - 205},
        // 205 x 2307 / 2050 = 230.7: 230 reserved.
        {"reserve 230.7", 2000, 2307, 2000, 2050, 0, 2000, 2307 - 230},
        {"scale 2/3", 1280, 720, 1920, 1080, 0, 1280, 720 - 136},
    };
    for (const FreeAreaCase& c : cases) {
        Screen(c.width, c.height, c.baseWidth, c.baseHeight);
        const UI::InGameUI::Area& area = Ui().FreeArea();
        EXPECT_FLOAT_EQ(area.x, c.x) << c.name;
        EXPECT_FLOAT_EQ(area.y, 0) << c.name;
        EXPECT_FLOAT_EQ(area.width, c.areaWidth) << c.name;
        EXPECT_FLOAT_EQ(area.height, c.areaHeight) << c.name;
    }
}

TEST_F(InGameUITest, SidePanelsNarrowTheFreeAreaAndAFullScreenPanelTakesBoth)
{
    // A y scale of 1.5: a side panel's own x scale (it scales by y on both axes).
    Screen(2400, 1620, 1920, 1080);
    UI::InGamePanel* character = P(HudPanel::Character);
    character->SetWidth(500);
    Ui().OpenPanel(character, false);
    EXPECT_FLOAT_EQ(Ui().FreeArea().x, 750);
    EXPECT_FLOAT_EQ(Ui().FreeArea().width, 2400 - 750);
    Ui().OpenPanel(P(HudPanel::Inventory), false);
    EXPECT_FLOAT_EQ(Ui().FreeArea().width, 2400 - 750 - P(HudPanel::Inventory)->GetWidth() * 1.5f);

    Ui().OpenPanel(P(HudPanel::PassiveSkill), false);
    EXPECT_EQ(Ui().LeftPanel(), P(HudPanel::PassiveSkill));
    EXPECT_EQ(Ui().RightPanel(), P(HudPanel::PassiveSkill));
    EXPECT_TRUE(Ui().OnePanelFillsScreen());
    EXPECT_FALSE(character->IsVisible());
    EXPECT_FALSE(P(HudPanel::Inventory)->IsVisible());
    EXPECT_FLOAT_EQ(Ui().FreeArea().x, 0);
    EXPECT_FLOAT_EQ(Ui().FreeArea().width, 2400);
    Ui().ClosePanel(P(HudPanel::PassiveSkill), false);
    EXPECT_EQ(Ui().LeftPanel(), nullptr);
    EXPECT_EQ(Ui().RightPanel(), nullptr);
    EXPECT_FALSE(Ui().OnePanelFillsScreen());
}

TEST_F(InGameUITest, TheCornerMapStretchesAndTheGemListKeepsToTheRightEdge)
{
    Screen(2560, 1080, 1920, 1080);
    UI::Control* corner = W(HudWindow::CornerMap);
    UI::Control* gems = W(HudWindow::GemLevelUpList);
    Ui().OpenPanel(P(HudPanel::Character), false);
    Ui().OpenPanel(P(HudPanel::Inventory), false);
    const UI::InGameUI::Area& area = Ui().FreeArea();
    EXPECT_FLOAT_EQ(corner->GetWidth(), area.width);
    EXPECT_FLOAT_EQ(corner->GetX(), area.x);
    EXPECT_FLOAT_EQ(corner->GetHeight(), 1080);
    // Anchored to the screen's right edge by itself: the pass leaves its x.
    const UI::RectF rect = gems->GetScreenRect();
    EXPECT_FLOAT_EQ(rect.right, 2560 - 10 * gems->GetScale().x) << rect.left << " " << gems->GetX();
}

TEST_F(InGameUITest, AHiddenControlIsPlacedWhenItIsShown)
{
    Screen(1920, 1080, 1920, 1080);
    UI::Control* trade = W(HudWindow::Trade);
    const UI::PointF before = trade->GetPosition();
    Screen(1280, 720, 1920, 1080);
    EXPECT_EQ(trade->GetPosition().x, before.x);
    EXPECT_EQ(trade->GetPosition().y, before.y);
    trade->SetVisible(true);
    const UI::InGameUI::Area& area = Ui().FreeArea();
    const UI::PointF scale = trade->GetScale();
    EXPECT_FLOAT_EQ(trade->GetX() * scale.x, area.x + area.width / 2 - trade->GetWidth() * scale.x / 2);
    EXPECT_FLOAT_EQ(trade->GetY() * scale.y, area.height / 2 - trade->GetHeight() * scale.y / 2);
}

TEST_F(InGameUITest, APassThatMovesNothingStartsNoOther)
{
    auto counter = std::make_unique<MoveCounter>();
    MoveCounter& control = *counter;
    control.SetSize(100, 40);
    hud.Root().Children().Append(counter.release());
    Ui().AddToLayout(&control, UI::kAnchorCentre, 0);

    uint64_t passes = Ui().LayoutPasses();
    control.SetSize(120, 40);  // moves it to the new centre: one pass
    EXPECT_EQ(Ui().LayoutPasses() - passes, 1u);
    EXPECT_EQ(control.moves, 1);

    passes = Ui().LayoutPasses();
    control.SetVisible(false);
    control.SetVisible(true);  // already in place
    EXPECT_EQ(Ui().LayoutPasses() - passes, 1u);
    EXPECT_EQ(control.moves, 1);

    // A stretched control's width follows the area; the pass its resize asks for finds
    // everything in place and asks for none.
    Ui().AddToLayout(&control, UI::kAnchorInsideLeft, 0, true);
    passes = Ui().LayoutPasses();
    Ui().Layout();
    EXPECT_FLOAT_EQ(control.GetWidth() * control.GetScale().x, Ui().FreeArea().width);
    EXPECT_EQ(Ui().LayoutPasses() - passes, 2u);

    // Two side panels wider than the screen leave nothing: the stretched controls are 0
    // wide once, and a pass then finds them in place.
    Screen(1920, 1080, 1920, 1080);
    Ui().OpenPanel(P(HudPanel::Character), false);
    Ui().OpenPanel(P(HudPanel::Inventory), false);
    ASSERT_LT(Ui().FreeArea().width, 0);
    EXPECT_EQ(W(HudWindow::CornerMap)->GetWidth(), 0);
    passes = Ui().LayoutPasses();
    Ui().Layout();
    EXPECT_EQ(Ui().LayoutPasses() - passes, 1u);
}

struct OrbTextCase {
    const char* name;
    bool showLevels;
    HudPanel open;  // Options: none
    bool life, mana;
};

TEST_F(InGameUITest, TheOrbTextsShowBesideFreeSidesOnly)
{
    const OrbTextCase cases[] = {
        {"off", false, HudPanel::Options, false, false},
        {"on, no panel", true, HudPanel::Options, true, true},
        {"on, inventory (right)", true, HudPanel::Inventory, true, false},
        {"on, character (left)", true, HudPanel::Character, false, true},
        {"on, full screen", true, HudPanel::PassiveSkill, false, false},
    };
    for (const OrbTextCase& c : cases) {
        Ui().CloseSidePanels();
        Settings::GameConfig::Instance().SetShowLifeLevels(c.showLevels);
        Ui().RefreshOrbTexts();
        if (c.open != HudPanel::Options) Ui().OpenPanel(P(c.open), false);
        EXPECT_EQ(Ui().GetLifeOrb()->GetPopup().IsVisible(), c.life) << c.name;
        EXPECT_EQ(Ui().GetLifeOrb()->alwaysShowLevels, c.life) << c.name;
        EXPECT_EQ(Ui().GetManaOrb()->GetPopup().IsVisible(), c.mana) << c.name;
    }
    // A visible trade window hides the life orb's values too.
    Ui().CloseSidePanels();
    W(HudWindow::Trade)->SetVisible(true);
    Ui().ClosePanel(P(HudPanel::Inventory), false);
    EXPECT_FALSE(Ui().GetLifeOrb()->GetPopup().IsVisible());
    // The chat sits 20 units above the life orb's values.
    UI::ChatWindow& chat = *Ui().GetChatWindow();
    EXPECT_FLOAT_EQ(chat.GetY(), Ui().GetLifeOrb()->GetY() - Ui().GetLifeOrb()->GetPopup().GetHeight() - 20 - chat.GetHeight());
}

TEST_F(InGameUITest, TheStashOpensTheInventoryAsItsCompanion)
{
    Ui().OpenPanel(P(HudPanel::Stash), false);
    EXPECT_EQ(Ui().LeftPanel(), P(HudPanel::Stash));
    EXPECT_EQ(Ui().RightPanel(), P(HudPanel::Inventory));
    EXPECT_TRUE(Ui().RightPanelAutoOpened());
    Ui().ClosePanel(P(HudPanel::Stash), false);
    EXPECT_FALSE(P(HudPanel::Inventory)->IsVisible());
    EXPECT_EQ(Ui().RightPanel(), nullptr);

    // An inventory the player opened stays when the stash closes.
    Ui().OpenPanel(P(HudPanel::Inventory), false);
    Ui().OpenPanel(P(HudPanel::Stash), false);
    EXPECT_FALSE(Ui().RightPanelAutoOpened());
    Ui().ClosePanel(P(HudPanel::Stash), false);
    EXPECT_TRUE(P(HudPanel::Inventory)->IsVisible());

    // A left panel replaces a left panel; the old one's companions stay unless it was the stash.
    Ui().OpenPanel(P(HudPanel::Character), false);
    Ui().OpenPanel(P(HudPanel::Social), false);
    EXPECT_FALSE(P(HudPanel::Character)->IsVisible());
    EXPECT_EQ(Ui().LeftPanel(), P(HudPanel::Social));
    EXPECT_TRUE(P(HudPanel::Inventory)->IsVisible());
    Ui().CloseSidePanels();
    Ui().OpenPanel(P(HudPanel::Stash), false);
    Ui().OpenPanel(P(HudPanel::World), false);
    EXPECT_FALSE(P(HudPanel::Inventory)->IsVisible());
    EXPECT_EQ(Ui().RightPanel(), nullptr);
    EXPECT_TRUE(hud.session.TakeRequests().empty());
}

TEST_F(InGameUITest, VendorWindowsCloseTheLeftPanelAndTakeTheInventoryAlong)
{
    for (HudWindow window : {HudWindow::Purchase, HudWindow::Sell, HudWindow::Trade, HudWindow::MapReceptacle}) {
        Ui().OpenPanel(P(HudPanel::Character), false);
        W(window)->SetVisible(true);
        EXPECT_FALSE(P(HudPanel::Character)->IsVisible()) << int(window);
        EXPECT_EQ(Ui().RightPanel(), P(HudPanel::Inventory)) << int(window);
        EXPECT_TRUE(Ui().RightPanelAutoOpened());
        W(window)->SetVisible(false);
        EXPECT_FALSE(P(HudPanel::Inventory)->IsVisible()) << int(window);
    }
    // The reward window keeps the left panel; an inventory opened by hand stays.
    Ui().OpenPanel(P(HudPanel::Character), false);
    Ui().OpenPanel(P(HudPanel::Inventory), false);
    W(HudWindow::Reward)->SetVisible(true);
    EXPECT_TRUE(P(HudPanel::Character)->IsVisible());
    W(HudWindow::Reward)->SetVisible(false);
    EXPECT_TRUE(P(HudPanel::Inventory)->IsVisible());
    // Selling ends with the inventory: message 70 with 0.
    hud.session.TakeRequests();
    W(HudWindow::Sell)->SetVisible(true);
    Ui().ClosePanel(P(HudPanel::Inventory), false);
    EXPECT_EQ(hud.session.TakeRequests(), Requests({"70:0"}));
}

TEST_F(InGameUITest, TheDeadOpenOnlyTheCharacterAndOptionsPanels)
{
    for (int32_t mode : {1, 2}) {
        hud.state.lifeMode = mode;
        for (int32_t i = 0; i < UI::kHudPanelCount; ++i) {
            UI::InGamePanel* panel = P(HudPanel(i));
            Ui().OpenPanel(panel, false);
            const bool allowed = HudPanel(i) == HudPanel::Character || HudPanel(i) == HudPanel::Options;
            EXPECT_EQ(panel->IsVisible(), allowed) << mode << " " << i;
            Ui().CloseSidePanels();
        }
        // The stash the server opens stays closed, and so does its companion.
        Ui().OpenPanel(P(HudPanel::Stash), false);
        EXPECT_FALSE(P(HudPanel::Inventory)->IsVisible());
    }
}

TEST_F(InGameUITest, ANestedCompanionCloseSendsWhatItsOwnCloseSends)
{
    hud.parts.tradeValue = 7;
    Ui().OpenPanel(P(HudPanel::Stash), false);
    // The trade window closes the stash, whose companion inventory ends the trade as
    // closing it by hand would; then the window opens the inventory again as its own.
    W(HudWindow::Trade)->SetVisible(true);
    EXPECT_FALSE(P(HudPanel::Stash)->IsVisible());
    EXPECT_EQ(hud.session.TakeRequests(), Requests({"70:7"}));
    EXPECT_EQ(Ui().RightPanel(), P(HudPanel::Inventory));
    EXPECT_TRUE(Ui().RightPanelAutoOpened());

    // A full-screen panel closes that inventory (ending the trade), ends the NPC dialogue
    // and the trade.
    hud.parts.npc->SetSession(&hud.session.Session());
    // The owner shows the panel before it opens it; opening stops the voice of before.
    hud.parts.npc->SetVisible(true);
    hud.parts.npc->Open(nullptr);
    hud.parts.npc->voicesStopped = 0;
    Ui().OpenPanel(P(HudPanel::PassiveSkill), false);
    EXPECT_FALSE(hud.parts.npc->IsVisible());
    EXPECT_EQ(hud.parts.npc->voicesStopped, 1);
    EXPECT_EQ(hud.session.TakeRequests(), Requests({"70:7", "46", "70:7"}));

    // With no trade under way nothing is sent.
    Ui().ClosePanel(P(HudPanel::PassiveSkill), false);
    W(HudWindow::Trade)->SetVisible(false);
    hud.parts.tradeValue = -1;
    W(HudWindow::Trade)->SetVisible(true);
    Ui().ClosePanel(P(HudPanel::Inventory), false);
    EXPECT_TRUE(hud.session.TakeRequests().empty());
}

TEST_F(InGameUITest, MenuButtonsToggleTheirPanels)
{
    Ui().OnMenuButtonClicked(Ui().MenuButton(L"inventoryButton"));
    EXPECT_TRUE(P(HudPanel::Inventory)->IsVisible());
    Ui().OnMenuButtonClicked(Ui().MenuButton(L"inventoryButton"));
    EXPECT_FALSE(P(HudPanel::Inventory)->IsVisible());
    Ui().OnMenuButtonClicked(Ui().MenuButton(L"ladderButton"));
    EXPECT_EQ(Ui().LeftPanel(), nullptr);
    EXPECT_EQ(Ui().RightPanel(), nullptr);
    // The quest notice opens the world panel on its area and hides itself.
    Ui().QuestStateChangedButton()->SetVisible(true);
    Ui().lastQuestArea = 12;
    Ui().OnMenuButtonClicked(Ui().QuestStateChangedButton());
    EXPECT_TRUE(P(HudPanel::World)->IsVisible());
    EXPECT_FALSE(Ui().QuestStateChangedButton()->IsVisible());
    EXPECT_EQ(hud.parts.areaTabs, std::vector<int32_t>({12}));
    // A panel's close button closes it through its slot.
    P(HudPanel::World)->Close();
    EXPECT_FALSE(P(HudPanel::World)->IsVisible());
    EXPECT_EQ(Ui().LeftPanel(), nullptr);
}

TEST_F(InGameUITest, ASecondModalWindowKeepsTheBackdropUntilItCloses)
{
    UI::Control* confirm = W(HudWindow::Confirmation);
    UI::Control* waiting = W(HudWindow::WaitingForTrade);
    confirm->SetVisible(true);
    EXPECT_TRUE(Ui().DimBackdrop()->IsVisible());
    EXPECT_EQ(Ui().CurrentModalWindow(), confirm);
    EXPECT_EQ(IndexOf(confirm), IndexOf(Ui().DimBackdrop()) + 1);
    waiting->SetVisible(true);
    EXPECT_FALSE(confirm->IsVisible());
    EXPECT_TRUE(Ui().DimBackdrop()->IsVisible());
    EXPECT_EQ(Ui().CurrentModalWindow(), waiting);
    EXPECT_GT(IndexOf(waiting), IndexOf(Ui().DimBackdrop()));
    // Centred in the root.
    EXPECT_FLOAT_EQ(waiting->GetX() + waiting->GetWidth() / 2, hud.Root().GetWidth() / 2);
    waiting->SetVisible(false);
    EXPECT_FALSE(Ui().DimBackdrop()->IsVisible());
    EXPECT_EQ(Ui().CurrentModalWindow(), nullptr);
}

TEST_F(InGameUITest, TheChatComesAboveThePanelsWhileItsBackgroundIsUp)
{
    UI::ChatWindow& chat = *Ui().GetChatWindow();
    ASSERT_EQ(IndexOf(&chat), IndexOf(P(HudPanel::Stash)) + 1);
    chat.OpenInput();
    EXPECT_EQ(IndexOf(Ui().GetGameCursor()), hud.Root().Children().Count() - 1);
    EXPECT_EQ(IndexOf(&chat), hud.Root().Children().Count() - 2);
    chat.CloseInput();
    EXPECT_EQ(IndexOf(&chat), IndexOf(P(HudPanel::Stash)) + 1);
}

}  // namespace

namespace {

TEST_F(InGameUITest, TheCornerViewFollowsItsSettingAndGivesWayToTheLargeMap)
{
    UI::CornerMap& map = *Ui().GetCornerMap();
    Settings::GameConfig::Instance().SetShowCornerMap(true);
    EXPECT_TRUE(map.CornerView().IsVisible());
    EXPECT_FALSE(map.OverlayView().IsVisible());
    Ui().OnMenuButtonClicked(Ui().MenuButton(L"mapButton"));
    EXPECT_TRUE(map.OverlayView().IsVisible());
    EXPECT_FALSE(map.CornerView().IsVisible());
    // Under a full-screen panel the large view stays shown but is not drawn.
    Ui().OpenPanel(P(HudPanel::PassiveSkill), false);
    EXPECT_TRUE(map.OverlayView().IsVisible());
    EXPECT_TRUE(map.OverlayView().IsDrawSuppressed());
    Ui().ClosePanel(P(HudPanel::PassiveSkill), false);
    EXPECT_FALSE(map.OverlayView().IsDrawSuppressed());
    Ui().OnMenuButtonClicked(Ui().MenuButton(L"mapButton"));
    EXPECT_TRUE(map.CornerView().IsVisible());
    Settings::GameConfig::Instance().SetShowCornerMap(false);
    EXPECT_FALSE(map.CornerView().IsVisible());
}

TEST_F(InGameUITest, ClosingTheInteractionWindowsEndsTheSaleAndClosesTheStash)
{
    Ui().OpenPanel(P(HudPanel::Stash), false);
    W(HudWindow::Reward)->SetVisible(true);
    hud.parts.closedOffers.clear();
    Ui().CloseInteractionWindows();
    EXPECT_EQ(hud.parts.closedOffers, std::vector<std::wstring>({L"RewardWindow"}));
    EXPECT_FALSE(P(HudPanel::Stash)->IsVisible());
    EXPECT_FALSE(P(HudPanel::Inventory)->IsVisible());

    W(HudWindow::Sell)->SetVisible(true);
    hud.session.TakeRequests();
    Ui().CloseInteractionWindows();
    EXPECT_FALSE(W(HudWindow::Sell)->IsVisible());
    EXPECT_EQ(hud.session.TakeRequests(), Requests({"70:0"}));
}

// The stash, its editor and the offer windows are the real ones, bound to the session; the
// session's offers open them; closing the interaction ends it, a new binding does not.
TEST_F(InGameUITest, TheItemWindowsFollowTheSessionAndItsOffers)
{
    Network::InstanceSession& session = hud.session.Session();
    auto* stash = dynamic_cast<UI::StashPanel*>(P(HudPanel::Stash));
    auto* editor = dynamic_cast<UI::StashTabEditWindow*>(W(HudWindow::StashTabEdit));
    auto* purchase = dynamic_cast<UI::PurchaseWindow*>(W(HudWindow::Purchase));
    auto* reward = dynamic_cast<UI::RewardWindow*>(W(HudWindow::Reward));
    auto* receptacle = dynamic_cast<UI::MapReceptacleWindow*>(W(HudWindow::MapReceptacle));
    ASSERT_TRUE(stash && editor && purchase && reward && receptacle);
    EXPECT_EQ(stash->GetSession(), &session);
    EXPECT_EQ(editor->GetSession(), &session);
    EXPECT_EQ(purchase->GetSession(), &session);
    EXPECT_EQ(reward->GetSession(), &session);
    EXPECT_EQ(receptacle->GetSession(), &session);

    hud.session.TakeRequests();
    session.PurchaseListReceived.Invoke(std::vector<uint32_t>{70, 71, 72});
    ASSERT_TRUE(purchase->IsVisible());
    EXPECT_EQ(purchase->Tabs()->GetTabCount(), 3);
    Ui().BindPlayer(&session, nullptr);  // a new area: closed without ending anything
    EXPECT_FALSE(purchase->IsVisible());
    EXPECT_EQ(hud.session.TakeRequests(), Requests{});

    session.RewardChoiceOffered.Invoke(80u);
    ASSERT_TRUE(reward->IsVisible());
    ASSERT_NE(reward->Grid(), nullptr);
    EXPECT_EQ(reward->Grid()->InventoryId(), 80u);
    Ui().CloseInteractionWindows();
    EXPECT_FALSE(reward->IsVisible());
    EXPECT_EQ(hud.session.TakeRequests(), Requests({"46"}));

    // The grids' stash tab is the panel's current one while it is shown.
    Network::StashTabRecord first, second;
    first.name = L"First";
    second.name = L"Mine";
    second.position = 1;
    second.customisable = 1;
    session.ReplaceStashTabs({first, second});
    Ui().BindPlayer(&session, nullptr);
    const auto stashTab = [] { return UI::GetItemGridHost()->RequestContext().stashPanelTab(); };
    EXPECT_EQ(stashTab(), std::nullopt);
    Ui().OpenPanel(stash, false);
    stash->Tabs().SelectTab(1);
    EXPECT_EQ(stashTab(), std::optional<uint16_t>(1));

    // Hiding the panel cancels an open edit: the tab shows its stored name again.
    stash->OnTabButtonPressed(1, 2);
    ASSERT_TRUE(editor->IsVisible());
    editor->NameBox().SetText(L"Renamed");
    EXPECT_EQ(stash->Tabs().Tabs()[1].name, L"Renamed");
    Ui().ClosePanel(stash, false);
    EXPECT_FALSE(editor->IsVisible());
    EXPECT_EQ(stash->Tabs().Tabs()[1].name, L"Mine");
}

}  // namespace
