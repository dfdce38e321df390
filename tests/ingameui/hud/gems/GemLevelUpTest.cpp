// The gem level-up notices and the inventory panel's level-up buttons over a session
// without a socket and real gem content: which gems show and how, the requests a click
// and a right press send, and how the lists follow inventories, events and attributes.
#include "ingameui/items/GemLevelUp.h"

#include "GemFixture.h"
#include "ingameui/hud/HudResources.h"
#include "items/Components.h"
#include "objects/Player.h"
#include "ui/ImageReference.h"
#include "ui/UIManager.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/Label.h"
#include "ui/controls/Picture.h"
#include "ui/controls/Popup.h"
#include "support/ui/UiHarness.h"
#include "ui/UIRoot.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace GemTest;

std::vector<const Items::Item*> GemsOf(const std::vector<UI::GemLevelUpNotice*>& notices)
{
    std::vector<const Items::Item*> gems;
    for (const UI::GemLevelUpNotice* notice : notices) gems.push_back(notice->Slot().gem);
    return gems;
}

std::vector<const Items::Item*> GemsOf(const std::vector<UI::GemLevelUpButton*>& buttons)
{
    std::vector<const Items::Item*> gems;
    for (const UI::GemLevelUpButton* button : buttons) gems.push_back(button->Slot().gem);
    return gems;
}

std::wstring TooltipText(const UI::Control& control)
{
    const auto* popup = dynamic_cast<const UI::Popup*>(control.GetTooltipPart(0));
    return popup != nullptr ? popup->GetText() : L"<none>";
}

}  // namespace

TEST_F(GemLists, NoticesShowNearGemsAsProgressAndReadyOnesAsOffers)
{
    SetStrength(20);
    // Level 5 spans 1600 to 2500: hinted from 2275 on. 1600 is too far; the top level never.
    auto holder = Holder({2400, 2498, kReadyAtFive, 1600, GemThreshold(20), 0});
    Equip(kInventory, 1, holder);
    UI::GemLevelUpNoticeList list;
    list.SetPlayer(session_.get());
    const auto notices = list.Notices();
    ASSERT_EQ(GemsOf(notices), (std::vector<const Items::Item*>{GemAt(*holder, 0), GemAt(*holder, 1), GemAt(*holder, 2)}));

    struct Case {
        uint32_t gained;
        bool ready;
        float fill;
    };
    const Case cases[] = {{800, false, 186.0f * 800 / 900}, {898, false, 186.0f * 898 / 900}, {899, true, 0.0f}};
    for (size_t i = 0; i < notices.size(); ++i) {
        SCOPED_TRACE(i);
        const UI::GemLevelUpNotice& n = *notices[i];
        const Case& c = cases[i];
        EXPECT_EQ(n.Slot().inventoryId, kInventory);
        EXPECT_EQ(n.Slot().itemId, kHolder);
        EXPECT_EQ(n.Slot().socketIndex, i);
        EXPECT_EQ(n.Ready(), c.ready);
        EXPECT_EQ(TooltipText(n.Bar()),
                  L"This Ember gem is nearly ready to level up (" + std::to_wstring(c.gained) + L"/900)");
        EXPECT_EQ(n.Bar().IsVisible(), !c.ready);
        EXPECT_EQ(n.LevelUpButton().IsVisible(), c.ready);
        EXPECT_EQ(n.Caption().IsVisible(), c.ready);
        EXPECT_EQ(n.GetWidth(), c.ready ? 340.0f : 330.0f);
        EXPECT_FLOAT_EQ(n.Icon().GetX(), n.GetWidth() - n.Icon().GetWidth() - 12.0f);
        EXPECT_EQ(n.GetMargin(), (UI::Insets{0, 0, 0, -19}));
        if (!c.ready) EXPECT_FLOAT_EQ(n.Fill().GetWidth(), c.fill);
    }
    // The list is as wide as its widest notice, so that an anchor to the right edge keeps
    // every notice on the screen.
    list.ApplyAutoLayout();
    EXPECT_EQ(list.GetWidth(), 340.0f);
    EXPECT_GT(list.GetHeight(), 0.0f);
    const UI::GemLevelUpNotice& offer = *notices[2];
    EXPECT_EQ(offer.Caption().GetText(), L"Click to level up");
    EXPECT_EQ(TooltipText(offer.LevelUpButton()),
              L"Click to level up this Ember gem\nRight click to dismiss this without levelling the gem");
    EXPECT_TRUE(offer.LevelUpButton().pulse);
    EXPECT_EQ(offer.GetSaturation(), 1.0f);
    EXPECT_FLOAT_EQ(offer.LevelUpButton().GetX(), offer.Icon().GetX() - 40.0f - 5.0f);
    EXPECT_FLOAT_EQ(offer.Caption().GetX(), offer.LevelUpButton().GetX() - offer.Caption().GetWidth() - 10.0f);
}

TEST_F(GemLists, AClickLevelsTheGemAndARightPressDismissesItOnce)
{
    SetStrength(20);
    auto holder = Holder({0, kReadyAtFive});
    Equip(kInventory, 2, holder);
    UI::GemLevelUpNoticeList list;
    list.SetPlayer(session_.get());
    ASSERT_EQ(list.Notices().size(), 1u);
    UI::GemLevelUpNotice& notice = *list.Notices()[0];
    notice.LevelUpButton().OnClicked();
    EXPECT_EQ(Sent(), Request(22, kInventory, kHolder, 1));

    UI::MouseEvent right = UI::MakeMouseEvent({1, 1}, {1, 1});
    right.button = UI::kMouseRight;
    notice.LevelUpButton().OnMouseDown(right);
    EXPECT_EQ(Sent(), Request(93, kInventory, kHolder, 1));
    list.Update(1.0f, 0.016f);
    EXPECT_TRUE(list.Notices().empty());
    EXPECT_EQ(Sent(), TestSessions::Bytes{});
}

TEST_F(GemLists, AGemWhoseAttributeIsShortIsGreyAndSendsNothing)
{
    SetStrength(19);
    auto holder = Holder({kReadyAtFive});
    Equip(kInventory, 1, holder);
    UI::GemLevelUpNoticeList list;
    list.SetPlayer(session_.get());
    ASSERT_EQ(list.Notices().size(), 1u);
    UI::GemLevelUpNotice& notice = *list.Notices()[0];
    EXPECT_EQ(notice.Caption().GetText(), L"Gem cannot level up");
    EXPECT_EQ(notice.GetSaturation(), 0.0f);
    EXPECT_FALSE(notice.LevelUpButton().pulse);
    EXPECT_EQ(TooltipText(notice.LevelUpButton()),
              L"You cannot level up this Ember gem because you don't meet the requirements\nRight click to dismiss this");
    notice.LevelUpButton().OnClicked();
    EXPECT_EQ(Sent(), TestSessions::Bytes{});

    // Strength reaching the requirement rebuilds the notices at the next update.
    SetStrength(20);
    list.StatChanged(stats_->Lookup(), 584);
    list.Update(1.0f, 0.016f);
    ASSERT_EQ(list.Notices().size(), 1u);
    EXPECT_EQ(list.Notices()[0]->Caption().GetText(), L"Click to level up");
    list.Notices()[0]->LevelUpButton().OnClicked();
    EXPECT_EQ(Sent(), Request(22, kInventory, kHolder, 0));
}

TEST_F(GemLists, NoticesFollowInventoriesEventsAndThePlayer)
{
    SetStrength(20);
    // Only kinds 1 to 11, 14 and 15 count.
    const uint32_t kinds[] = {0, 12, 13, 16, 11, 14};
    std::vector<std::shared_ptr<Items::Item>> holders;
    std::vector<std::shared_ptr<Items::InventoryGrid>> grids;
    for (uint32_t i = 0; i < std::size(kinds); ++i) {
        holders.push_back(Holder({2400}));
        grids.push_back(Equip(10 + i, kinds[i], holders.back(), 50 + i));
    }
    UI::GemLevelUpNoticeList list;
    list.SetPlayer(session_.get());
    EXPECT_EQ(GemsOf(list.Notices()), (std::vector<const Items::Item*>{GemAt(*holders[4], 0), GemAt(*holders[5], 0)}));

    // A gem that nears its level through the session's event gets a notice; an event for
    // a gem that has one refreshes it.
    auto later = Holder({1600});
    Equip(kInventory, 3, later);
    const Items::Item* gem = GemAt(*later, 0);
    list.Update(1.0f, 0.016f);
    EXPECT_EQ(list.Notices().size(), 2u);
    session_->GemExperienceChanged.Invoke(gem, kInventory, kHolder);
    EXPECT_EQ(list.Notices().size(), 2u);  // still too far
    gem->Get<Items::SkillGem>()->experience = 2400;
    session_->GemExperienceChanged.Invoke(gem, kInventory, kHolder);
    ASSERT_EQ(list.Notices().size(), 3u);
    EXPECT_FALSE(list.Notices()[2]->Ready());
    gem->Get<Items::SkillGem>()->experience = kReadyAtFive;
    session_->GemLevelReady.Invoke(gem, kInventory, kHolder);
    ASSERT_EQ(list.Notices().size(), 3u);
    EXPECT_TRUE(list.Notices()[2]->Ready());

    // An item placed later in an inventory of the binding is scanned; one that leaves
    // takes its notices along.
    Items::InventoryGrid& worn = *grids[5];
    Place(worn, Holder({2400, 2400}), 60, 1);
    EXPECT_EQ(list.Notices().size(), 5u);
    worn.RemoveItem(60);
    EXPECT_EQ(list.Notices().size(), 3u);
    // A gem the session readies in equipment of a kind that does not count still gets
    // its notice, and its item leaving takes the notice along: none outlives its gem.
    const Items::Item* uncounted = GemAt(*holders[0], 0);
    uncounted->Get<Items::SkillGem>()->experience = kReadyAtFive;
    session_->GemLevelReady.Invoke(uncounted, 10, 50);
    EXPECT_EQ(list.Notices().size(), 4u);
    grids[0]->RemoveItem(50);
    EXPECT_EQ(list.Notices().size(), 3u);

    // An attribute change rebuilds in the same order; a player change empties the list.
    const auto before = GemsOf(list.Notices());
    list.StatChanged(stats_->Lookup(), 590);
    list.Update(2.0f, 0.016f);
    EXPECT_EQ(GemsOf(list.Notices()), before);
    list.OnLevelChanged(3);
    list.Update(3.0f, 0.016f);
    EXPECT_TRUE(list.Notices().empty());

    // Unbound, nothing is heard.
    list.SetPlayer(nullptr);
    Place(worn, Holder({2400}), 61, 2);
    EXPECT_TRUE(list.Notices().empty());
}

TEST_F(GemLists, ButtonsPutMetRequirementsFirstThenTheLargerShare)
{
    // Ratios (X - S) / X: 899 / 2499 at level 5, 1899 / 9999 at level 10.
    const struct {
        uint32_t a, b;
        bool aFirst;
    } shares[] = {{kReadyAtFive, kReadyAtTen, true}, {kReadyAtTen, kReadyAtFive, false}, {2400, 2400, false},
                  // No experience is no share (not a division by zero).
                  {0, 2400, false}, {2400, 0, true}, {0, 0, false}};
    for (const auto& s : shares)
        EXPECT_EQ(UI::CompareGemProgress(*content_.Gem(s.a)->Get<Items::SkillGem>(),
                                         *content_.Gem(s.b)->Get<Items::SkillGem>()),
                  s.aFirst)
            << s.a << " " << s.b;

    SetStrength(25);  // enough for level 6, not for level 11 (nor its intelligence)
    auto holder = Holder({kReadyAtTen, kReadyAtFive, 2400, kReadyAtFive});
    Equip(kInventory, 1, holder);
    UI::GemLevelUpButtonList row;
    row.SetPlayer(session_.get());
    // The one short of strength goes last; the two equal ones keep their order; 2400 is
    // not ready.
    EXPECT_EQ(GemsOf(row.Buttons()),
              (std::vector<const Items::Item*>{GemAt(*holder, 1), GemAt(*holder, 3), GemAt(*holder, 0)}));
    const UI::GemLevelUpButton& shortOf = *row.Buttons()[2];
    EXPECT_EQ(shortOf.GetSaturation(), 0.0f);
    EXPECT_EQ(shortOf.ButtonTooltip().GetText(),
              L"You can't level up this gem because you don't meet the requirements");
    EXPECT_EQ(row.Buttons()[0]->ButtonTooltip().GetText(), L"Click to level up this Ember gem");
    EXPECT_EQ(row.Buttons()[0]->GetMargin(), (UI::Insets{0, 0, 5, 5}));
    EXPECT_FLOAT_EQ(row.Buttons()[0]->InnerButton().GetY(), 6.0f);
    EXPECT_FLOAT_EQ(row.Buttons()[0]->Icon().GetY(), 46.0f);

    // A click sends only for met requirements.
    row.Buttons()[2]->InnerButton().OnClicked();
    EXPECT_EQ(Sent(), TestSessions::Bytes{});
    row.Buttons()[0]->InnerButton().OnClicked();
    EXPECT_EQ(Sent(), Request(22, kInventory, kHolder, 1));

    // A repeated ready event adds nothing; a progress event is not heard.
    session_->GemLevelReady.Invoke(GemAt(*holder, 1), kInventory, kHolder);
    GemAt(*holder, 2)->Get<Items::SkillGem>()->experience = kReadyAtFive;
    session_->GemExperienceChanged.Invoke(GemAt(*holder, 2), kInventory, kHolder);
    EXPECT_EQ(row.Buttons().size(), 3u);

    // More strength: the rebuild finds the level-10 gem met; it sorts by share among them.
    SetStrength(40);
    SetAttribute(587, 14);
    row.StatChanged(stats_->Lookup(), 587);
    row.Update(1.0f, 0.016f);
    EXPECT_EQ(GemsOf(row.Buttons()),
              (std::vector<const Items::Item*>{GemAt(*holder, 1), GemAt(*holder, 3), GemAt(*holder, 0)}));
    EXPECT_EQ(row.Buttons()[2]->GetSaturation(), 1.0f);
    row.OnLevelChanged(2);
    row.Update(2.0f, 0.016f);
    EXPECT_TRUE(row.Buttons().empty());
}

TEST_F(GemLists, OverTheWorldViewTheProgressBarShowsItsOwnTooltip)
{
    // The session's files are read: the harness may move to the content folder.
    UiTest::UiHarness ui;
    RegisterArt();
    SetStrength(20);
    Equip(kInventory, 1, Holder({2400}));
    auto& list = ui.Add<UI::GemLevelUpNoticeList>(L"", L"gems", 100, 100, 10, 10);
    list.SetPlayer(session_.get());
    ASSERT_EQ(list.Notices().size(), 1u);
    const UI::Frame& bar = list.Notices()[0]->Bar();
    // The world's frame lies over everything and takes the mouse.
    auto& world = ui.Add<UI::Frame>(L"", L"world_overlay_frame", 0, 0, 1920, 1080);
    world.SetMouseEnabled(true);

    UiTest::UiDriver input(ui);
    const Platform::Point centre = input.CentreOf(bar);
    input.MoveTo(centre.x, centre.y);
    ASSERT_EQ(ui.Root().GetHover(), &world);
    input.Tick(16);
    EXPECT_EQ(ui.Root().GetTooltipOwner(), &bar);
    input.Tick(16);  // still inside: it stays
    EXPECT_EQ(ui.Root().GetTooltipOwner(), &bar);
    input.MoveTo(centre.x + 400, centre.y);
    input.Tick(16);
    EXPECT_NE(ui.Root().GetTooltipOwner(), &bar);
    list.SetPlayer(nullptr);
}

TEST_F(GemLists, AListThatGoesLeavesNoListenerOnTheInventoriesAndAnEmptyLevelAnEmptyBar)
{
    SetStrength(20);
    auto grid = Equip(kInventory, 1, Holder({2400}));
    {
        UI::GemLevelUpNoticeList notices;
        UI::GemLevelUpButtonList buttons;
        notices.SetPlayer(session_.get());
        buttons.SetPlayer(session_.get());
    }
    // The inventory tells no list that is gone.
    Place(*grid, Holder({kReadyAtFive}), 41, 1);
    grid->RemoveItem(41);

    // A level whose start and threshold agree (no table gives one) shows an empty bar.
    auto holder = Holder({2400});
    auto& gem = *GemAt(*holder, 0)->Get<Items::SkillGem>();
    gem.currentThreshold = gem.nextThreshold = gem.experience = 2500 - 1;
    Equip(kInventory + 1, 2, holder, 42);
    UI::GemLevelUpNoticeList list;
    list.SetPlayer(session_.get());
    const auto notices = list.Notices();
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[1]->Fill().GetWidth(), 0.0f);
    EXPECT_EQ(TooltipText(notices[1]->Bar()), L"This Ember gem is nearly ready to level up (0/0)");
}
