/*
 * Turns the last vote state received from the session into a column of controls and sends button
 * presses back as votes. BindSession attaches the state event, and OnVoteState stores the state
 * and calls Rebuild, which a screen resize also triggers, so the layout comes from the stored
 * state and not from the event. Rebuild deletes the old controls and places new ones from top to
 * bottom, using measured heights. The button pointers link the steps: OnVoteState shows the window
 * only if they were set, and OnButtonClicked tells the answers apart by them.
 */
#include "ingameui/windows/VoteWindow.h"

#include "app/Log.h"
#include "data/CharacterTables.h"
#include "ingame/ClientWorld.h"
#include "ingameui/windows/InGameWindow.h"
#include "ingameui/windows/WindowConstants.h"
#include "network/instance/InstanceSession.h"
#include "objects/GameObject.h"
#include "objects/Player.h"
#include "objects/types/ComponentLookup.h"
#include "Resource/ResourceManager.h"
#include "ui/ControlTypes.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/Label.h"
#include "ui/controls/Picture.h"

namespace UI {

namespace {

constexpr uint32_t kVoteLogSite = 0;

AdvancedLabel* AddOutlinedLabel(Control& parent, const FontDescription& font, const std::wstring& text,
                                uint32_t colour)
{
    AdvancedLabel* label = AppendNew<AdvancedLabel>(parent);
    label->SetFont(font);
    label->SetAutoSize(true, true);
    label->SetForegroundColour(colour);
    label->SetOutlineColour(VoteWindow::kOutlineColour);
    label->SetText(text);
    return label;
}

// The local player's name, or none when the player has no Player component.
const std::wstring* LocalPlayerName(Network::InstanceSession& session)
{
    const Game::Player* player = session.World().LocalPlayerComponent();
    return player != nullptr ? &player->Name() : nullptr;
}

}  // namespace

VoteWindow::VoteWindow()
    : voteTypes_(Data::GetVoteTypeTable(Resource::GetDefaultResourceManager())),
      voteStates_(Data::GetVoteStateTable(Resource::GetDefaultResourceManager())),
      separatorArt_(GetImageReference(UiArt(L"Separator"))),
      buttonFrameArt_(GetImageReference(UiArt(L"ButtonFrame")))
{
    SetAutoSize(false, true);
    SetMouseEnabled(true);
    ScreenResized.Add(this, &VoteWindow::Rebuild);
    SetBackgroundColour(WindowColour(L"$globalBackgroundColour"));
    SetWidth(kWidth);
}

VoteWindow::~VoteWindow()
{
    // Binding to null removes the handler from the session, which could otherwise call into a
    // destroyed window.
    BindSession(nullptr);
}

void VoteWindow::BindSession(Network::InstanceSession* session)
{
    SetVisible(false);
    // The handler must leave the old session before session_ is overwritten, since the old pointer
    // is the only way to reach that subscription.
    if (session_ != nullptr) session_->VoteStateReceived.Remove(this, &VoteWindow::OnVoteState);
    session_ = session;
    if (session_ != nullptr) session_->VoteStateReceived.Add(this, &VoteWindow::OnVoteState);
}

void VoteWindow::OnVoteState(const Network::VoteState& state)
{
    currentVote_ = state;
    if (currentVote_.voteType == 0) {
        SetVisible(false);
        return;
    }
    Rebuild();
    // A vote type without a row leaves nothing to show.
    SetVisible(firstButton_ != nullptr);
}

void VoteWindow::Rebuild(Control*)
{
    // This return comes before the deletion, so without a session the existing controls stay in
    // place.
    if (session_ == nullptr) return;
    const std::wstring* ownName = LocalPlayerName(*session_);
    Children().DeleteAllOfType(kAnyControlType, true);
    // The three pointers refer to children just deleted. Clearing them here means that the early
    // returns below leave no dangling pointer, and that OnVoteState sees a null firstButton_.
    question_ = nullptr;
    firstButton_ = secondButton_ = nullptr;
    if (currentVote_.voteType == 0) return;
    const Data::RowRef<Data::VoteType_Row> row = Data::VoteTypeByNumber(*voteTypes_, currentVote_.voteType);
    if (!row) {
        Utility::LogMessage(L"Vote of type " + std::to_wstring(currentVote_.voteType) + L" without a row; not shown",
                            kVoteLogSite, Utility::LogLevel::Warn);
        return;
    }
    const FontDescription font = WindowFont(L"$fontName", L"$globalFontSizeNormal");

    // The separator is appended before the question but gets its vertical position only after the
    // question's text and width have settled its height.
    Picture* separator = AppendNew<Picture>(*this);
    separator->SetHorizontalAnchor(kAnchorCentre, 0.0f);
    separator->SetImage(separatorArt_, true);

    const Game::CurrentArea* area = session_->World().GetCurrentArea();
    auto& resources = Resource::GetDefaultResourceManager();
    const std::wstring text =
        Data::VoteText(*row, *Data::GetQuestStaticRewardsTable(resources), *Data::GetDifficultiesTable(resources),
                       area != nullptr ? area->difficultyIndex : 0);
    question_ = AddOutlinedLabel(*this, font, text, WindowColour(L"$globalTextColour"));
    // Replaces the automatic width set by the helper with a fixed one, while the height still
    // follows the text. From x = 8, a width of 881 ends at 889 of the window's 900.
    question_->SetAutoSize(false, true);
    question_->SetWidth(881.0f);
    question_->SetPosition(8.0f, 8.0f);

    separator->SetY(question_->GetY() + question_->GetHeight() + 8.0f);
    float y = separator->GetY() + separator->GetHeight() + 8.0f;
    const uint32_t otherColour = WindowColour(L"$globalLabelTextColour");
    for (const Network::Voter& voter : currentVote_.voters) {
        const Data::RowRef<Data::VoteState_Row> state = Data::VoteStateByNumber(*voteStates_, voter.state);
        // An unknown state number gives an empty choice text, and the voter keeps a line.
        const std::wstring stateText = state ? std::wstring(state->Text) : std::wstring();
        const uint32_t colour = ownName != nullptr && voter.name == *ownName ? kOwnLineColour : otherColour;
        AdvancedLabel* name = AddOutlinedLabel(*this, font, voter.name, colour);
        name->SetPosition(8.0f, y);
        AdvancedLabel* choice = AddOutlinedLabel(*this, font, stateText, colour);
        choice->SetY(y);
        choice->SetHorizontalAnchor(kAnchorInsideRight, 8.0f);
        // The running y ends below the last voter, or just below the separator when there are no
        // voters, and the button frame is placed from it.
        y += name->GetHeight();
    }

    Frame* buttons = AppendNew<Frame>(*this);
    buttons->SetBackgroundImage(buttonFrameArt_);
    buttons->SetSize(buttonFrameArt_.Width(), buttonFrameArt_.Height());
    buttons->SetY(y + 8.0f);

    // The lock disables both buttons but leaves them visible.
    const bool enabled = currentVote_.buttonsLocked == 0;
    const std::wstring texts[2] = {std::wstring(row->AcceptText), std::wstring(row->DeclineText)};
    const float xs[2] = {kFirstButtonX, kSecondButtonX};
    Button* made[2] = {};
    for (size_t i = 0; i < 2; ++i) {
        made[i] = AppendNew<Button>(*buttons);
        made[i]->SetFont(font);
        made[i]->SetSize(255.0f, WindowNumber(L"$buttonHeight"));
        made[i]->SetText(texts[i]);
        made[i]->SetEnabled(enabled);
        made[i]->SetPosition(xs[i], kButtonY);
        made[i]->Clicked.Add(this, &VoteWindow::OnButtonClicked);
    }
    // Set only once both buttons exist, so a non-null firstButton_ means that the whole layout was
    // built.
    firstButton_ = made[0];
    secondButton_ = made[1];
}

void VoteWindow::OnButtonClicked(Control* button)
{
    if (session_ == nullptr) return;
    // The first button carries the accept text and sends 1, the second carries the decline text
    // and sends 0.
    if (button == firstButton_) session_->Vote(1);
    else if (button == secondButton_) session_->Vote(0);
}

}  // namespace UI
