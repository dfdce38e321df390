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
#include <functional>
#include <memory>
#include <utility>

namespace UI {

namespace {

// Keeps one row for each listed account and moves it between three categories as the session
// reports changes. A friend or player event goes through Route, which picks the category, and
// CreateRow, which queues any row in another category for removal and registers the new one in a
// hash table of accounts. New lines and bars start without a session and wait in queues, and
// dropped controls wait in toDelete_. Update then binds the new widgets first and deletes the
// dropped rows second, an order the code depends on. Titles count the controls in each list, so a
// dropped row still counts until that update.
constexpr const wchar_t* kTitles[] = {
    L"- <colour:rgb(255,255,255)>{#} Online -",
    L"- <colour:rgb(255,255,255)>{#} Invitations Received -",
    L"- <colour:rgb(255,255,255)>{#} Offline -",
};

std::wstring Title(const wchar_t* pattern, size_t count)
{
    std::wstring text = pattern;
    const std::wstring number = FormatNumber(static_cast<long double>(count));
    // The search resumes behind the inserted number, so the replacement is never scanned again. If
    // a count of 12 is formatted as "12", {#} becomes {12} and the search goes on two characters
    // further.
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
    // Run before the session check so that the titles show zero even without a session.
    UpdateTitles();

    if (session_ == nullptr) return;
    session_->FriendUpdated.Add(this, &FriendsList::OnFriendChanged);
    session_->FriendRemoved.Add(this, &FriendsList::OnFriendRemoved);
    session_->KnownPlayerUpdated.Add(this, &FriendsList::OnPlayerChanged);
    // The events tell only of later changes, so the friends already known are routed here. Their
    // widgets are bound at the first Update, like those of later rows.
    for (const auto& [account, flags] : session_->Friends()) Route(account, flags.first, FindAccount(session_, account));
    UpdateTitles();
}

FriendsList::~FriendsList()
{
    // Each Add in the constructor needs its Remove here, or the session would call a destroyed
    // list. The session must still be alive at this point.
    if (session_ != nullptr) {
        session_->FriendUpdated.Remove(this, &FriendsList::OnFriendChanged);
        session_->FriendRemoved.Remove(this, &FriendsList::OnFriendRemoved);
        session_->KnownPlayerUpdated.Remove(this, &FriendsList::OnPlayerChanged);
    }
}

SocialCategory& FriendsList::CategoryOf(Category category) const { return *categories_[static_cast<size_t>(category)]; }

Control* FriendsList::RowOf(const std::wstring& account) const
{
    const Row* row = FindRow(account);
    return row == nullptr ? nullptr : row->control;
}

const FriendsList::Row* FriendsList::FindRow(std::wstring_view account) const
{
    // Before the first insertion there is no table, and size() - 1 would wrap round to a huge
    // mask.
    if (slots_.empty()) return nullptr;
    const uint64_t hash = std::hash<std::wstring_view>{}(account);
    const size_t mask = slots_.size() - 1;
    // The table size is a power of two, so the mask replaces a modulo: with 16 slots a hash of 35
    // starts at slot 3, and slot 15 is followed by slot 0. As at least half the slots are empty,
    // the probe always ends.
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        const uint32_t slot = slots_[at];
        if (slot == 0) return nullptr;
        const Row& row = rows_[slot - 1];
        // Comparing the stored hashes first avoids reading the account text of nearly every other
        // row met on the way.
        if (row.hash == hash && KeyOf(row) == account) return &row;
    }
}

FriendsList::Row* FriendsList::FindRow(std::wstring_view account)
{
    return const_cast<Row*>(std::as_const(*this).FindRow(account));
}

// Finds the slot by row number, without comparing text. The row must be in the table with its hash
// unchanged, because the loop ends only at that row's slot.
size_t FriendsList::SlotOf(size_t index) const
{
    const size_t mask = slots_.size() - 1;
    size_t at = rows_[index].hash & mask;
    while (slots_[at] != index + 1) at = (at + 1) & mask;
    return at;
}

void FriendsList::PlaceRow(size_t index)
{
    // No check is made for a duplicate account; CreateRow looks the account up before it inserts.
    const size_t mask = slots_.size() - 1;
    size_t at = rows_[index].hash & mask;
    while (slots_[at] != 0) at = (at + 1) & mask;
    slots_[at] = static_cast<uint32_t>(index + 1);
}

void FriendsList::Rehash(size_t slots)
{
    // The slot count must be a power of two and greater than the number of rows. Row numbers and
    // the stored hashes are enough to refill the table, so no text is hashed again.
    slots_.assign(slots, 0);
    for (size_t index = 0; index < rows_.size(); ++index) PlaceRow(index);
}

FriendsList::Row& FriendsList::InsertRow(std::wstring_view account)
{
    // Grows before the new row is added, so that Rehash does not place it a first time. The first
    // row makes 16 slots; the eighth still fits, as 16 is not above 16; the ninth gives 18 and
    // doubles the table to 32.
    if ((rows_.size() + 1) * 2 > slots_.size()) Rehash(std::max<size_t>(16, slots_.size() * 2));
    Row row;
    row.hash = std::hash<std::wstring_view>{}(account);
    // The key is kept as an offset, not a pointer, because appending to keys_ may move the whole
    // text.
    row.keyAt = static_cast<uint32_t>(keys_.size());
    row.keyLength = static_cast<uint32_t>(account.size());
    keys_.append(account);
    rows_.push_back(row);
    PlaceRow(rows_.size() - 1);
    return rows_.back();
}

void FriendsList::EraseRow(size_t index)
{
    // The slot is emptied by moving later slots of the same run back into it, so that
    // every row stays reachable from its home slot without tombstones.
    const size_t mask = slots_.size() - 1;
    size_t hole = SlotOf(index);
    for (size_t next = (hole + 1) & mask; slots_[next] != 0; next = (next + 1) & mask) {
        const size_t home = rows_[slots_[next] - 1].hash & mask;
        // Distances are taken round the table by the mask. An entry may move back only if its home
        // is not past the hole. Say slots 3, 4 and 5 hold rows with homes 3, 3 and 5, and slot 3
        // is emptied: the row in 4 moves to 3 (1 >= 1), the row in 5 stays (0 >= 1 fails), and
        // slot 4 ends up empty.
        if (((next - home) & mask) >= ((next - hole) & mask)) {
            slots_[hole] = slots_[next];
            hole = next;
        }
    }
    slots_[hole] = 0;
    // Counted before the last row overwrites this entry below.
    deadKeys_ += rows_[index].keyLength;
    // The last row fills the gap.
    const size_t last = rows_.size() - 1;
    if (index != last) {
        // The moved row's slot must be found while rows_ still holds it at its old index. Erasing
        // row 1 of five moves row 4 to index 1 and changes its slot from 5 to 2.
        slots_[SlotOf(last)] = static_cast<uint32_t>(index + 1);
        rows_[index] = rows_[last];
    }
    rows_.pop_back();
    // The accounts of removed rows are dropped once they fill half the text.
    if (deadKeys_ * 2 > keys_.size()) {
        std::wstring kept;
        kept.reserve(keys_.size() - deadKeys_);
        for (Row& row : rows_) {
            // The view reads the old text through the old offset, so it is taken before keyAt
            // changes, and keys_ is replaced only after the loop. With 100 characters stored, 50
            // dead ones are left alone and 51 lead here.
            const std::wstring_view key = KeyOf(row);
            row.keyAt = static_cast<uint32_t>(kept.size());
            kept.append(key);
        }
        keys_ = std::move(kept);
        deadKeys_ = 0;
    }
}

std::vector<std::wstring> FriendsList::Accounts(Category category) const
{
    std::vector<std::wstring> names;
    for (const Control* row : CategoryOf(category).List().Children().List()) names.push_back(row->GetName());
    return names;
}

FriendsList::Category FriendsList::CategoryFor(bool isFriend, const Network::KnownPlayerRecord* record)
{
    // An invitation stays an invitation whether or not its sender is online. A friend without a
    // record counts as offline.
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
    if (const Row* existing = FindRow(account)) {
        // Null tells the caller that the row already stands in the right category and needs no new
        // parts. Otherwise the old row is removed first, after which existing must not be used,
        // since removal shifts the rows.
        if (existing->category == category) return nullptr;
        RemoveRow(account);
    }
    auto* control = AppendNew<VerticalLayout>(list);
    // Accounts() reads the accounts back from these names.
    control->SetName(account);
    control->SetWidth(list.GetWidth());
    control->SetAutoSpan(true, false);
    control->SetAutoSize(false, true);
    Row& row = InsertRow(account);
    row.control = control;
    row.category = category;
    return &row;
}

void FriendsList::AddLine(Row& row, const std::wstring& account, uint32_t flags)
{
    auto* line = AppendNew<AccountLine>(*row.control, account, nullptr, flags);
    line->SetWidth(row.control->GetWidth());
    line->SetAutoSpan(true, false);
    // Queued as a raw pointer, so the line must live until the next Update has bound it.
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
    // The handler keeps its own copy of the account, as it runs long after the event that supplied
    // it.
    answer->Accepted.AddFixed([this, name] {
        if (session_ != nullptr) session_->AcceptFriend(*name);
    });
    answer->Declined.AddFixed([this, name] {
        if (session_ != nullptr) session_->RemoveFriend(*name);
    });
}

void FriendsList::RemoveRow(const std::wstring& account)
{
    const Row* row = FindRow(account);
    if (row == nullptr) return;
    // The control is read before EraseRow, which may overwrite this entry with the last row. It
    // stays in its category's list until Update, although the account can no longer be found.
    toDelete_.push_back(row->control);
    EraseRow(static_cast<size_t>(row - rows_.data()));
}

void FriendsList::OnFriendChanged(const std::wstring& account, const bool& isFriend, const bool&)
{
    Route(account, isFriend, FindAccount(session_, account));
    UpdateTitles();
}

// The titles need no update here: the control is still in the list, and Update counts again after
// deleting it.
void FriendsList::OnFriendRemoved(const std::wstring& account) { RemoveRow(account); }

void FriendsList::OnPlayerChanged(const Network::KnownPlayerRecord& now, const Network::KnownPlayerRecord& before)
{
    // Beyond having nothing to follow, a null session would make the comparisons with session_
    // below accept lines and bars that are not bound yet.
    if (session_ == nullptr) return;
    // An account without a row is not listed; a listed one is a friend unless its row
    // stands among the invitations.
    const Row* found = FindRow(now.playerName);
    if (found == nullptr) return;
    // A row already in its category stays; another is made there.
    const bool isFriend = found->category != Category::Invitations;
    if (found->category != CategoryFor(isFriend, &now)) {
        Route(now.playerName, isFriend, &now);
        // Route may have removed and inserted rows, which leaves the earlier pointer invalid, so
        // the account is looked up again.
        found = FindRow(now.playerName);
    }
    // Only the changed player's row follows the change, from the record it came with; a
    // row just made refreshes when it is bound at the next update.
    if (found != nullptr) {
        // A copy, because a pointer into rows_ holds only until a row is made or removed.
        const Row row = *found;
        // A bound line and bar have followed every version of their player since they
        // were bound: when only the status changed, the line sets its status alone and
        // the bar shows `now` already. (A record new to the session comes with a copy of
        // itself: both are then refreshed in full.)
        const bool onlyTheStatus = now.statusText != before.statusText && CharacterBar::ShowsAlike(now, before);
        // A line made by the Route call above has no session yet and is skipped here; binding it
        // comes later.
        if (row.line != nullptr && row.line->Session() == session_) {
            if (onlyTheStatus) row.line->RefreshStatus(now);
            else row.line->Refresh(&now);
        }
        if (!onlyTheStatus && row.bar != nullptr && row.bar->Session() == session_) row.bar->Refresh(&now);
    }
    UpdateTitles();
}

void FriendsList::Update(float now, float elapsed)
{
    Frame::Update(now, elapsed);
    // Bound here, not where they were made: binding adds to the very events whose
    // dispatch made them.
    std::vector<AccountLine*> lines;
    // Swapped out before the loop, so anything queued while binding goes to an empty vector and
    // waits for the next update instead of changing the one being walked. The bars and the rows to
    // delete are handled the same way.
    lines.swap(linesToBind_);
    // The list routes each change to the changed player's row itself.
    for (AccountLine* line : lines) line->SetSession(session_, false);
    std::vector<CharacterBar*> bars;
    bars.swap(barsToBind_);
    for (CharacterBar* bar : bars) bar->SetSession(session_, false);
    // Deletion must follow the binding above. A row made and replaced between two updates is in
    // toDelete_ while its line and bar are still queued, and deleting it first would leave those
    // pointers dangling.
    if (toDelete_.empty()) return;
    std::vector<Control*> rows;
    rows.swap(toDelete_);
    for (Control* row : rows)
        if (Control* parent = row->GetParent()) parent->Children().Delete(row);
    // The lists are shorter only now. When one of five offline friends joins two online ones, the
    // titles first read 3 online and 5 offline, and this call brings the latter to 4.
    UpdateTitles();
}

void FriendsList::UpdateTitles()
{
    // categories_, kTitles and titleCounts_ share the order of the Category enum, so a change to
    // one must be made in all of them and in this bound.
    for (size_t i = 0; i < 3; ++i) {
        const auto count = static_cast<size_t>(categories_[i]->List().Children().Count());
        // Skips building the text when the count is unchanged. The initial SIZE_MAX differs from
        // any real count, so the first call sets every title, even for 0.
        if (count == titleCounts_[i]) continue;
        titleCounts_[i] = count;
        categories_[i]->SetTitle(Title(kTitles[i], count));
    }
}

}  // namespace UI
