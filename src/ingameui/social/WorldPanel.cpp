// The world panel: its difficulty and act tabs, the act pages, travel mode and the jump to
// the player's own difficulty and act.
#include "ingameui/social/WorldPanel.h"

#include "ingame/ClientWorld.h"
#include "ingameui/social/QuestDetailPanel.h"
#include "ingameui/social/QuestList.h"
#include "ingameui/social/WorldMapView.h"
#include "ingameui/windows/WindowConstants.h"
#include "network/instance/InstanceSession.h"
#include "objects/GameObject.h"
#include "objects/types/ComponentLookup.h"
#include "Resource/ResourceManager.h"
#include "ui/controls/LayoutFrames.h"
#include "ui/controls/Picture.h"
#include "ui/controls/TabButton.h"
#include "ui/controls/TabContainer.h"

#include <algorithm>
#include <array>

namespace UI {

namespace {

// Builds two nested levels of tabs once, in the constructor: an outer tab per row of the
// difficulties table, and in each an inner container of act pages that tie a map, a quest list and
// a quest detail together. SetSession hands the session down to the pages and registers for
// waypoint and player events, which both end in UpdateTabVisibility. ShowQuest, ShowArea and the
// opening of the panel go through SelectTabs, which counts difficulties and acts from 1, while
// ActTabs and Page take indexes from 0.
constexpr std::array<const wchar_t*, 4> kActLabels{L"Act 1", L"Act 2", L"Act 3", L"End-game"};

// Shared by the outer and the inner containers. The size is only a start value for the inner ones:
// BuildTabs sets it again once it has measured their pages.
TabContainerItemPopup* MakeTabContainer(Control& parent)
{
    auto* tabs = AppendNew<TabContainerItemPopup>(parent);
    tabs->SetFont(WindowFont(L"$fontNameSmallcaps", L"$globalFontSizeNormal"));
    tabs->SetForegroundColour(WindowColour(L"$globalLabelTextColour"));
    tabs->SetSize(907.0f, 970.0f);
    tabs->Layout();
    return tabs;
}

}  // namespace

// Stacks map, quest list and quest detail from top to bottom. The detail gets what is left of
// kHeight: with a map of 500 and a list of 200 it starts at 700 and is 272 high. If the first two
// already fill the page, its height is held at 0.
ActPage::ActPage(int32_t act, uint32_t difficulty) : act_(act), difficulty_(difficulty)
{
    SetPropagateProperties(false);
    SetHeight(kHeight);
    SetAutoSize(true, false);
    questList_ = AppendNew<QuestList>(*this, act, difficulty);
    questDetail_ = AppendNew<QuestDetailPanel>(*this, difficulty);
    map_ = AppendNew<WorldMapView>(*this, act, difficulty);
    map_->SetPosition(0.0f, 0.0f);
    questList_->SetPosition(0.0f, map_->GetY() + map_->GetHeight());
    // Must come before the list's height is read, as the detail panel's place and height derive
    // from it.
    ApplyAutoLayout();
    questDetail_->SetPosition(0.0f, questList_->GetY() + questList_->GetHeight());
    questDetail_->SetSize(GetWidth(), std::max(0.0f, kHeight - (questList_->GetY() + questList_->GetHeight())));
    questList_->QuestSelected.Add(this, &ActPage::OnQuestSelected);
    // A selection the list made while it was being built came before the handler was added, so it
    // is passed on by hand.
    if (questList_->Selected()) OnQuestSelected(questList_->Selected());
}

ActPage::~ActPage()
{
    // Unsubscribes while the page is still whole, so that the list cannot call into a page that is
    // partly destroyed.
    questList_->QuestSelected.Remove(this, &ActPage::OnQuestSelected);
}

void ActPage::OnQuestSelected(const Data::RowRef<Data::Quest_Row>& quest)
{
    questDetail_->SetQuest(quest);
    map_->SetSelectedQuest(quest);
}

// The map takes the session itself, the list and the detail only its local player. They get null
// when there is no session or its world has no player component.
void ActPage::SetSession(Network::InstanceSession* session)
{
    map_->SetPlayerSession(session);
    session_ = session;
    Game::Player* player = nullptr;
    if (session_ != nullptr) player = session_->World().LocalPlayerComponent();
    questList_->SetPlayer(player);
    questDetail_->SetPlayer(player);
}

WorldPanel::WorldPanel()
    : InGamePanel(PanelPlacement::Left, L"World", L"Art/2DArt/UIImages/IconWorldPanel", false, true),
      difficulties_(Data::GetDifficultiesTable(Resource::GetDefaultResourceManager()))
{
    SetName(L"WorldPanel");
    BuildTabs();
}

WorldPanel::~WorldPanel()
{
    // Takes back both registrations and clears the pages' session. The call also walks the tabs,
    // so it has to run while they still exist.
    SetSession(nullptr);
}

void WorldPanel::BuildTabs()
{
    // Dereferenced unchecked: the constructor asks for a decorated panel, and only such a panel
    // has a content frame.
    Frame& content = *ContentFrame();
    difficultyTabs_ = MakeTabContainer(content);
    difficultyTabs_->SetAutoSpan(true, true);
    difficultyTabs_->SetMargin(0.0f, 12.0f, 0.0f, 0.0f);
    difficultyTabs_->SetTabImage(GetImageReference(L"Art/2DArt/UIImages/WorldPanel/DifficultyTabLabel"));
    if (Frame* fade = difficultyTabs_->FadeBar()) fade->SetVisible(false);
    const ImageReference top = GetImageReference(L"Art/2DArt/UIImages/PanelFrameTop");
    const ImageReference bottom = GetImageReference(L"Art/2DArt/UIImages/PanelFrameBottom");
    for (uint32_t d = 0; d < difficulties_->RowCount(); ++d) {
        Frame* page = difficultyTabs_->AddTab(std::wstring(difficulties_->Rows()[d].Id));
        page->ClearBorder();
        page->SetBackgroundImage({});
        page->SetBackgroundColour(0);
        page->SetPropagateProperties(false);
        auto* layout = AppendNew<VerticalLayout>(*page);
        // This name and "act_tabs" below make up kActTabsPath. If either changes alone, ActTabs
        // returns null and no act page is found any more.
        layout->SetName(L"layout");
        layout->SetAutoSize(true, true);
        layout->SetHorizontalAnchor(kAnchorCentre, 0.0f);
        layout->SetY(10.0f);
        TabContainerItemPopup* acts = MakeTabContainer(*layout);
        acts->SetName(L"act_tabs");
        auto* topFrame = AppendNew<Frame>(*layout);
        // The top art was appended after the act tabs; moving it to the front places it above them
        // in the vertical order.
        layout->Children().MoveToFront(topFrame);
        topFrame->SetBackgroundImage(top);
        topFrame->SetSize(top.Width(), top.Height());
        auto* bottomFrame = AppendNew<Frame>(*layout);
        bottomFrame->SetBackgroundImage(bottom);
        bottomFrame->SetSize(bottom.Width(), bottom.Height());
        bottomFrame->SetHorizontalAnchor(kAnchorCentre, 0.0f);
        float width = 0.0f, height = 0.0f;
        for (uint32_t a = 0; a < kActLabels.size(); ++a) {
            // Only the fourth difficulty gets the fourth act tab, so the others have three. As the
            // skipped tab is the last one, a tab's index still equals its act minus 1.
            if (a == 3 && d != 3) continue;
            Frame* actPage = acts->AddTab(kActLabels[a]);
            actPage->SetBackgroundColour(0);
            actPage->SetPropagateProperties(false);
            // Pages count from 1: the tab at d = 3, a = 3 becomes act 4 of difficulty 4.
            auto* act = AppendNew<ActPage>(*actPage, int32_t(a + 1), d + 1);
            const RectF inner = actPage->GetBorderRect(true, false);
            act->SetPosition(inner.left, inner.top);
            width = std::max(width, act->GetWidth());
            height = std::max(height, act->GetHeight());
            acts->Layout();
        }
        // The container fits its largest page plus the row of buttons: pages up to 907 by 972 with
        // a row 40 high give 907 by 1012.
        acts->SetSize(width, height + (acts->ButtonsContainer() ? acts->ButtonsContainer()->GetHeight() : 0.0f));
        layout->RequestLayout();
    }
    difficultyTabs_->Layout();
}

// An index out of range gives null, and so does a path that is not found, since the cast passes
// null through.
TabContainerItemPopup* WorldPanel::ActTabs(int32_t difficultyTab) const
{
    if (difficultyTab < 0 || difficultyTab >= difficultyTabs_->GetTabCount()) return nullptr;
    Frame* page = difficultyTabs_->Tabs()[size_t(difficultyTab)].page;
    return dynamic_cast<TabContainerItemPopup*>(page->FindChildByPath(kActTabsPath));
}

// Looks for the ActPage among the children of the tab's frame instead of relying on its place
// there. Indexes out of range give null, which SetTravelMode and ShowQuest count on.
ActPage* WorldPanel::Page(int32_t difficultyTab, int32_t actTab) const
{
    TabContainerItemPopup* acts = ActTabs(difficultyTab);
    if (acts == nullptr || actTab < 0 || actTab >= acts->GetTabCount()) return nullptr;
    Frame* page = acts->Tabs()[size_t(actTab)].page;
    for (int32_t i = 0; i < page->Children().Count(); ++i)
        if (auto* act = dynamic_cast<ActPage*>(page->Children().At(i))) return act;
    return nullptr;
}

Game::Player* WorldPanel::LocalPlayer() const
{
    return session_ != nullptr ? session_->World().LocalPlayerComponent() : nullptr;
}

// Calling this again with the same session is harmless to the registrations: they are removed
// before they are added. The player is looked up once here; if there is none, player_ stays null
// and ShowQuest, ShowArea and the jump on opening do nothing until the next call.
void WorldPanel::SetSession(Network::InstanceSession* session)
{
    if (session_ != nullptr) {
        // The old session and player are still used here, so a caller must pass the new session,
        // or null, before either is destroyed.
        session_->WaypointStateReceived.Remove(this, &WorldPanel::OnWaypointState);
        if (player_ != nullptr) player_->RemoveListener(this);
        player_ = nullptr;
    }
    session_ = session;
    if (session_ != nullptr) {
        session_->WaypointStateReceived.Add(this, &WorldPanel::OnWaypointState);
        player_ = LocalPlayer();
        if (player_ != nullptr) player_->AddListener(this);
    }
    for (int32_t d = 0; d < difficultyTabs_->GetTabCount(); ++d)
        if (TabContainerItemPopup* acts = ActTabs(d))
            for (int32_t a = 0; a < acts->GetTabCount(); ++a)
                if (ActPage* page = Page(d, a)) page->SetSession(session_);
    // Comes last because it asks the pages' maps, which have only now received the session.
    UpdateTabVisibility();
}

// The player's current flag set serves as the difficulty, from 1. Flag set 2 and a quest of act 3
// select the second outer and third inner tab, then the quest in Page(1, 2). If there is no such
// page, nothing is selected.
void WorldPanel::ShowQuest(const Data::RowRef<Data::Quest_Row>& quest)
{
    if (session_ == nullptr || player_ == nullptr) return;
    const uint32_t difficulty = player_->CurrentFlagSet();
    if (!quest) return;
    const int32_t act = quest->Act;
    if (act < 1) return;
    SelectTabs(difficulty, uint32_t(act));
    if (ActPage* page = Page(int32_t(difficulty) - 1, act - 1)) page->Quests().SelectQuest(quest);
}

void WorldPanel::ShowArea(const Data::WorldAreas_Row& area)
{
    if (player_ == nullptr || area.Act < 1) return;
    SelectTabs(player_->CurrentFlagSet(), uint32_t(area.Act));
}

// Sets the mode on all pages, not just the one in view, so it holds when the player changes tabs.
// The bound of 4 covers the largest container; Page returns null for the tabs that the smaller
// ones lack.
void WorldPanel::SetTravelMode(bool on)
{
    for (int32_t d = 0; d < difficultyTabs_->GetTabCount(); ++d)
        for (int32_t a = 0; a < 4; ++a)
            if (ActPage* page = Page(d, a)) page->Map().SetTravelMode(on);
}

// Everything is checked before the first tab is changed, so a refused call leaves both levels as
// they were. Difficulty 2 with act 4, for example, stops at the inner count of 3 and does not move
// the outer tab.
void WorldPanel::SelectTabs(uint32_t difficulty, uint32_t act)
{
    if (session_ == nullptr || difficultyTabs_ == nullptr || difficulty == 0 || act == 0) return;
    if (difficulty > uint32_t(difficultyTabs_->GetTabCount())) return;
    TabContainerItemPopup* acts = ActTabs(int32_t(difficulty) - 1);
    if (acts == nullptr || act > uint32_t(acts->GetTabCount())) return;
    difficultyTabs_->SelectTab(int32_t(difficulty) - 1);
    acts->SelectTab(int32_t(act) - 1);
}

// An act tab shows when its map has a revealed pin or an activated waypoint, a difficulty tab when
// at least one of its acts shows. This only changes the buttons; the selected tab stays the same.
void WorldPanel::UpdateTabVisibility()
{
    for (int32_t d = 0; d < difficultyTabs_->GetTabCount(); ++d) {
        TabContainerItemPopup* acts = ActTabs(d);
        bool any = false;
        for (int32_t a = 0; acts != nullptr && a < acts->GetTabCount(); ++a) {
            ActPage* page = Page(d, a);
            const bool wanted = page != nullptr && (page->Map().AnyPinRevealed() || page->Map().AnyWaypointActivated());
            acts->Tabs()[size_t(a)].button->SetVisible(wanted);
            any = any || wanted;
        }
        if (acts != nullptr) acts->Layout();
        difficultyTabs_->Tabs()[size_t(d)].button->SetVisible(any);
    }
    difficultyTabs_->Layout();
}

// Hiding the panel ends travel mode, so it has to be set anew for each opening. Showing it jumps
// to the player's difficulty and the act of the current area.
void WorldPanel::OnVisibilityChanged()
{
    InGamePanel::OnVisibilityChanged();
    if (!IsVisible()) {
        SetTravelMode(false);
        return;
    }
    if (session_ == nullptr || player_ == nullptr) return;
    const Data::RowRef<Data::WorldAreas_Row> area = session_->World().AreaRow();
    // A missing area row or a negative act becomes 0, which SelectTabs refuses, so the tabs stay
    // where they were.
    const int32_t act = area ? area->Act : 0;
    SelectTabs(player_->CurrentFlagSet(), uint32_t(std::max(act, 0)));
}

}  // namespace UI
