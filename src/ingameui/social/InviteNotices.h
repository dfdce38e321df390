// The notices of another player's friend invitation, party invitation and trade request
// in the HUD's notice column: the sender's account line (its info text says what came),
// the sender's character bar and an Accept / Decline bar. Each answers through the
// session and closes once the session shows the invitation answered or withdrawn.
#pragma once

#include "ingameui/windows/NotificationPopup.h"
#include "network/SharedRecords.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Network {
class InstanceSession;
struct PartyRecord;
}  // namespace Network

namespace UI {

class AccountLine;
class CharacterBar;
class InvitationNotice;
class VerticalLayout;

class SocialNotice : public NotificationPopup {
public:
    static constexpr float kLineWidth = 594.0f;

    ~SocialNotice() override;
    std::unique_ptr<Control> Clone() const override { return nullptr; }

    // The account line's info text.
    void GetText(std::wstring& text) const override;
    void OnEnabledChanged() override;

    AccountLine& Line() const { return *line_; }
    CharacterBar& Bar() const { return *bar_; }
    InvitationNotice& Answers() const { return *answers_; }
    Network::InstanceSession* Session() const { return session_; }

protected:
    SocialNotice(const std::wstring& account, const std::wstring& infoText);
    // Binds the line and the bar and passes the enabled state on to the answers.
    void BindWidgets(Network::InstanceSession* session);
    void Close() { Closed.Invoke(this); }
    virtual void Accept() = 0;
    virtual void Decline() = 0;

    Network::InstanceSession* session_ = nullptr;

private:
    VerticalLayout* layout_ = nullptr;
    AccountLine* line_ = nullptr;
    CharacterBar* bar_ = nullptr;
    InvitationNotice* answers_ = nullptr;
};

class FriendInviteNotice : public SocialNotice {
public:
    FriendInviteNotice(Network::InstanceSession* session, const std::wstring& inviter);
    ~FriendInviteNotice() override;
    void SetSession(Network::InstanceSession* session) override;
    const std::wstring& Inviter() const { return inviter_; }

private:
    void Accept() override;
    void Decline() override;
    void OnFriendChanged(const std::wstring& account, const bool& isFriend, const bool& isInvitation);
    void OnFriendRemoved(const std::wstring& account);

    std::wstring inviter_;
};

class PartyInviteNotice : public SocialNotice {
public:
    PartyInviteNotice(Network::InstanceSession* session, const std::wstring& leaderAccount, uint32_t partyId);
    ~PartyInviteNotice() override;
    void SetSession(Network::InstanceSession* session) override;
    uint32_t PartyId() const { return partyId_; }

private:
    void Accept() override;
    void Decline() override;
    void OnInvitationsChanged(const std::vector<Network::PartyRecord>& invitations);

    uint32_t partyId_ = 0;
};

class TradeRequestNotice : public SocialNotice {
public:
    TradeRequestNotice(Network::InstanceSession* session, const std::wstring& account,
                       Network::TradeRequestRecord request);
    ~TradeRequestNotice() override;
    void SetSession(Network::InstanceSession* session) override;
    // An ignored request is declined when the column lets the notice go.
    void OnExpired() override;
    const Network::TradeRequestRecord& Request() const { return request_; }
    bool Answered() const { return answered_; }

private:
    void Accept() override;
    void Decline() override;
    void OnTradeChanged(const Network::TradeRequestRecord& record);
    void OnTradeEnded(const uint32_t& requestId, const uint8_t& reason);

    Network::TradeRequestRecord request_;
    bool answered_ = false;
};

}  // namespace UI
