// The character panel's stat contexts and row bindings.
#include "ingameui/panels/StatRows.h"

#include "actions/Skill.h"
#include "app/Strings.h"
#include "network/LayeredStatList.h"
#include "objects/Stats.h"
#include "ui/controls/Table.h"

#include <algorithm>
#include <utility>

namespace UI {

namespace {

constexpr int32_t kNameColumn = 0;
constexpr int32_t kValueColumn = 1;

// Finds the label or makes it. Mouse and shadow settings are applied only to a label made here, so
// one already in the table keeps its own. Note the argument order: GetCellLabel takes the row
// first, SetCellText the column.
AdvancedLabel& CellLabel(Table& table, int32_t row, int32_t column, bool mouse)
{
    if (AdvancedLabel* label = table.GetCellLabel(row, column)) return *label;
    AdvancedLabel* made = table.SetCellText(column, row, L"");
    if (mouse) made->SetMouseEnabled(true);
    made->SetShadowColour(0xFF000000u);
    return *made;
}

std::wstring RowText(std::wstring text)
{
    std::replace(text.begin(), text.end(), L'<', L'[');
    std::replace(text.begin(), text.end(), L'>', L']');
    return Utility::TrimWhitespace(text);
}

}  // namespace

// The table is held by plain pointer and must outlive the binding. The body reads statIds_ because
// the parameter has been moved from.
StatRowBinding::StatRowBinding(std::vector<Stats::StatId> statIds, Table& table)
    : statIds_(std::move(statIds)), table_(&table)
{
    while (table.Rows().size() > statIds_.size()) table.RemoveRow(0);
    while (table.Rows().size() < statIds_.size()) table.AddRow();
    for (int32_t row = 0; row < static_cast<int32_t>(statIds_.size()); ++row) {
        CellLabel(table, row, kNameColumn, false);
        CellLabel(table, row, kValueColumn, true);
    }
}

void StatRowBinding::UpdateRow(int32_t row, const std::wstring& title, const std::wstring& value)
{
    // The table can lose rows after the binding was made, so a row it no longer has is ignored.
    if (row < 0 || row >= static_cast<int32_t>(table_->Rows().size())) return;
    // The hiding word is matched before trimming: padded, it is shown as written.
    if (value.empty() || value == L"Do Not Display") {
        // The labels keep their old texts while hidden; the next value that can be shown is
        // compared with those.
        table_->HideRow(row);
        return;
    }
    table_->ShowRow(row);
    // A stat change mostly leaves the title as it was: only changed texts are laid out again.
    for (const auto& [column, text] : {std::pair{kNameColumn, RowText(title)}, std::pair{kValueColumn, RowText(value)}}) {
        AdvancedLabel& label = CellLabel(*table_, row, column, column == kValueColumn);
        if (label.GetText() != text) label.SetText(text);
    }
}

StatContext::StatContext() = default;

StatContext::~StatContext()
{
    Detach();
}

// Leaves entries and bindings in place, so another source can be set on the same rows. The
// listener is removed before the pointers are cleared, and a skill list that is already gone is
// skipped because its weak pointer no longer locks.
void StatContext::Detach()
{
    if (stats_ != nullptr) stats_->RemoveListener(this);
    if (const auto list = skillStats_.lock()) list->RemoveListener(this);
    stats_ = nullptr;
    skillSource_ = false;
    skill_.reset();
    skillStats_.reset();
}

void StatContext::SetSource(Game::StatsComponent* stats)
{
    Detach();
    stats_ = stats;
    if (stats_ == nullptr) return;
    stats_->AddListener(this);
    RefreshAll();
}

void StatContext::SetSource(const std::shared_ptr<Actions::Skill>& skill)
{
    Detach();
    if (skill == nullptr) return;
    skillSource_ = true;
    skill_ = skill;
    skillStats_ = skill->statList;
    if (skill->statList != nullptr) skill->statList->AddListener(this);
    RefreshAll();
}

void StatContext::ClearSource()
{
    Detach();
}

void StatContext::ForgetSource()
{
    // Cleared before Detach, which would otherwise call RemoveListener on an object that no longer
    // exists.
    stats_ = nullptr;
    Detach();
}

// The lock on the skill ends on return, so the pointer is for immediate use and must not be
// stored.
const Stats::StatLookup* StatContext::Lookup() const
{
    if (stats_ != nullptr) return &stats_->Lookup();
    if (!skillSource_) return nullptr;
    const auto skill = skill_.lock();
    if (skill == nullptr) return nullptr;
    return skill->stats != nullptr ? skill->stats : skill->statList.get();
}

// The index stores positions in entries_, which stay valid because entries are only appended until
// Clear. The stat ids are read before the description is moved into its entry.
void StatContext::AddEntry(const std::wstring& title, std::shared_ptr<Stats::StatDescription> description)
{
    const auto at = static_cast<uint32_t>(entries_.size());
    for (const Stats::StatId id : description->Stats()) index_.emplace(id, at);
    entries_.push_back({std::move(description), title, {}});
}

std::vector<uint32_t> StatContext::EntriesOf(Stats::StatId statId) const
{
    // The multimap keeps no order among equal keys: entries are told in file order, so
    // the description filed last is what a shared row shows.
    const auto [first, last] = index_.equal_range(statId);
    std::vector<uint32_t> found;
    for (auto it = first; it != last; ++it) found.push_back(it->second);
    std::sort(found.begin(), found.end());
    // A description that lists the same stat twice is filed twice under it: 2, 0, 2 becomes 0, 2,
    // and each entry is refreshed once.
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

bool StatContext::SkillGone() const
{
    return skillSource_ && skill_.expired();
}

// Ties each row to the entries that read its stat id. Only entries already added are found, so
// AddEntry has to come first. Nothing is written here; the rows get their text at the next
// refresh.
void StatContext::AttachRows(const std::shared_ptr<StatRowBinding>& binding)
{
    bindings_.push_back(binding);
    const auto& ids = binding->StatIds();
    for (int32_t row = 0; row < static_cast<int32_t>(ids.size()); ++row) {
        for (const uint32_t entry : EntriesOf(ids[size_t(row)])) entries_[entry].sinks.push_back({binding, row});
    }
}

void StatContext::RefreshEntry(size_t entry)
{
    // Without a source the rows are left alone, whereas a skill that has gone still counts as a
    // source and goes on to write the empty value.
    if (entry >= entries_.size() || !HasSource()) return;
    Entry& item = entries_[entry];
    std::wstring value;
    // A skill gone while selected: its rows empty (and so hide) instead of reading
    // freed stats.
    if (const Stats::StatLookup* lookup = Lookup()) {
        std::vector<std::wstring> lines;
        item.description->AppendDescription(*lookup, lines);
        if (!lines.empty()) value = std::move(lines.front());
    }
    for (const Sink& sink : item.sinks) sink.binding->UpdateRow(sink.row, item.title, value);
}

void StatContext::RefreshAll()
{
    for (size_t entry = 0; entry < entries_.size(); ++entry) RefreshEntry(entry);
}

// The lookup passed in is ignored: RefreshEntry reads the context's own source.
void StatContext::StatChanged(const Stats::StatLookup&, Stats::StatId statId)
{
    for (const uint32_t entry : EntriesOf(statId)) RefreshEntry(entry);
}

void StatContext::Clear()
{
    Detach();
    entries_.clear();
    index_.clear();
    bindings_.clear();
}

}  // namespace UI
