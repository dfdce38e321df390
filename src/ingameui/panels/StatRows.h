// The character panel's live rows: a stat context files the descriptions of one source
// ("player", "skill", ...), knows which descriptions read each stat and refreshes only
// those when the source says a stat changed; a row binding ties stat ids to the rows of
// a two-column table, where each refresh writes a title and its value text.
#pragma once

#include "stats/StatDescriptions.h"
#include "stats/StatLookup.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Actions {
class Skill;
}
namespace Game {
class StatsComponent;
}
namespace Network {
class LayeredStatList;
}

namespace UI {

class Table;

class StatRowBinding {
public:
    // Row i of the table shows stat id i: rows past the ids leave from the top, missing
    // rows are appended, and each cell gets its label (made empty when missing).
    StatRowBinding(std::vector<Stats::StatId> statIds, Table& table);
    virtual ~StatRowBinding() = default;

    // Hidden for an empty value or exactly "Do Not Display"; otherwise shown with the
    // title and value, angle brackets turned square and trimmed.
    virtual void UpdateRow(int32_t row, const std::wstring& title, const std::wstring& value);

    const std::vector<Stats::StatId>& StatIds() const { return statIds_; }
    Table& GetTable() const { return *table_; }

private:
    std::vector<Stats::StatId> statIds_;
    Table* table_;
};

class StatContext : public Stats::StatChangeListener {
public:
    StatContext();
    ~StatContext() override;
    StatContext(const StatContext&) = delete;
    StatContext& operator=(const StatContext&) = delete;

    // The player's stats: listened to until the source changes; every entry refreshed.
    void SetSource(Game::StatsComponent* stats);
    // A skill's own stats. The context keeps only a weak hold: once the skill is gone the
    // context never touches its stats again and its rows are emptied at the next refresh.
    void SetSource(const std::shared_ptr<Actions::Skill>& skill);
    // No source: the rows keep their last text.
    void ClearSource();
    // No source, leaving the old one untouched: for a player object already gone.
    void ForgetSource();
    bool HasSource() const { return stats_ != nullptr || skillSource_; }
    // The source was a skill that no longer exists.
    bool SkillGone() const;

    void AddEntry(const std::wstring& title, std::shared_ptr<Stats::StatDescription> description);
    void AttachRows(const std::shared_ptr<StatRowBinding>& binding);
    // Writes the description's first line against the source into every row of the entry.
    void RefreshEntry(size_t entry);
    void RefreshAll();
    // No source, no entries, no bindings.
    void Clear();

    void StatChanged(const Stats::StatLookup& source, Stats::StatId statId) override;

    size_t EntryCount() const { return entries_.size(); }
    const std::vector<std::shared_ptr<StatRowBinding>>& Bindings() const { return bindings_; }

private:
    struct Sink {
        std::shared_ptr<StatRowBinding> binding;
        int32_t row = 0;
    };
    struct Entry {
        std::shared_ptr<Stats::StatDescription> description;
        std::wstring title;
        std::vector<Sink> sinks;
    };

    void Detach();
    std::vector<uint32_t> EntriesOf(Stats::StatId statId) const;
    // The source's stats; null without a source or once the skill is gone.
    const Stats::StatLookup* Lookup() const;

    Game::StatsComponent* stats_ = nullptr;
    bool skillSource_ = false;
    std::weak_ptr<Actions::Skill> skill_;
    std::weak_ptr<Network::LayeredStatList> skillStats_;
    std::vector<Entry> entries_;
    std::unordered_multimap<Stats::StatId, uint32_t> index_;
    std::vector<std::shared_ptr<StatRowBinding>> bindings_;
};

}  // namespace UI
