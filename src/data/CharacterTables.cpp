// Rules read from the class, passive skill, difficulty and realm tables.
#include "data/CharacterTables.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "Resource/Exception.h"
#include "platform/System.h"

namespace Data {

// Answers small questions from the class, passive skill, difficulty and realm rows, keeping no
// state of its own. Difficulty and realm numbers count from 1 and are turned into row indexes,
// with 0 meaning none, whereas classes are matched by their ClassIndex column and not by row
// position. Names returned as views point into the table's strings and need the table alive.
int32_t ClassActorSize(const Characters_Row& row)
{
    // Saturates instead of wrapping when a file holds the smallest integer.
    return row.ActorSize == std::numeric_limits<int32_t>::min() ? row.ActorSize : row.ActorSize - 1;
}

bool IsStartingNodeFor(const PassiveSkills_Row& node, int32_t classIndex)
{
    // The list may hold null references, so each is tested before its row is read.
    return std::any_of(node.Characters.begin(), node.Characters.end(),
                       [&](const RowRef<Characters_Row>& c) { return c && c->ClassIndex == classIndex; });
}

PerClassTables BuildPerClassTables(const DataTable<Characters_Row>& table)
{
    PerClassTables out;
    // Sized up front because rows fill the slots in ClassIndex order, not row order; a slot that
    // no row claims keeps an empty name and zero values.
    out.names.resize(table.RowCount());
    out.values.resize(table.RowCount());
    uint32_t index = 0;
    for (const Characters_Row& row : table.Rows()) {
        // With 7 rows, class indexes 0 to 6 are accepted. If two rows share one, the later row
        // overwrites the earlier.
        if (row.ClassIndex < 0 || static_cast<uint32_t>(row.ClassIndex) >= table.RowCount()) {
            // A class number past the tables would write outside them: the row gets no entry.
            Resource::Exception error{std::wstring(Characters_Row::RowTypeName)};
            error << L"row " << index << L" (" << row.Id << L") has class index " << row.ClassIndex
                  << L", outside the " << table.RowCount() << L" classes";
            ErrorCallback(error);
        } else {
            const auto at = static_cast<size_t>(row.ClassIndex);
            out.names[at] = row.Name;
            out.values[at] = ClassValues{row.ClassValue1, row.ClassValue2, row.ClassValue3};
        }
        // Advances for rejected rows too, so the reported number is the row's real position in the
        // table.
        ++index;
    }
    return out;
}

RowRef<Difficulties_Row> DifficultyByNumber(const DataTable<Difficulties_Row>& table, uint32_t number)
{
    // Without this test, 0 - 1 would wrap to the largest unsigned index.
    if (number == 0) return {};
    return table.RowAt(number - 1);
}

std::vector<std::wstring_view> GatewayNames(const DataTable<Realms_Row>& table)
{
    std::vector<std::wstring_view> names;
    for (const Realms_Row& row : table.Rows())
        if (std::find(names.begin(), names.end(), row.Name) == names.end()) names.push_back(row.Name);
    return names;
}

std::wstring ChooseGatewayServer(const DataTable<Realms_Row>& table, std::wstring_view gateway, uint32_t seed)
{
    std::vector<std::wstring_view> servers;
    for (const Realms_Row& row : table.Rows())
        if (row.Name == gateway) servers.push_back(row.Server);
    if (servers.empty()) return std::wstring(gateway);
    // Must precede the first draw: the same seed and table then give the same server.
    Platform::ClassicSrand(seed);
    for (size_t i = 1; i < servers.size(); ++i) {
        // With three servers, the first pass draws from positions 0 and 1, the second from 0 to 2.
        // A single server needs no draw.
        const size_t j = static_cast<size_t>(Platform::ClassicRand()) % (i + 1);
        std::swap(servers[i], servers[j]);
    }
    return std::wstring(servers.front());
}

std::wstring ChooseGatewayServer(const DataTable<Realms_Row>& table, std::wstring_view gateway)
{
    return ChooseGatewayServer(table, gateway, Platform::TickCount());
}

std::wstring_view RealmNameOf(const DataTable<Realms_Row>& table, uint32_t realmNumber)
{
    // Realm 1 reads row 0. The "-" used otherwise is a literal, so that view stays valid without
    // the table.
    const Realms_Row* row = realmNumber == 0 ? nullptr : table.RowPointer(realmNumber - 1);
    return row ? row->Name : std::wstring_view(L"-");
}

// The loaders of the tables declared in CharacterTables.h.
DKR_INSTANTIATE_TABLE(Difficulties)
DKR_INSTANTIATE_TABLE(Realms)
DKR_INSTANTIATE_TABLE(Characters)
DKR_INSTANTIATE_TABLE(PassiveSkills)

}  // namespace Data
