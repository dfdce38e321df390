// FriendsList: the friend map as three categories of rows.
#include "ingameui/social/FriendsList.h"

#include "app/Strings.h"
#include "ingameui/FormatNumber.h"
#include "ingameui/social/SocialWidgets.h"
#include "ingameui/windows/InvitationNotice.h"
#include "ingameui/windows/WindowConstants.h"
#include "network/instance/InstanceSession.h"
#include "ui/controls/Label.h"
#include "ui/controls/LayoutFrames.h"
#include "ui/controls/ScrollableFrame.h"

#include <algorithm>
#include <memory>

namespace UI {

namespace {

constexpr const wchar_t* kTitles[] = {
    L"- <colour:rgb(255,255,255)>{#} Online -",
    L"- <colour:rgb(255,255,255)>{#} Invitations Received -",
    L"- <colour:rgb(255,255,255)>{#} Offline -",
};

std::wstring Title(const wchar_t* pattern, size_t count)
{
    std::wstring text = pattern;
    const std::wstring number = FormatNumber(static_cast<long double>(count));
    for (size_t at = text.find(L'#'); at != std::wstring::npos; at = text.find(L'#', at + number.size()))
        text.replace(at, 1, number);
    return text;
}

}  // namespace

FriendsList::FriendsList(Network::InstanceSession* session) : session_(session)
{
    SetAutoSpan(true, true);
    SetPropagateProperties(false);
    layout_ = AddScrollingList(*this, &scroll_);
    for (SocialCategory*& category : categories_) category = AppendNew<SocialCategory>(*layout_);
    UpdateTitles();

    if (session_ == nullptr) return;
    session_->FriendUpdated.Add(this, &FriendsList::OnFriendChanged);
    session_->FriendRemoved.Add(this, &FriendsList::OnFriendRemoved);
    session_->KnownPlayerUpdated.Add(this, &FriendsList::OnPlayerChanged);
    for (const auto& [account, flags] : session_->Friends()) Route(account, flags.first, FindAccount(session_, account));
    UpdateTitles();
}

FriendsList::~FriendsList()
{
    if (session_ != nullptr) {
        session_->FriendUpdated.Remove(this, &FriendsList::OnFriendChanged);
        session_->FriendRemoved.Remove(this, &FriendsList::OnFriendRemoved);
        session_->KnownPlayerUpdated.Remove(this, &FriendsList::OnPlayerChanged);
    }
}

SocialCategory& FriendsList::CategoryOf(Category category) const { return *categories_[static_cast<size_t>(category)]; }

Control* FriendsList::RowOf(const std::wstring& account) const
{
    const auto found = rows_.find(account);
    return found == rows_.end() ? nullptr : found->second.control;
}

std::vector<std::wstring> FriendsList::Accounts(Category category) const
{
    std::vector<std::wstring> names;
    for (const Control* row : CategoryOf(category).List().Children().List()) names.push_back(row->GetName());
    return names;
}

FriendsList::Category FriendsList::CategoryFor(bool isFriend, const Network::KnownPlayerRecord* record)
{
    if (!isFriend) return Category::Invitations;
    return record != nullptr && record->online != 0 ? Category::Online : Category::Offline;
}

void FriendsList::Route(const std::wstring& account, bool isFriend, const Network::KnownPlayerRecord* record)
{
    switch (CategoryFor(isFriend, record)) {
    case Category::Invitations: AddInvitationRow(account); break;
    case Category::Online: AddOnlineRow(account); break;
    case Category::Offline: AddOfflineRow(account); break;
    }
}

FriendsList::Row* FriendsList::CreateRow(const std::wstring& account, Category category)
{
    VerticalLayout& list = CategoryOf(category).List();
    if (const auto existing = rows_.find(account); existing != rows_.end()) {
        if (existing->second.category == category) return nullptr;
        RemoveRow(account);
    }
    auto* control = AppendNew<VerticalLayout>(list);
    control->SetName(account);
    control->SetWidth(list.GetWidth());
    control->SetAutoSpan(true, false);
    control->SetAutoSize(false, true);
    Row& row = rows_[account];
    row = {control, category, nullptr, nullptr};
    return &row;
}

void FriendsList::AddLine(Row& row, const std::wstring& account, uint32_t flags)
{
    auto* line = AppendNew<AccountLine>(*row.control, account, nullptr, flags);
    line->SetWidth(row.control->GetWidth());
    line->SetAutoSpan(true, false);
    linesToBind_.push_back(line);
    row.line = line;
}

void FriendsList::AddBar(Row& row, const std::wstring& account)
{
    auto* bar = AppendNew<CharacterBar>(*row.control, account, nullptr,
                                        CharacterBar::kLeftCap | CharacterBar::kRightCap | CharacterBar::kLeagueArt |
                                            CharacterBar::kTakesMouse);
    barsToBind_.push_back(bar);
    row.bar = bar;
}

void FriendsList::AddOnlineRow(const std::wstring& account)
{
    Row* row = CreateRow(account, Category::Online);
    if (row == nullptr) return;
    AddLine(*row, account, AccountLine::kRightCap | AccountLine::kOptionsButton);
    AddBar(*row, account);
}

void FriendsList::AddOfflineRow(const std::wstring& account)
{
    Row* row = CreateRow(account, Category::Offline);
    if (row == nullptr) return;
    AddLine(*row, account, AccountLine::kRightCap | AccountLine::kOptionsButton);
}

void FriendsList::AddInvitationRow(const std::wstring& account)
{
    Row* row = CreateRow(account, Category::Invitations);
    if (row == nullptr) return;
    AddLine(*row, account, AccountLine::kRightCap);
    AddBar(*row, account);
    auto* answer = AppendNew<InvitationNotice>(*row->control, L"", L"");
    answer->SetHorizontalAnchor(kAnchorCentre, 0.0f);
    // Neither answer changes the list: the row goes when the session reports the change.
    const auto name = std::make_shared<const std::wstring>(account);
    answer->Accepted.AddFixed([this, name] {
        if (session_ != nullptr) session_->AcceptFriend(*name);
    });
    answer->Declined.AddFixed([this, name] {
        if (session_ != nullptr) session_->RemoveFriend(*name);
    });
}

void FriendsList::RemoveRow(const std::wstring& account)
{
    const auto found = rows_.find(account);
    if (found == rows_.end()) return;
    toDelete_.push_back(found->second.control);
    rows_.erase(found);
}

void FriendsList::OnFriendChanged(const std::wstring& account, const bool& isFriend, const bool&)
{
    Route(account, isFriend, FindAccount(session_, account));
    UpdateTitles();
}

void FriendsList::OnFriendRemoved(const std::wstring& account) { RemoveRow(account); }

void FriendsList::OnPlayerChanged(const Network::KnownPlayerRecord& now, const Network::KnownPlayerRecord&)
{
    if (session_ == nullptr) return;
    // An account without a row is not listed; a listed one is a friend unless its row
    // stands among the invitations.
    auto found = rows_.find(now.playerName);
    if (found == rows_.end()) return;
    // A row already in its category stays; another is made there.
    const bool isFriend = found->second.category != Category::Invitations;
    if (found->second.category != CategoryFor(isFriend, &now)) {
        Route(now.playerName, isFriend, &now);
        found = rows_.find(now.playerName);
    }
    // Only the changed player's row follows the change, from the record it came with; a
    // row just made refreshes when it is bound at the next update.
    if (found != rows_.end()) {
        const Row& row = found->second;
        if (row.line != nullptr && row.line->Session() == session_) row.line->Refresh(&now);
        if (row.bar != nullptr && row.bar->Session() == session_) row.bar->Refresh(&now);
    }
    UpdateTitles();
}

void FriendsList::Update(float now, float elapsed)
{
    Frame::Update(now, elapsed);
    // Bound here, not where they were made: binding adds to the very events whose
    // dispatch made them.
    std::vector<AccountLine*> lines;
    lines.swap(linesToBind_);
    // The list routes each change to the changed player's row itself.
    for (AccountLine* line : lines) line->SetSession(session_, false);
    std::vector<CharacterBar*> bars;
    bars.swap(barsToBind_);
    for (CharacterBar* bar : bars) bar->SetSession(session_, false);
    if (toDelete_.empty()) return;
    std::vector<Control*> rows;
    rows.swap(toDelete_);
    for (Control* row : rows)
        if (Control* parent = row->GetParent()) parent->Children().Delete(row);
    UpdateTitles();
}

void FriendsList::UpdateTitles()
{
    for (size_t i = 0; i < 3; ++i) {
        const auto count = static_cast<size_t>(categories_[i]->List().Children().Count());
        if (count == titleCounts_[i]) continue;
        titleCounts_[i] = count;
        categories_[i]->SetTitle(Title(kTitles[i], count));
    }
}

}  // namespace UI
