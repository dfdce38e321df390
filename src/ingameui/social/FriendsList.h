// The Friends tab's page: online friends, invitations received and offline friends as
// three folding categories of rows that mirror the session's friend map. Rows are made
// and dropped inside the session's event dispatch, so their widgets are bound and the
// dropped rows deleted only at the next per-frame update.
#pragma once

#include "ui/Frame.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Network {
class InstanceSession;
struct KnownPlayerRecord;
}  // namespace Network

namespace UI {

class AccountLine;
class CharacterBar;
class ScrollableFrame;
class SocialCategory;
class VerticalLayout;

class FriendsList : public Frame {
public:
    enum class Category { Online, Invitations, Offline };

    explicit FriendsList(Network::InstanceSession* session);
    ~FriendsList() override;
    FriendsList(const FriendsList&) = delete;
    FriendsList& operator=(const FriendsList&) = delete;
    std::unique_ptr<Control> Clone() const override { return nullptr; }

    void Update(float now, float elapsed) override;
    void UpdateTitles();

    SocialCategory& CategoryOf(Category category) const;
    // The row of an account, or null.
    Control* RowOf(const std::wstring& account) const;
    // The accounts of the rows in a category's list, top to bottom (rows waiting to be
    // deleted included until the next update).
    std::vector<std::wstring> Accounts(Category category) const;
    size_t PendingDeletes() const { return toDelete_.size(); }
    size_t PendingBinds() const { return linesToBind_.size() + barsToBind_.size(); }
    Network::InstanceSession* Session() const { return session_; }

private:
    // An account's row and the parts a change of its player reaches, kept when the row is
    // made so that a change finds them without looking through the row.
    struct Row {
        uint64_t hash = 0;
        // The account, in keys_.
        uint32_t keyAt = 0, keyLength = 0;
        Control* control = nullptr;
        Category category = Category::Online;
        AccountLine* line = nullptr;
        CharacterBar* bar = nullptr;
    };

    // The rows by account. A row found stays where it is until a row is made or removed.
    Row* FindRow(std::wstring_view account);
    const Row* FindRow(std::wstring_view account) const;
    Row& InsertRow(std::wstring_view account);
    void EraseRow(size_t index);
    std::wstring_view KeyOf(const Row& row) const { return std::wstring_view(keys_).substr(row.keyAt, row.keyLength); }
    // The slot holding row `index`.
    size_t SlotOf(size_t index) const;
    void PlaceRow(size_t index);
    void Rehash(size_t slots);

    // The record (null: not known) says whether a friend is online.
    void Route(const std::wstring& account, bool isFriend, const Network::KnownPlayerRecord* record);
    static Category CategoryFor(bool isFriend, const Network::KnownPlayerRecord* record);
    Row* CreateRow(const std::wstring& account, Category category);
    void AddOnlineRow(const std::wstring& account);
    void AddOfflineRow(const std::wstring& account);
    void AddInvitationRow(const std::wstring& account);
    void RemoveRow(const std::wstring& account);
    void AddLine(Row& row, const std::wstring& account, uint32_t flags);
    void AddBar(Row& row, const std::wstring& account);

    void OnFriendChanged(const std::wstring& account, const bool& isFriend, const bool& isInvitation);
    void OnFriendRemoved(const std::wstring& account);
    void OnPlayerChanged(const Network::KnownPlayerRecord& now, const Network::KnownPlayerRecord& before);

    Network::InstanceSession* session_ = nullptr;
    ScrollableFrame* scroll_ = nullptr;
    VerticalLayout* layout_ = nullptr;
    SocialCategory* categories_[3] = {};
    // Every account the session lists has a row here, from its listing to its removal:
    // the rows side by side with their accounts packed into one text, found through an
    // open-addressed table (at most half full, probed linearly) of row numbers. A change
    // of a player then reads a few lines that stay in the cache, not a node and a key of
    // its own for every row.
    std::vector<Row> rows_;
    std::wstring keys_;
    size_t deadKeys_ = 0;
    // Row number + 1; 0 is empty.
    std::vector<uint32_t> slots_;
    std::vector<Control*> toDelete_;
    std::vector<AccountLine*> linesToBind_;
    std::vector<CharacterBar*> barsToBind_;
    // The counts the titles show (none at first).
    size_t titleCounts_[3] = {SIZE_MAX, SIZE_MAX, SIZE_MAX};
};

}  // namespace UI
