// The character panel's row file.
#include "ingameui/panels/CharacterStatFile.h"

#include "Resource/Exception.h"
#include "Resource/ResourceManager.h"
#include "app/Strings.h"
#include "data/ModTables.h"
#include "file/FileAccess.h"
#include "objects/Stats.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace UI {

namespace {

// Parses the character panel's row file into named contexts of stat rows and answers which groups
// and stats belong to them. Free functions turn the text into records and report failures as
// Resource::Exception under the file's path. CharacterStatGroups starts with empty "player" and
// "skill" contexts, then files each record through Add, which notes the context, the description's
// first stat and the group's place in the order. Loading comes first; Tabs and IdsOf then tell the
// panel which tables to build. Pointers from Context and IdsOf must not be kept across Clear or
// another load.
[[noreturn]] void Fail(const std::wstring& path, const std::wstring& text)
{
    Resource::Exception error(path);
    error << text;
    throw error;
}

// The replacement must not contain the searched text, or the loop would find it again and never
// end. An empty search text would not end either.
void ReplaceAll(std::wstring& text, std::wstring_view from, std::wstring_view to)
{
    // Searched again from the start after each replacement.
    for (size_t at = text.find(from); at != std::wstring::npos; at = text.find(from))
        text.replace(at, from.size(), to);
}

}  // namespace

void UnescapeText(std::wstring& text)
{
    ReplaceAll(text, L"\\n", L"\n");
    ReplaceAll(text, L"\\t", L"\t");
}

// Reads the list name once, then records until no further token is found, which is the normal end.
// Records are handed over as they are read, so those before a faulty one have already been
// delivered when the exception leaves.
void ReadCharacterStatRecords(std::wistream& in, const std::wstring& path,
                              const Data::DataTable<Data::Stats_Row>& statsTable,
                              const std::function<void(CharacterStatRecord)>& file)
{
    std::wstring listName;
    if (!Utility::ReadQuotedString(in, listName)) Fail(path, L"Failed to read stats list filename.");

    for (;;) {
        std::wstring word;
        if (!Utility::ReadToken(in, word)) return;
        if (word != L"description") Fail(path, L"Expected \"description\" but got \"" + word + L"\"");
        CharacterStatRecord record;
        if (!Utility::ReadToken(in, record.context)) Fail(path, L"Failed to read stat context name");
        if (!Utility::ReadQuotedString(in, record.group)) Fail(path, L"Failed to read group name");
        UnescapeText(record.group);
        // A quoted title, else whatever one unit opens it, up to the closing angle bracket.
        if (!Utility::ReadQuotedString(in, record.title)) {
            record.title.clear();
            std::getline(in, record.title, L'>');
        }
        UnescapeText(record.title);
        try {
            record.description = std::make_shared<Stats::SimpleStatDescription>(in, statsTable);
            // The panel files a record under its block's first stat: a block of no stat
            // has nowhere to go.
            if (record.description->Stats().empty()) Fail(path, L"A description names no stat");
            if (record.title == L"default_title") {
                // Takes the title from the stats table by the block's first stat. Ids count from
                // 1, so stat 584 reads row 583; a missing row gives an empty title. The emptiness
                // check above has to come first, because front() needs an element.
                const auto row = statsTable.RowAt(static_cast<uint32_t>(record.description->Stats().front() - 1));
                record.title = row ? std::wstring(row->Text) : std::wstring();
            }
            file(std::move(record));
        } catch (const Resource::Exception& error) {
            // An error already named after this file passes through unchanged. One raised under
            // another name is rebuilt with its details, so the caller sees the path of the row
            // file.
            if (error.Name() == path) throw;
            Resource::Exception named(path);
            named << error.Details();
            throw named;
        }
    }
}

std::unique_ptr<std::wistream> OpenCharacterStatFile(const std::wstring& path)
{
    try {
        return File::OpenFileStream(path);
    } catch (const std::exception&) {
        Fail(path, L"Failed to open character panel stats descriptions file");
    }
}

Data::TableHandle<Data::Stats_Row> CharacterStatsTable()
{
    // One manager is created on the first call and shared by later ones.
    static Resource::ResourceManager manager;
    return Data::GetStatsTable(manager);
}

// Creates the context on first use, so a record may name one besides "player" and "skill". The
// panel gets the id list through IdsOf, in file order and with repeats kept.
void CharacterStatGroups::Add(const std::wstring& context, const std::wstring& group, const std::wstring& title,
                              std::shared_ptr<Stats::StatDescription> description)
{
    auto& made = contexts_[context];
    if (made == nullptr) {
        made = std::make_shared<StatContext>();
        contextNames_.push_back(context);
    }
    // The first stat is read before the description is moved into the context on the next line;
    // afterwards the pointer would be null.
    descriptions_[context][group].push_back(description->Stats().front());
    made->AddEntry(title, std::move(description));
    auto& order = groupOrder_[context];
    if (std::find(order.begin(), order.end(), group) == order.end()) order.push_back(group);
}

void CharacterStatGroups::Clear()
{
    // Contexts are shared pointers and may be held elsewhere, so dropping the map entry alone need
    // not end them; they are cleared first.
    for (auto& [name, context] : contexts_) context->Clear();
    contexts_.clear();
    contextNames_.clear();
    descriptions_.clear();
}

void CharacterStatGroups::Reset(Game::StatsComponent* playerStats)
{
    Clear();
    for (const wchar_t* name : {L"player", L"skill"}) {
        contexts_[name] = std::make_shared<StatContext>();
        contextNames_.push_back(name);
    }
    // Only the player's source is known at load time. The "skill" context gets its source later,
    // when a skill is selected.
    contexts_[L"player"]->SetSource(playerStats);
}

void CharacterStatGroups::Read(std::wistream& in, const std::wstring& path,
                               const Data::DataTable<Data::Stats_Row>& statsTable,
                               const std::function<void(const CharacterStatRecord&)>& filed)
{
    ReadCharacterStatRecords(in, path, statsTable, [&](CharacterStatRecord record) {
        // The observer runs before Add, while the record still owns its description.
        if (filed) filed(record);
        Add(record.context, record.group, record.title, std::move(record.description));
    });
}

void CharacterStatGroups::Load(const std::wstring& path, const Data::DataTable<Data::Stats_Row>& statsTable,
                               Game::StatsComponent* playerStats)
{
    // The contexts are replaced before the file is opened, so a failed open leaves both standard
    // contexts in place but without entries.
    Reset(playerStats);
    Read(*OpenCharacterStatFile(path), path, statsTable, {});
}

void CharacterStatGroups::Load(std::wistream& in, const std::wstring& path,
                               const Data::DataTable<Data::Stats_Row>& statsTable, Game::StatsComponent* playerStats,
                               const std::function<void(const CharacterStatRecord&)>& filed)
{
    Reset(playerStats);
    Read(in, path, statsTable, filed);
}

StatContext* CharacterStatGroups::Context(const std::wstring& name) const
{
    const auto found = contexts_.find(name);
    return found != contexts_.end() ? found->second.get() : nullptr;
}

const CharacterStatGroups::Ids* CharacterStatGroups::IdsOf(const std::wstring& context, const std::wstring& group) const
{
    const auto groups = descriptions_.find(context);
    if (groups == descriptions_.end()) return nullptr;
    const auto ids = groups->second.find(group);
    return ids != groups->second.end() ? &ids->second : nullptr;
}

const std::vector<std::wstring>& CharacterStatGroups::GroupOrder(const std::wstring& context) const
{
    static const std::vector<std::wstring> none;
    const auto found = groupOrder_.find(context);
    return found != groupOrder_.end() ? found->second : none;
}

// Skill groups come first, then player groups without "Summary", which has its own table. With
// skill group "Main" and player groups "Summary" and "Defence", the result is skill/Main,
// player/Defence. Groups of other contexts get no tab.
std::vector<std::pair<std::wstring, std::wstring>> CharacterStatGroups::Tabs() const
{
    std::vector<std::pair<std::wstring, std::wstring>> tabs;
    for (const std::wstring& group : GroupOrder(L"skill")) tabs.emplace_back(L"skill", group);
    for (const std::wstring& group : GroupOrder(L"player"))
        if (group != L"Summary") tabs.emplace_back(L"player", group);
    return tabs;
}

}  // namespace UI
