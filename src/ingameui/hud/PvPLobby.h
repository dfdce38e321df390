// The two small windows of the PvP lobby: PvPMatchList ("PvP Matches"), one PvPMatchRow
// per match the server offers with its name, level cap, queue and a Join button (dimmed
// with the reasons in a tooltip when the local player may not join), and
// MatchmakingWindow ("Matchmaking"), the queue status with a Cancel button. Match and
// character names come from the server: they are written into markup as they are, and
// the markup parser shows whatever it does not understand as plain text.
#pragma once

#include "network/SharedRecords.h"
#include "ui/Frame.h"
#include "ui/text/MarkupFormatter.h"
#include "app/CallbackList.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Network {
class InstanceSession;
}

namespace UI {

class AdvancedLabel;
class Button;
class ControlListBox;
class Picture;

// Whether the local player may join a match, and why not.
struct PvPJoinCheck {
    bool levelOk = true;
    bool difficultyOk = true;
    bool partyOk = true;
    bool CanJoin() const { return levelOk && difficultyOk && partyOk; }
};
// `completedDifficulty(d)` tells whether the player has completed difficulty d (0-based);
// `partyInArea` counts the area's players of the local party.
PvPJoinCheck CheckPvPMatch(const Network::PvpMatchRecord& match, int32_t level, bool completedDifficulty,
                           uint32_t partyInArea);
// "You cannot join this PvP match because:" and a line per failed check, in order.
std::wstring PvPJoinBlockedText(const PvPJoinCheck& check);

// A plain text and the colours of its stretches.
struct ColouredText {
    std::wstring text;
    std::vector<ColouredRun> runs;
};
// The matchmaking status: "Finding match for " + the name + "..." and the other players,
// the name and the count in the value colour. The name is the server's: plain text.
ColouredText MatchmakingStatusText(const std::wstring& matchName, uint32_t otherPlayers, uint32_t valueColour);

class PvPMatchRow : public Frame {
public:
    static constexpr float kRowWidth = 574.0f;
    static constexpr float kNameWidth = 0.5f * kRowWidth;
    static constexpr float kLevelCapWidth = 0.2205f * kRowWidth;
    static constexpr float kQueueWidth = 0.2205f * kRowWidth;
    static constexpr float kJoinWidth = 0.158f * kRowWidth;

    // Throws Resource::Exception when the row's background is not defined.
    PvPMatchRow(const Network::PvpMatchRecord& match, bool canJoin, uint32_t index);
    ~PvPMatchRow() override;

    std::unique_ptr<Control> Clone() const override;

    // Raised by the Join button with the row's index.
    Utility::CallbackList<uint32_t> Join;

    uint32_t Index() const { return index_; }
    AdvancedLabel& NameLabel() const { return *name_; }
    AdvancedLabel& LevelCapLabel() const { return *levelCap_; }
    AdvancedLabel& QueueLabel() const { return *queue_; }
    Button& JoinButton() const { return *join_; }

private:
    Network::PvpMatchRecord match_;
    uint32_t index_ = 0;
    AdvancedLabel* name_ = nullptr;
    AdvancedLabel* levelCap_ = nullptr;
    AdvancedLabel* queue_ = nullptr;
    Button* join_ = nullptr;
};

class PvPMatchList : public Frame {
public:
    static constexpr float kWidth = 701.0f;
    static constexpr float kListWidth = 671.0f;

    PvPMatchList();
    ~PvPMatchList() override;

    std::unique_ptr<Control> Clone() const override { return std::make_unique<PvPMatchList>(); }

    // Requests go through the session; null unbinds (nothing is sent).
    void SetSession(Network::InstanceSession* session) { session_ = session; }
    Network::InstanceSession* Session() const { return session_; }
    void SetMatches(const std::vector<Network::PvpMatchRecord>& matches) { matches_ = matches; }
    const std::vector<Network::PvpMatchRecord>& Matches() const { return matches_; }
    // One row per match, checked against the session's local player.
    void Rebuild();
    // Asks to join the match at the index and hides the list.
    void JoinMatch(uint32_t index);
    // Ends the interaction and hides the list.
    void Cancel();

    ControlListBox& List() const { return *list_; }
    PvPMatchRow* Row(size_t index) const;
    Button& CancelButton() const { return *cancel_; }

private:
    Network::InstanceSession* session_ = nullptr;
    std::vector<Network::PvpMatchRecord> matches_;
    Frame* header_ = nullptr;
    Picture* divider_ = nullptr;
    Button* cancel_ = nullptr;
    ControlListBox* list_ = nullptr;
};

class MatchmakingWindow : public Frame {
public:
    static constexpr float kWidth = 701.0f;
    static constexpr float kCancelWidth = 170.0f;

    MatchmakingWindow();
    ~MatchmakingWindow() override;

    std::unique_ptr<Control> Clone() const override { return std::make_unique<MatchmakingWindow>(); }

    void SetSession(Network::InstanceSession* session) { session_ = session; }
    Network::InstanceSession* Session() const { return session_; }
    // Fills the status and shows the window; nothing without a session.
    void SetStatus(const std::wstring& matchName, uint32_t otherPlayers);
    // Leaves the queue; the owner hides the window when the server answers.
    void Cancel();

    AdvancedLabel& StatusLabel() const { return *status_; }
    Button& CancelButton() const { return *cancel_; }

private:
    Network::InstanceSession* session_ = nullptr;
    AdvancedLabel* status_ = nullptr;
    // The colours of the status text now shown.
    std::shared_ptr<std::vector<ColouredRun>> statusRuns_ = std::make_shared<std::vector<ColouredRun>>();
    Picture* divider_ = nullptr;
    Button* cancel_ = nullptr;
};

}  // namespace UI
