// The character panel's row file: records of context, group, title and one stat
// description block, read in order. The panel files each record as it is read, so a
// record that fails leaves the records before it filed.
#pragma once

#include "data/Tables.h"
#include "ingameui/panels/StatRows.h"
#include "stats/StatDescriptions.h"

#include <functional>
#include <istream>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Game {
class StatsComponent;
}

namespace UI {

inline constexpr wchar_t kCharacterStatsPath[] = L"Metadata/character_panel_stats_descriptions.txt";

struct CharacterStatRecord {
    std::wstring context;
    std::wstring group;
    std::wstring title;
    std::shared_ptr<Stats::StatDescription> description;
};

// Every backslash-n becomes a line break, then every backslash-t a tab; any other
// backslash stays as written.
void UnescapeText(std::wstring& text);

// Reads the records after the quoted stats list name, handing each to `file` in order.
// Every error is a Resource::Exception under `path` (a block's own error included).
void ReadCharacterStatRecords(std::wistream& in, const std::wstring& path,
                              const Data::DataTable<Data::Stats_Row>& statsTable,
                              const std::function<void(CharacterStatRecord)>& file);

// The content file at the path (pack first, then disk); a file that cannot be opened is
// "Failed to open character panel stats descriptions file" under the path.
std::unique_ptr<std::wistream> OpenCharacterStatFile(const std::wstring& path);

// The Stats table of this loader's own resource manager, made on first use and kept.
Data::TableHandle<Data::Stats_Row> CharacterStatsTable();

// What the character panel knows of its row file: the contexts with their entries, the
// first stat id of every record by context and group, and each context's groups in order
// of first appearance (kept across reads, so tabs keep the place of the first load).
class CharacterStatGroups {
public:
    using Ids = std::vector<Stats::StatId>;

    // Files one record: its context made (without source) on first use, the block's
    // first stat under the group, the entry, the group's place.
    void Add(const std::wstring& context, const std::wstring& group, const std::wstring& title,
             std::shared_ptr<Stats::StatDescription> description);
    // Every context emptied and dropped, the ids dropped; the group order stays.
    void Clear();
    // Clear, then fresh "player" (reading the stats, when given) and "skill" contexts, then
    // the file's records, each told to `filed` too when given. Errors propagate with the
    // records before them filed.
    void Load(const std::wstring& path, const Data::DataTable<Data::Stats_Row>& statsTable,
              Game::StatsComponent* playerStats);
    void Load(std::wistream& in, const std::wstring& path, const Data::DataTable<Data::Stats_Row>& statsTable,
              Game::StatsComponent* playerStats, const std::function<void(const CharacterStatRecord&)>& filed = {});

    StatContext* Context(const std::wstring& name) const;
    // The ids filed under the context's group; null when none.
    const Ids* IdsOf(const std::wstring& context, const std::wstring& group) const;
    const std::vector<std::wstring>& GroupOrder(const std::wstring& context) const;
    // {context, group} of every tab: the "skill" groups, then the "player" groups but its
    // "Summary".
    std::vector<std::pair<std::wstring, std::wstring>> Tabs() const;
    // Context names: "player", "skill", then the others as first named.
    const std::vector<std::wstring>& ContextNames() const { return contextNames_; }

private:
    void Reset(Game::StatsComponent* playerStats);
    void Read(std::wistream& in, const std::wstring& path, const Data::DataTable<Data::Stats_Row>& statsTable,
              const std::function<void(const CharacterStatRecord&)>& filed);

    std::unordered_map<std::wstring, std::unordered_map<std::wstring, Ids>> descriptions_;
    std::unordered_map<std::wstring, std::vector<std::wstring>> groupOrder_;
    std::unordered_map<std::wstring, std::shared_ptr<StatContext>> contexts_;
    std::vector<std::wstring> contextNames_;
};

}  // namespace UI
