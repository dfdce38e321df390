// VoteWindow: a question the server puts to the players of an instance, with its reward
// filled in, one line per voter with that voter's current choice, and two buttons that
// send the player's answer. Each vote state from the server rebuilds it; a state without
// a vote type hides it. It has no title bar and no close button.
#pragma once

#include "data/DataTable.h"
#include "data/QuestTables.h"
#include "network/SharedRecords.h"
#include "ui/Frame.h"
#include "ui/ImageReference.h"

#include <cstdint>

namespace Network {
class InstanceSession;
}

namespace UI {

class AdvancedLabel;
class Button;

class VoteWindow : public Frame {
public:
    static constexpr uint32_t kOwnLineColour = 0xFF9FFBFBu;
    static constexpr uint32_t kOutlineColour = 0xFF000000u;
    static constexpr float kWidth = 900.0f;
    static constexpr float kFirstButtonX = 17.0f;
    static constexpr float kSecondButtonX = 623.0f;
    static constexpr float kButtonY = 11.0f;

    // Takes the vote type and vote state tables of the default resource manager and the
    // separator and button frame art (a missing image throws Resource::Exception).
    VoteWindow();
    ~VoteWindow() override;

    std::unique_ptr<Control> Clone() const override { return nullptr; }

    // Hides the window and moves the vote-state subscription to the session (null: none).
    void BindSession(Network::InstanceSession* session);
    // Keeps the state; a vote type rebuilds and shows the window, none hides it as it is.
    void OnVoteState(const Network::VoteState& state);
    // Rebuilds every child from the last state; nothing without a session. A vote type
    // without a row leaves the window empty and hidden.
    void Rebuild(Control* = nullptr);

    const Network::VoteState& CurrentVote() const { return currentVote_; }
    Button* FirstButton() const { return firstButton_; }
    Button* SecondButton() const { return secondButton_; }
    AdvancedLabel* Question() const { return question_; }

private:
    void OnButtonClicked(Control* button);

    Data::TableHandle<Data::VoteType_Row> voteTypes_;
    Data::TableHandle<Data::VoteState_Row> voteStates_;
    ImageReference separatorArt_;
    ImageReference buttonFrameArt_;
    Network::InstanceSession* session_ = nullptr;
    Network::VoteState currentVote_;
    AdvancedLabel* question_ = nullptr;
    Button* firstButton_ = nullptr;
    Button* secondButton_ = nullptr;
};

}  // namespace UI
