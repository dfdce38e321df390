// The quest detail panel's labels and the reward filled into a state's text.
#include "ingameui/social/QuestDetailPanel.h"

#include "ingameui/social/MapPin.h"
#include "ingameui/windows/WindowConstants.h"
#include "Resource/ResourceManager.h"
#include "ui/controls/Label.h"
#include "ui/controls/ScrollableFrame.h"

namespace UI {

// Gives an empty row when there is no player or no quest, so callers test the result before
// reading it. Otherwise the player's flags for the given difficulty decide which of the quest's
// states is current.
Data::RowRef<Data::QuestStates_Row> FindCurrentQuestState(const Game::Player* player,
                                                          const Data::RowRef<Data::Quest_Row>& quest,
                                                          uint32_t difficulty)
{
    if (player == nullptr || !quest) return {};
    const auto states = Data::GetQuestStatesTable(Resource::GetDefaultResourceManager());
    return Data::CurrentQuestState(*states, quest, PlayerFlagsIn(player, difficulty));
}

// The three tables are fetched once here and reused for every state's text. Both labels are
// children of the scroll frame; the text label gets no vertical position yet, since that depends
// on the title's height.
QuestDetailPanel::QuestDetailPanel(uint32_t difficulty)
    : difficulty_(difficulty),
      states_(Data::GetQuestStatesTable(Resource::GetDefaultResourceManager())),
      rewards_(Data::GetQuestStaticRewardsTable(Resource::GetDefaultResourceManager())),
      difficulties_(Data::GetDifficultiesTable(Resource::GetDefaultResourceManager()))
{
    SetPropagateProperties(false);
    SetBackgroundColour(0x80000000u);
    scroll_ = AppendNew<ScrollableFrame>(*this);
    scroll_->SetMargin(5.0f, 5.0f, 5.0f, 5.0f);
    scroll_->SetAutoSpan(true, true);
    const std::wstring border = L"Art/2DArt/UIImages/Borders/Border3";
    FrameBorder frameBorder = MakeFrameBorder({border + L"TopLeft", border + L"Top", border + L"TopRight",
                                               border + L"Left", border + L"Right", border + L"BottomLeft",
                                               border + L"Bottom", border + L"BottomRight"});
    frameBorder.tint = WindowColour(L"$defaultTabColour");
    scroll_->SetBorder(frameBorder);
    questTitle_ = AppendNew<AdvancedLabel>(*scroll_);
    questTitle_->SetPosition(10.0f, 10.0f);
    questTitle_->SetAutoSize(true, true);
    questTitle_->SetFont(WindowFont(L"$fontName", L"$globalFontSizeLarge"));
    questTitle_->SetForegroundColour(WindowColour(L"$globalTitleTextColour"));
    questText_ = AppendNew<AdvancedLabel>(*scroll_);
    questText_->SetX(10.0f);
    questText_->SetWidth(880.0f);
    // Only the height follows the text; the width stays at the 880 set above.
    questText_->SetAutoSize(false, true);
    questText_->SetFont(WindowFont(L"$fontName", L"$globalFontSizeNormal"));
    questText_->SetForegroundColour(WindowColour(L"$globalTextColour"));
}

QuestDetailPanel::~QuestDetailPanel()
{
    // Takes the panel off the player's listeners before it goes away; the null path returns
    // without a refresh.
    SetPlayer(nullptr);
}

void QuestDetailPanel::SetPlayer(Game::Player* player)
{
    // Leaving the old player first means that setting the same player again doesn't register the
    // panel twice.
    if (player_ != nullptr) player_->RemoveListener(this);
    player_ = player;
    if (player_ == nullptr) return;
    player_->AddListener(this);
    Refresh();
}

// Quest and player may be set in either order: the state's text appears once both are there. An
// empty quest clears both labels.
void QuestDetailPanel::SetQuest(Data::RowRef<Data::Quest_Row> quest)
{
    quest_ = std::move(quest);
    Refresh();
}

void QuestDetailPanel::Refresh()
{
    // Cleared first, so an early return below leaves no text of an earlier quest: without a player
    // or a current state only the title shows.
    questTitle_->SetText(L"");
    questText_->SetText(L"");
    if (quest_) questTitle_->SetText(std::wstring(quest_->Text));
    if (player_ == nullptr) return;
    const Data::RowRef<Data::QuestStates_Row> state = FindCurrentQuestState(player_, quest_, difficulty_);
    if (!state) return;
    questText_->SetText(QuestStateText(*state));
    // The title must be sized before its height is read: at y 10 with a height of 24, the text
    // starts at 10 + 24 + 10 = 44.
    questTitle_->ApplyAutoLayout();
    questText_->SetY(questTitle_->GetY() + questTitle_->GetHeight() + 10.0f);
}

std::wstring QuestDetailPanel::QuestStateText(const Data::QuestStates_Row& state) const
{
    // Uses the same difficulty that chose the state in Refresh, so state and reward belong
    // together.
    return Data::QuestRewardLine(state, *states_, *rewards_, *difficulties_, difficulty_);
}

}  // namespace UI
