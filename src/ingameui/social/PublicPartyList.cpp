// PublicPartyList and PublicPartySearchBox: the public parties, sorted and filtered.
#include "ingameui/social/PublicPartyList.h"

#include "app/Strings.h"
#include "ingameui/social/PublicPartyEntry.h"
#include "ingameui/social/SocialWidgets.h"
#include "ingameui/social/StatusMessageBox.h"
#include "ingameui/windows/WindowConstants.h"
#include "network/instance/InstanceSession.h"
#include "ui/ImageReference.h"
#include "ui/InputEvents.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/CollapsableFrame.h"
#include "ui/controls/Label.h"
#include "ui/controls/LayoutFrames.h"
#include "ui/controls/ScrollableFrame.h"
#include "ui/controls/TextBox.h"

#include <algorithm>
#include <utility>

namespace UI {

namespace {

constexpr int32_t kEscapeKey = 27;

}  // namespace

// ---- PublicPartySearchBox

PublicPartySearchBox::PublicPartySearchBox()
{
    SetName(L"PublicPartySearchBox");
    const CommitLine parts = BuildCommitLine(*this, kMaxLength);
    box_ = parts.box;
    update_ = parts.button;
    box_->TextChanged.Add(this, &PublicPartySearchBox::OnBoxTextChanged);
    box_->FocusGained.Add(this, &PublicPartySearchBox::OnBoxFocusGained);
    box_->FocusLost.Add(this, &PublicPartySearchBox::OnBoxFocusLost);
    box_->KeyDown.Add(this, &PublicPartySearchBox::OnBoxKeyDown);
    box_->KeyUp.Add(this, &PublicPartySearchBox::OnBoxKeyUp);
    box_->SetText(placeholder_);

    update_->SetText(L"Update");
    update_->Clicked.AddFixed([this](Control*) {
        if (session_ != nullptr) session_->RequestPublicParties();
    });
}

PublicPartySearchBox::~PublicPartySearchBox() = default;

void PublicPartySearchBox::OnBoxTextChanged(Control*)
{
    // Text set from outside is held to the typed limit too.
    if (static_cast<uint32_t>(box_->TextLength()) > kMaxLength) {
        box_->SetText(box_->GetText().substr(0, kMaxLength));
        return;
    }
    const std::wstring text = Utility::TrimWhitespace(box_->GetText());
    const bool placeholder = text == placeholder_;
    box_->SetForegroundColour(InputTextColour(placeholder));
    box_->SetFontItalic(placeholder);
    KeywordsChanged.Invoke(placeholder ? std::wstring() : text);
}

void PublicPartySearchBox::OnBoxFocusGained(Control*)
{
    if (Utility::TrimWhitespace(box_->GetText()) == placeholder_) box_->SetText(L"");
}

void PublicPartySearchBox::OnBoxFocusLost(Control*)
{
    if (Utility::TrimWhitespace(box_->GetText()).empty()) box_->SetText(placeholder_);
}

void PublicPartySearchBox::OnBoxKeyDown(Control*, KeyEvent* event)
{
    if (event->key == kEscapeKey) {
        box_->SetText(placeholder_);
        return;
    }
    event->handled = true;
}

void PublicPartySearchBox::OnBoxKeyUp(Control*, KeyEvent* event)
{
    if (event->key != kEscapeKey) event->handled = true;
}

// ---- keywords

std::vector<std::wstring> PartyKeywords(const std::wstring& text)
{
    std::vector<std::wstring> keywords;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t space = std::min(text.find(L' ', start), text.size());
        if (space > start) {
            std::wstring piece = Utility::ToLower(Utility::TrimWhitespace(std::wstring_view(text).substr(start, space - start)));
            if (!piece.empty()) keywords.push_back(std::move(piece));
        }
        start = space + 1;
    }
    return keywords;
}

bool MatchesKeywords(const std::wstring& description, const std::vector<std::wstring>& keywords, std::wstring& lowered)
{
    lowered.assign(description);
    for (wchar_t& c : lowered) c = Utility::ToLower(c);
    return std::all_of(keywords.begin(), keywords.end(),
                       [&](const std::wstring& keyword) { return lowered.find(keyword) != std::wstring::npos; });
}

bool MatchesKeywords(const std::wstring& description, const std::vector<std::wstring>& keywords)
{
    std::wstring lowered;
    return MatchesKeywords(description, keywords, lowered);
}

// ---- PublicPartyList

PublicPartyList::PublicPartyList(Network::InstanceSession* session) : session_(session)
{
    SetName(L"PublicPartyList");
    SetAutoSpan(true, true);
    SetPropagateProperties(false);
    entriesById_.reserve(8);

    emptyLabel_ = AppendNew<AdvancedLabel>(*this);
    emptyLabel_->SetMaxWidth(kLabelWidth);
    emptyLabel_->SetFont(WindowFont(L"$fontName", L"$globalFontSizeNormal"));
    emptyLabel_->SetFontItalic(true);
    emptyLabel_->SetForegroundColour(WindowColour(L"$globalLabelTextColour"));
    emptyLabel_->SetShadowColour(0xFF000000u);
    emptyLabel_->SetAutoSize(true, true);
    emptyLabel_->SetHorizontalAnchor(kAnchorCentre, 0.0f);
    emptyLabel_->SetMouseEnabled(false);
    emptyLabel_->SetVisible(false);

    entries_ = AddScrollingList(*this, &scroll_);

    if (session_ == nullptr) return;
    session_->PublicPartyListReceived.Add(this, &PublicPartyList::OnPartiesReceived);
    session_->PendingPartyUpdated.Add(this, &PublicPartyList::OnWatchedPartyReceived);
    session_->PendingPartyGone.Add(this, &PublicPartyList::OnWatchedPartyGone);
}

PublicPartyList::~PublicPartyList()
{
    for (PublicPartyEntry* entry : EntryList()) {
        entry->Expanded.Remove(this, &PublicPartyList::OnEntryExpanded);
        entry->Collapsed.Remove(this, &PublicPartyList::OnEntryCollapsed);
    }
    if (session_ == nullptr) return;
    session_->PublicPartyListReceived.Remove(this, &PublicPartyList::OnPartiesReceived);
    session_->PendingPartyUpdated.Remove(this, &PublicPartyList::OnWatchedPartyReceived);
    session_->PendingPartyGone.Remove(this, &PublicPartyList::OnWatchedPartyGone);
}

std::vector<PublicPartyEntry*> PublicPartyList::EntryList() const
{
    std::vector<PublicPartyEntry*> list;
    for (Control* child : entries_->Children().List()) list.push_back(static_cast<PublicPartyEntry*>(child));
    return list;
}

PublicPartyEntry* PublicPartyList::EntryById(uint32_t id) const
{
    const auto found = entriesById_.find(id);
    return found == entriesById_.end() ? nullptr : found->second;
}

PublicPartyEntry* PublicPartyList::FindExpandedEntry() const
{
    for (PublicPartyEntry* entry : EntryList())
        if (entry->IsExpanded()) return entry;
    return nullptr;
}

void PublicPartyList::Update(float now, float elapsed)
{
    Frame::Update(now, elapsed);
    removed_.clear();
    if (!IsShownOnScreen() || now <= nextRequestTime_) return;
    if (session_ != nullptr) session_->RequestPublicParties();
    nextRequestTime_ = now + kRequestInterval;
}

void PublicPartyList::Discard(PublicPartyEntry* entry)
{
    entry->Expanded.Remove(this, &PublicPartyList::OnEntryExpanded);
    entry->Collapsed.Remove(this, &PublicPartyList::OnEntryCollapsed);
    const auto mapped = entriesById_.find(entry->Id());
    if (mapped != entriesById_.end() && mapped->second == entry) entriesById_.erase(mapped);
    entries_->Children().Remove(entry);
    removed_.emplace_back(entry);
}

void PublicPartyList::OnPartiesReceived(const std::vector<Network::PublicPartyRecord>& parties)
{
    // The entry kept open is the first expanded one. A closed entry whose party is listed
    // again takes the new summary in place of a new entry; the others go. Only one entry
    // per id is taken over, the first in the list's order. The entries are looked at once
    // each, and the candidates are found by id in one compact sorted array: a long list's
    // entries lie far apart in memory, and a node per entry to look them up was most of
    // what a message allocated.
    PublicPartyEntry* kept = nullptr;
    std::vector<std::pair<uint32_t, PublicPartyEntry*>> reusable;
    std::vector<PublicPartyEntry*> dropped;
    const std::vector<PublicPartyEntry*> listed = EntryList();
    reusable.reserve(listed.size());
    for (PublicPartyEntry* entry : listed) {
        if (!entry->IsExpanded())
            reusable.emplace_back(entry->Id(), entry);
        else if (kept == nullptr)
            kept = entry;
        else
            dropped.push_back(entry);
    }
    std::stable_sort(reusable.begin(), reusable.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 1; i < reusable.size(); ++i)
        if (reusable[i].first == reusable[i - 1].first) dropped.push_back(reusable[i].second);
    reusable.erase(std::unique(reusable.begin(), reusable.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
                   reusable.end());
    // The map keeps its items from the last message where the same parties come again;
    // the entries that go take theirs with them (below). A later summary with an equal id
    // takes the map's place; both entries stay listed.
    std::vector<PublicPartyEntry*> order;
    order.reserve(parties.size() + 1);
    if (kept != nullptr) {
        entriesById_[kept->Id()] = kept;
        order.push_back(kept);
    }
    // Laid out once, after the last entry is made and the list sorted and filtered.
    entries_->LockLayout();
    for (const Network::PublicPartyRecord& summary : parties) {
        if (kept != nullptr && summary.partyId == kept->Id()) continue;
        PublicPartyEntry* entry = nullptr;
        const auto found = std::lower_bound(reusable.begin(), reusable.end(), summary.partyId,
                                            [](const auto& item, uint32_t id) { return item.first < id; });
        if (found != reusable.end() && found->first == summary.partyId && found->second != nullptr) {
            entry = std::exchange(found->second, nullptr);
            entry->SetSummary(summary);
        } else {
            entry = AppendNew<PublicPartyEntry>(*entries_, session_, summary);
            entry->Expanded.Add(this, &PublicPartyList::OnEntryExpanded);
            entry->Collapsed.Add(this, &PublicPartyList::OnEntryCollapsed);
        }
        entriesById_[summary.partyId] = entry;
        order.push_back(entry);
    }
    for (const auto& [id, entry] : reusable)
        if (entry != nullptr) dropped.push_back(entry);
    // The entries that go are moved to the end first, the last to go on top, so each
    // leaves from the end.
    std::vector<Control*> arranged(order.begin(), order.end());
    arranged.insert(arranged.end(), dropped.rbegin(), dropped.rend());
    entries_->Children().Reorder(arranged);
    for (PublicPartyEntry* entry : dropped) Discard(entry);
    if (kept != nullptr) kept->SetDetails(kept->Details());
    // Sorted from the message's order, as if every entry were new.
    SortAndFilter(std::move(order));
    entries_->UnlockLayout();
}

void PublicPartyList::OnWatchedPartyReceived(const Network::PartyRecord& party)
{
    PublicPartyEntry* entry = EntryById(party.id);
    if (entry == nullptr) return;
    entry->SetDetails(party);
    Refilter();
    if (entry->IsVisible() && !entry->IsExpanded()) entry->Expand();
}

void PublicPartyList::OnWatchedPartyGone()
{
    for (PublicPartyEntry* entry : EntryList())
        if (entry->IsExpanded()) Discard(entry);
    Refilter();
}

void PublicPartyList::OnEntryExpanded(PublicPartyEntry* entry)
{
    for (PublicPartyEntry* other : EntryList())
        if (other != entry) other->Collapse();
    if (session_ != nullptr) session_->WatchPublicParty(entry->Id());
}

void PublicPartyList::OnEntryCollapsed(PublicPartyEntry*)
{
    if (session_ != nullptr) session_->WatchPublicParty(0);
}

void PublicPartyList::SetFilterText(const std::wstring& text)
{
    filterText_ = text;
    Refilter();
}

void PublicPartyList::ShowEmpty(const std::wstring& text)
{
    emptyLabel_->SetText(text);
    emptyLabel_->SetVisible(true);
    emptyLabel_->ApplyAutoLayout();
    emptyLabel_->ApplyHorizontalAnchor();
    emptyLabel_->CentreVertically();
}

void PublicPartyList::Refilter()
{
    SortAndFilter(EntryList());
}

void PublicPartyList::SortAndFilter(std::vector<PublicPartyEntry*> list)
{
    emptyLabel_->SetVisible(false);
    // Equal descriptions keep their order, so the list reads the same every time. The
    // descriptions are copied once into one block and compared there: a long list's
    // entries and their texts lie far apart in memory, and a comparison of texts read in
    // place would reach each of them at every step of the sort.
    struct Key {
        size_t at, length;
        PublicPartyEntry* entry;
    };
    std::wstring texts;
    std::vector<Key> keyed;
    keyed.reserve(list.size());
    for (PublicPartyEntry* entry : list) {
        const std::wstring& description = entry->GetDescription();
        keyed.push_back({texts.size(), description.size(), entry});
        texts += description;
    }
    const std::wstring_view all(texts);
    std::stable_sort(keyed.begin(), keyed.end(), [all](const Key& a, const Key& b) {
        return all.substr(a.at, a.length) < all.substr(b.at, b.length);
    });
    for (size_t i = 0; i < keyed.size(); ++i) list[i] = keyed[i].entry;
    entries_->LockLayout();
    // Every entry is in the list: they are put in its order at once.
    const std::vector<Control*> wanted(list.begin(), list.end());
    if (wanted != entries_->Children().List() && entries_->Children().Reorder(wanted)) entries_->RequestLayout();
    const std::vector<std::wstring> keywords = PartyKeywords(filterText_);
    bool anyShown = false;
    std::wstring lowered;
    for (PublicPartyEntry* entry : list) {
        const bool shown = keywords.empty() || MatchesKeywords(entry->GetDescription(), keywords, lowered);
        entry->SetVisible(shown);
        anyShown = anyShown || shown;
    }
    entries_->UnlockLayout();
    if (list.empty())
        ShowEmpty(noPartiesText);
    else if (!anyShown)
        ShowEmpty(noMatchesText);
}

}  // namespace UI
