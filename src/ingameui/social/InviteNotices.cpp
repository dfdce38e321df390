// The friend, party and trade notices.
#include "ingameui/social/InviteNotices.h"

#include "ingameui/social/SocialWidgets.h"
#include "ingameui/windows/InvitationNotice.h"
#include "ingameui/windows/WindowConstants.h"
#include "network/instance/InstanceSession.h"
#include "ui/controls/LayoutFrames.h"

#include <algorithm>
#include <utility>

namespace UI {

// ---- SocialNotice

SocialNotice::SocialNotice(const std::wstring& account, const std::wstring& infoText)
{
    // The line, the bar and the answers are stacked in one vertical layout that sizes itself to
    // them. The line and the bar start without a session because the derived constructor binds one
    // through SetSession once this body is done.
    SetAutoSize(true, true);
    SetPropagateProperties(false);
    layout_ = AppendNew<VerticalLayout>(*this);
    layout_->SetAutoSize(true, true);
    line_ = AppendNew<AccountLine>(*layout_, account, nullptr, AccountLine::kKeepInfoText);
    line_->SetInfoText(infoText);
    line_->Refresh();
    line_->SetWidth(kLineWidth);
    bar_ = AppendNew<CharacterBar>(*layout_, account, nullptr, 0u);
    answers_ = AppendNew<InvitationNotice>(*layout_, L"", L"");
    // Anything narrower than the account line is moved to its right edge, keeping its own anchor
    // offset. The comparison needs the line's final width, so SetWidth has to come before it.
    for (Control* below : {static_cast<Control*>(bar_), static_cast<Control*>(answers_)})
        if (line_->GetWidth() > below->GetWidth()) below->SetHorizontalAnchor(kAnchorInsideRight, below->GetAnchorOffset());
    // The handlers call the virtual Accept and Decline when a button is pressed, by which time the
    // derived notice is complete and its override runs.
    answers_->Accepted.AddFixed([this] { Accept(); });
    answers_->Declined.AddFixed([this] { Decline(); });
}

SocialNotice::~SocialNotice() = default;

void SocialNotice::GetText(std::wstring& text) const { text = line_->GetInfoText(); }

void SocialNotice::OnEnabledChanged()
{
    NotificationPopup::OnEnabledChanged();
    answers_->SetEnabled(IsEnabled());
}

// Called at the end of each notice's SetSession, so the widgets follow the same session as the
// notice. A null session is passed on to them as well.
void SocialNotice::BindWidgets(Network::InstanceSession* session)
{
    line_->SetSession(session);
    bar_->SetSession(session);
    answers_->SetEnabled(IsEnabled());
}

// ---- FriendInviteNotice

FriendInviteNotice::FriendInviteNotice(Network::InstanceSession* session, const std::wstring& inviter)
    : SocialNotice(inviter, L"sent you a friend invite"), inviter_(inviter)
{
    // session_ is still null here, so this first call has nothing to remove and just subscribes.
    SetSession(session);
}

// Unsubscribes while inviter_ and the base's widgets still exist: the handlers read the one and
// BindWidgets uses the others. Left to the base destructor, this class's handlers could no longer
// be reached.
FriendInviteNotice::~FriendInviteNotice() { SetSession(nullptr); }

void FriendInviteNotice::SetSession(Network::InstanceSession* session)
{
    // The old session's handlers go before session_ is overwritten, or that session would go on
    // calling this notice. Passing the same session again removes and adds once, so each event
    // still has one handler.
    if (session_ != nullptr) {
        session_->FriendUpdated.Remove(this, &FriendInviteNotice::OnFriendChanged);
        session_->FriendRemoved.Remove(this, &FriendInviteNotice::OnFriendRemoved);
    }
    session_ = session;
    if (session_ != nullptr) {
        session_->FriendUpdated.Add(this, &FriendInviteNotice::OnFriendChanged);
        session_->FriendRemoved.Add(this, &FriendInviteNotice::OnFriendRemoved);
    }
    BindWidgets(session_);
}

void FriendInviteNotice::Accept()
{
    // The notice closes at once, without waiting for the session's report, and also when there is
    // no session to answer through.
    if (session_ != nullptr) session_->AcceptFriend(inviter_);
    Close();
}

void FriendInviteNotice::Decline()
{
    // An invitation is turned down with the same call that removes a friend, keyed by the
    // inviter's account.
    if (session_ != nullptr) session_->RemoveFriend(inviter_);
    Close();
}

void FriendInviteNotice::OnFriendChanged(const std::wstring& account, const bool& isFriend, const bool&)
{
    // Updates for other accounts are ignored, and so is one that still reports the inviter as not
    // a friend: the invitation is then open.
    if (account == inviter_ && isFriend) Close();
}

void FriendInviteNotice::OnFriendRemoved(const std::wstring& account)
{
    if (account == inviter_) Close();
}

// ---- PartyInviteNotice

PartyInviteNotice::PartyInviteNotice(Network::InstanceSession* session, const std::wstring& leaderAccount,
                                     uint32_t partyId)
    : SocialNotice(leaderAccount, L"sent you a party invite"), partyId_(partyId)
{
    SetSession(session);
}

PartyInviteNotice::~PartyInviteNotice() { SetSession(nullptr); }

void PartyInviteNotice::SetSession(Network::InstanceSession* session)
{
    // Same order as for the friend notice: leave the old session, store the new one, then
    // subscribe.
    if (session_ != nullptr) session_->InvitationsChanged.Remove(this, &PartyInviteNotice::OnInvitationsChanged);
    session_ = session;
    if (session_ != nullptr) session_->InvitationsChanged.Add(this, &PartyInviteNotice::OnInvitationsChanged);
    BindWidgets(session_);
}

void PartyInviteNotice::Accept()
{
    if (session_ != nullptr) session_->JoinParty(partyId_);
    Close();
}

void PartyInviteNotice::Decline()
{
    // Declining goes out as leaving the party, though it was never joined from here; the party id
    // names the invitation.
    if (session_ != nullptr) session_->LeaveParty(partyId_);
    Close();
}

void PartyInviteNotice::OnInvitationsChanged(const std::vector<Network::PartyRecord>& invitations)
{
    // The event carries the whole list of invitations, so absence from it means answered or
    // withdrawn. With partyId_ 7, a list of parties 3 and 7 keeps the notice open, while a list of
    // 3 alone or an empty list closes it.
    const bool pending = std::any_of(invitations.begin(), invitations.end(),
                                     [this](const Network::PartyRecord& party) { return party.id == partyId_; });
    if (!pending) Close();
}

// ---- TradeRequestNotice

TradeRequestNotice::TradeRequestNotice(Network::InstanceSession* session, const std::wstring& account,
                                       Network::TradeRequestRecord request)
    : SocialNotice(account, L"sent you a trade request"), request_(std::move(request))
{
    SetSession(session);
}

TradeRequestNotice::~TradeRequestNotice() { SetSession(nullptr); }

void TradeRequestNotice::SetSession(Network::InstanceSession* session)
{
    // A request belongs to its session: moving to another one ends it.
    if (session != session_) Close();
    // Runs even when the session is unchanged: the handlers are then removed and added again,
    // which leaves one of each.
    if (session_ != nullptr) {
        session_->TradeRequestUpdated.Remove(this, &TradeRequestNotice::OnTradeChanged);
        session_->TradeEnded.Remove(this, &TradeRequestNotice::OnTradeEnded);
    }
    session_ = session;
    if (session_ != nullptr) {
        session_->TradeRequestUpdated.Add(this, &TradeRequestNotice::OnTradeChanged);
        session_->TradeEnded.Add(this, &TradeRequestNotice::OnTradeEnded);
    }
    BindWidgets(session_);
}

void TradeRequestNotice::Accept()
{
    // Unlike the friend and party notices, this one stays open after accepting, until
    // OnTradeChanged or OnTradeEnded closes it. Without a session the press does nothing, and
    // answered_ stays false.
    if (answered_ || session_ == nullptr) return;
    // The one answer shown before the server's: a second press must not accept twice.
    answered_ = true;
    session_->AcceptTradeRequest(request_.requestId);
}

void TradeRequestNotice::Decline()
{
    // Declining answers too: the column's later dismissal must not decline a second time.
    if (!answered_ && session_ != nullptr) {
        answered_ = true;
        session_->SendValue70(request_.requestId);
    }
    // Closes whether or not anything was sent, so a press after accepting dismisses the notice
    // without sending a decline.
    Close();
}

void TradeRequestNotice::OnExpired()
{
    // Sends the same message as Decline for a request nobody answered. It does not call Close,
    // since the column is already letting the notice go.
    if (!answered_ && session_ != nullptr) session_->SendValue70(request_.requestId);
}

// A request the session reports accepted or ended is answered: the column's dismissal
// must not decline (and so cancel) it afterwards.
void TradeRequestNotice::OnTradeChanged(const Network::TradeRequestRecord& record)
{
    // Bit 0 of flags marks the request as accepted. A record for this request with flags 2 leaves
    // the notice open, one with flags 3 closes it.
    if (record.requestId != request_.requestId || (record.flags & 1u) == 0) return;
    answered_ = true;
    Close();
}

void TradeRequestNotice::OnTradeEnded(const uint32_t& requestId, const uint8_t&)
{
    // Any end of this request closes the notice; the reason is not looked at.
    if (requestId != request_.requestId) return;
    answered_ = true;
    Close();
}

}  // namespace UI
