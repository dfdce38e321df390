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
#include <array>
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

namespace {

// How many entries ahead a walk over them asks for what it will read (see
// PublicPartyEntry::Prefetch).
constexpr size_t kPrefetchAhead = 4;

template <class Items>
auto FindId(Items& items, uint32_t id)
{
    const auto at = std::lower_bound(items.begin(), items.end(), id,
                                     [](const auto& item, uint32_t wanted) { return item.first < wanted; });
    return at != items.end() && at->first == id ? at : items.end();
}

}  // namespace

PublicPartyEntry* PublicPartyList::EntryById(uint32_t id) const
{
    const auto found = FindId(entriesById_, id);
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

void PublicPartyList::Discard(PublicPartyEntry* entry, bool unmap)
{
    entry->Expanded.Remove(this, &PublicPartyList::OnEntryExpanded);
    entry->Collapsed.Remove(this, &PublicPartyList::OnEntryCollapsed);
    if (unmap) {
        const auto mapped = FindId(entriesById_, entry->Id());
        if (mapped != entriesById_.end() && mapped->second == entry) entriesById_.erase(mapped);
    }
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
    // Looking at an entry takes little, so the scan asks further ahead.
    for (size_t i = 0; i < listed.size(); ++i) {
        if (i + 4 * kPrefetchAhead < listed.size()) listed[i + 4 * kPrefetchAhead]->Prefetch(PublicPartyEntry::kPrefetchFields);
        PublicPartyEntry* entry = listed[i];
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
    std::vector<PublicPartyEntry*> order;
    order.reserve(parties.size() + 1);
    if (kept != nullptr) order.push_back(kept);
    // Each summary's entry taken over, if any, found first: the entries are then asked
    // for the memory they will read a few summaries ahead of their turn (the entry, then
    // its controls, whose places the entry holds), since a long list's entries lie far
    // apart and each would otherwise be waited for.
    std::vector<PublicPartyEntry*> taken(parties.size(), nullptr);
    for (size_t i = 0; i < parties.size(); ++i) {
        const uint32_t id = parties[i].partyId;
        if (kept != nullptr && id == kept->Id()) continue;
        const auto found = FindId(reusable, id);
        if (found != reusable.end()) taken[i] = std::exchange(found->second, nullptr);
    }
    const auto prefetch = [&taken](size_t i, PublicPartyEntry::PrefetchStage stage) {
        if (i < taken.size() && taken[i] != nullptr) taken[i]->Prefetch(stage);
    };
    // Laid out once, after the last entry is made and the list sorted and filtered.
    entries_->LockLayout();
    for (size_t i = 0; i < parties.size(); ++i) {
        prefetch(i + 3 * kPrefetchAhead, PublicPartyEntry::kPrefetchEntry);
        prefetch(i + 2 * kPrefetchAhead, PublicPartyEntry::kPrefetchControls);
        prefetch(i + kPrefetchAhead, PublicPartyEntry::kPrefetchTexts);
        const Network::PublicPartyRecord& summary = parties[i];
        if (kept != nullptr && summary.partyId == kept->Id()) continue;
        PublicPartyEntry* entry = taken[i];
        if (entry != nullptr) {
            entry->SetSummary(summary);
        } else {
            entry = AppendNew<PublicPartyEntry>(*entries_, session_, summary);
            entry->Expanded.Add(this, &PublicPartyList::OnEntryExpanded);
            entry->Collapsed.Add(this, &PublicPartyList::OnEntryCollapsed);
        }
        order.push_back(entry);
    }
    for (const auto& [id, entry] : reusable)
        if (entry != nullptr) dropped.push_back(entry);
    // The map made again: the kept entry's item, then each summary's, a later summary
    // with an equal id taking the item (both entries stay listed).
    entriesById_.clear();
    for (PublicPartyEntry* entry : order) entriesById_.emplace_back(entry->Id(), entry);
    std::stable_sort(entriesById_.begin(), entriesById_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = entriesById_.size(); i-- > 1;)
        if (entriesById_[i - 1].first == entriesById_[i].first) entriesById_[i - 1].second = nullptr;
    std::erase_if(entriesById_, [](const auto& item) { return item.second == nullptr; });
    if (kept != nullptr) kept->SetDetails(kept->Details());
    // Sorted from the message's order, as if every entry were new; the entries that go
    // are put after them, the last to go on top, so each leaves from the end.
    SortAndFilter(order, dropped);
    for (PublicPartyEntry* entry : dropped) Discard(entry, false);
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

void PublicPartyList::SortAndFilter(const std::vector<PublicPartyEntry*>& list,
                                    const std::vector<PublicPartyEntry*>& leaving)
{
    emptyLabel_->SetVisible(false);
    entries_->LockLayout();
    // Each entry is read once, in the given order, asked for a few entries ahead (a long
    // list's entries lie far apart): its description is matched against the keywords, it
    // is shown or hidden, and the description is copied into one block where the sort
    // compares it (a comparison of texts read in place would reach the entries at every
    // step of the sort). Equal descriptions keep the given order, so the list reads the
    // same every time.
    // The first eight code units (sixteen bits each, as every wide string holds them)
    // packed in order decide most comparisons without reading the texts; equal ones
    // compare the whole texts (a text that ends early packs zeros, which the whole texts
    // then tell from a real zero unit).
    struct Key {
        std::array<uint64_t, 2> head;
        uint32_t at, length;
        size_t sequence;
        PublicPartyEntry* entry;
    };
    const auto head = [](const std::wstring& text) {
        std::array<uint64_t, 2> packed{};
        for (size_t i = 0; i < 8; ++i)
            packed[i / 4] = packed[i / 4] << 16 |
                            (i < text.size() ? static_cast<uint64_t>(static_cast<uint16_t>(text[i])) : 0u);
        return packed;
    };
    const std::vector<std::wstring> keywords = PartyKeywords(filterText_);
    bool anyShown = false;
    std::wstring lowered;
    std::wstring texts;
    std::vector<Key> keyed;
    keyed.reserve(list.size());
    for (size_t sequence = 0; sequence < list.size(); ++sequence) {
        if (sequence + 2 * kPrefetchAhead < list.size())
            list[sequence + 2 * kPrefetchAhead]->Prefetch(PublicPartyEntry::kPrefetchFields);
        if (sequence + kPrefetchAhead < list.size()) __builtin_prefetch(list[sequence + kPrefetchAhead]->GetDescription().data());
        PublicPartyEntry* entry = list[sequence];
        const std::wstring& description = entry->GetDescription();
        keyed.push_back({head(description), static_cast<uint32_t>(texts.size()), static_cast<uint32_t>(description.size()),
                         sequence, entry});
        texts += description;
        const bool shown = keywords.empty() || MatchesKeywords(description, keywords, lowered);
        entry->SetVisible(shown);
        anyShown = anyShown || shown;
    }
    const std::wstring_view all(texts);
    std::sort(keyed.begin(), keyed.end(), [all](const Key& a, const Key& b) {
        if (a.head != b.head) return a.head < b.head;
        const int order = all.substr(a.at, a.length).compare(all.substr(b.at, b.length));
        return order != 0 ? order < 0 : a.sequence < b.sequence;
    });
    // Every entry is in the list: they are put in its order at once.
    std::vector<Control*> wanted;
    wanted.reserve(keyed.size() + leaving.size());
    for (const Key& key : keyed) wanted.push_back(key.entry);
    wanted.insert(wanted.end(), leaving.rbegin(), leaving.rend());
    if (wanted != entries_->Children().List() && entries_->Children().Reorder(wanted)) entries_->RequestLayout();
    entries_->UnlockLayout();
    if (list.empty())
        ShowEmpty(noPartiesText);
    else if (!anyShown)
        ShowEmpty(noMatchesText);
}

}  // namespace UI
