// The Public Parties tab: the page listing the parties that have a public description,
// sorted by description and filtered by the keywords of the search box above it. The
// list asks for the parties when the tab is selected, when "Update" is pressed and every
// ten seconds while it is on screen; opening an entry watches that party for its members.
#pragma once

#include "app/CallbackList.h"
#include "ui/Frame.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Network {
class InstanceSession;
struct PartyRecord;
struct PublicPartyRecord;
}  // namespace Network

namespace UI {

class AdvancedLabel;
class Button;
class PublicPartyEntry;
class ScrollableFrame;
class TextBox;
class VerticalLayout;
struct KeyEvent;

class PublicPartySearchBox : public Frame {
public:
    static constexpr uint32_t kMaxLength = 120;

    PublicPartySearchBox();
    ~PublicPartySearchBox() override;
    PublicPartySearchBox(const PublicPartySearchBox&) = delete;
    PublicPartySearchBox& operator=(const PublicPartySearchBox&) = delete;
    std::unique_ptr<Control> Clone() const override { return nullptr; }

    void SetSession(Network::InstanceSession* session) { session_ = session; }
    Network::InstanceSession* Session() const { return session_; }
    TextBox& KeywordsBox() const { return *box_; }
    Button& UpdateButton() const { return *update_; }
    const std::wstring& Placeholder() const { return placeholder_; }

    // The keywords after every change of the box's text (empty while the placeholder shows).
    Utility::CallbackList<std::wstring> KeywordsChanged;

private:
    void OnBoxTextChanged(Control*);
    void OnBoxFocusGained(Control*);
    void OnBoxFocusLost(Control*);
    void OnBoxKeyDown(Control*, KeyEvent* event);
    void OnBoxKeyUp(Control*, KeyEvent* event);

    Network::InstanceSession* session_ = nullptr;
    TextBox* box_ = nullptr;
    Button* update_ = nullptr;
    const std::wstring placeholder_ = L"Type keywords here to refine your results...";
};

// The keywords of a search text: split at spaces, each piece trimmed and lower-cased;
// pieces empty before trimming are dropped.
std::vector<std::wstring> PartyKeywords(const std::wstring& text);
// Whether every keyword occurs in the lower-cased description; `lowered` is where the
// lower-cased copy is made, kept by a caller that matches many descriptions.
bool MatchesKeywords(const std::wstring& description, const std::vector<std::wstring>& keywords, std::wstring& lowered);
bool MatchesKeywords(const std::wstring& description, const std::vector<std::wstring>& keywords);

class PublicPartyList : public Frame {
public:
    static constexpr float kRequestInterval = 10.0f;
    static constexpr float kLabelWidth = 788.0f;

    explicit PublicPartyList(Network::InstanceSession* session);
    ~PublicPartyList() override;
    PublicPartyList(const PublicPartyList&) = delete;
    PublicPartyList& operator=(const PublicPartyList&) = delete;
    std::unique_ptr<Control> Clone() const override { return nullptr; }

    void Update(float now, float elapsed) override;
    void Refilter();
    PublicPartyEntry* FindExpandedEntry() const;
    void OnPartiesReceived(const std::vector<Network::PublicPartyRecord>& parties);
    void OnWatchedPartyReceived(const Network::PartyRecord& party);
    void OnWatchedPartyGone();
    void OnEntryExpanded(PublicPartyEntry* entry);
    void OnEntryCollapsed(PublicPartyEntry* entry);
    // The social panel's keywords, then a refilter.
    void SetFilterText(const std::wstring& text);

    Network::InstanceSession* Session() const { return session_; }
    const std::wstring& FilterText() const { return filterText_; }
    AdvancedLabel& EmptyLabel() const { return *emptyLabel_; }
    VerticalLayout& Entries() const { return *entries_; }
    // The entries in list order.
    std::vector<PublicPartyEntry*> EntryList() const;
    PublicPartyEntry* EntryById(uint32_t id) const;
    float NextRequestTime() const { return nextRequestTime_; }

    const std::wstring noPartiesText = L"There are currently no public parties.";
    const std::wstring noMatchesText = L"No matches found.";

private:
    // Takes the entry out of the list (deleted at the next update) and out of the id map
    // unless the map is made again anyway.
    void Discard(PublicPartyEntry* entry, bool unmap = true);
    // Sorts the entries by description from the given order (equal ones keep it), puts
    // the children in that order, the leaving ones after them, the last on top, and
    // filters the entries.
    void SortAndFilter(const std::vector<PublicPartyEntry*>& list, const std::vector<PublicPartyEntry*>& leaving = {});
    void ShowEmpty(const std::wstring& text);

    Network::InstanceSession* session_ = nullptr;
    ScrollableFrame* scroll_ = nullptr;
    VerticalLayout* entries_ = nullptr;
    AdvancedLabel* emptyLabel_ = nullptr;
    // The id map: one item per id, sorted by id, in one block (a long list's lookups
    // then read no entry and no node of their own).
    std::vector<std::pair<uint32_t, PublicPartyEntry*>> entriesById_;
    std::wstring filterText_;
    float nextRequestTime_ = 0.0f;
    // Entries taken out inside an event (or a click of their own), deleted at the next update.
    std::vector<std::unique_ptr<Control>> removed_;
};

}  // namespace UI
