// Loads hand-written game data files into the default resource manager for tests:
// every table a row type refers to is loaded first (empty unless the test wrote it).
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "data/AllTables.h"
#include "data/TableWriter.h"

namespace Data::Testing {

// Holds every table it loads; the default manager is empty again once it goes. Given a
// manager, it loads into that one and leaves its emptying to its owner (for programs
// that keep other resources there for the whole run).
class Tables {
public:
    Tables() { Resource::CollectGarbage(0); }
    explicit Tables(Resource::ResourceManager& manager) : manager_(&manager), checksEmpty_(false) {}
    ~Tables()
    {
        held_.clear();
        if (!checksEmpty_) return;
        Resource::CollectGarbage(0);
        EXPECT_EQ(Resource::GetDefaultResourceManager().ResourceCount(), 0u) << "a table was kept alive";
    }

    // Loads the writer's file as the table of Row, after the tables it refers to.
    template <class Row> TableHandle<Row> Put(const TableWriter& writer)
    {
        LoadTargets<Row>();
        // A table loaded earlier (empty, as the target of another) would be returned instead.
        EXPECT_EQ(manager_->Find(std::wstring(Row::FilePath)), nullptr)
            << Row::TableName << " was already loaded: put it before the tables that refer to it";
        const std::vector<uint8_t> bytes = writer.Bytes();
        TableHandle<Row> table = GetTableFromBytes<Row>(*manager_, bytes);
        held_.emplace_back(table.Get());
        return table;
    }
    // The table of Row: the one already loaded, else an empty one.
    template <class Row> TableHandle<Row> Get()
    {
        Resource::LoadedResource* found = manager_->Find(std::wstring(Row::FilePath));
        if (found) return TableHandle<Row>(static_cast<DataTable<Row>*>(found));
        return Put<Row>(TableWriter(Row::RowBytes));
    }

private:
    template <class Row> void LoadTargets()
    {
        Row probe{};
        probe.VisitColumns([&]<class K>(K, uint32_t, std::string_view, const auto&) {
            using T = typename Detail::RefTarget<K>::Type;
            if constexpr (!std::is_void_v<T>) Get<T>();
        });
    }

    Resource::ResourceManager* manager_ = &Resource::GetDefaultResourceManager();
    bool checksEmpty_ = true;
    std::vector<Resource::ResourceHandle> held_;
};

// A quest flag set with the given flags set.
inline std::array<uint8_t, QuestFlagSetBytes> FlagsWith(std::initializer_list<uint32_t> ids)
{
    std::array<uint8_t, QuestFlagSetBytes> set{};
    for (uint32_t id : ids) set[(id - 1) / 8] = static_cast<uint8_t>(set[(id - 1) / 8] | (1u << ((id - 1) % 8)));
    return set;
}

// Rows with a string Id at byte 0 and nothing else set.
inline TableWriter IdRows(uint32_t rowBytes, std::initializer_list<const wchar_t*> ids)
{
    TableWriter w(rowBytes);
    for (const wchar_t* id : ids) w.String(w.AddRow(), 0, id);
    return w;
}

// Character class rows ("Data/Characters.dat"), the class number of each its row number.
inline TableWriter ClassRows(std::initializer_list<std::wstring> ids)
{
    TableWriter w(100);
    for (const std::wstring& id : ids) {
        const uint32_t r = w.AddRow();
        w.String(r, 0, id);
        w.I32(r, 44, static_cast<int32_t>(r));
        w.RefList(r, 60, {});
        w.Ref(r, 72, NoRowIndex);
        w.Ref(r, 80, NoRowIndex);
    }
    return w;
}

// Area rows: Id, Name, IsTown 12, list at 14, MonsterLevel 22, Hash 31, LoadingImage 51, Topologies 71,
// WorldArea 79, Difficulty 83, GoldenChestChance 124.
struct AreaRow {
    const wchar_t* id;
    uint32_t hash;
    uint32_t worldArea = NoRowIndex;
    std::vector<uint32_t> worldAreas = {};
    std::vector<uint32_t> topologies = {};
    uint32_t difficulty = NoRowIndex;
    uint32_t monsterLevel = 0;
    bool town = false;
    uint32_t goldenChest = 0;
    int32_t act = 0;
    bool waypoint = false;
    // The loading screen's picture (byte 51).
    const wchar_t* loadingImage = L"";
    // The HUD's two area flags (bytes 91 and 92).
    bool teamMode = false;
    bool partyOnly = false;
};

inline TableWriter AreaRows(const std::vector<AreaRow>& rows)
{
    TableWriter w(128);
    for (const AreaRow& a : rows) {
        const uint32_t r = w.AddRow();
        w.String(r, 0, a.id);
        w.String(r, 4, std::wstring(L"Name of ") + a.id);
        w.I32(r, 8, a.act);
        w.U8(r, 12, a.town ? 1 : 0);
        w.U8(r, 13, a.waypoint ? 1 : 0);
        w.U32List(r, 14, a.worldAreas);
        w.U32(r, 22, a.monsterLevel);
        w.U32(r, 31, a.hash);
        w.RefList(r, 35, {});
        w.String(r, 51, a.loadingImage);
        w.String(r, 63, L"");
        w.RefList(r, 71, a.topologies);
        w.U32(r, 79, a.worldArea);
        w.Ref(r, 83, a.difficulty);
        w.U8(r, 91, a.teamMode ? 1 : 0);
        w.U8(r, 92, a.partyOnly ? 1 : 0);
        w.RefList(r, 107, {});
        w.RefList(r, 115, {});
        w.U32(r, 124, a.goldenChest);
    }
    return w;
}

// Quest state rows: quest 0, number 8, the flags required 12 and forbidden 20, text 28,
// finished 32, notice 33, the pins 37 that show the state on the map, notice time 45.
struct QuestStateRow {
    uint32_t quest;
    uint32_t number;
    std::vector<uint32_t> required = {};
    std::vector<uint32_t> forbidden = {};
    const wchar_t* text = L"";
    bool finished = false;
    const wchar_t* notice = L"";
    uint32_t noticeTime = 0;
    std::vector<uint32_t> pins = {};
};

inline TableWriter QuestStateRows(const std::vector<QuestStateRow>& rows)
{
    TableWriter w(49);
    for (const QuestStateRow& s : rows) {
        const uint32_t r = w.AddRow();
        w.Ref(r, 0, s.quest);
        w.U32(r, 8, s.number);
        w.U32List(r, 12, s.required);
        w.U32List(r, 20, s.forbidden);
        w.String(r, 28, s.text);
        w.U8(r, 32, s.finished ? 1 : 0);
        w.String(r, 33, s.notice);
        w.RefList(r, 37, s.pins);
        w.U32(r, 45, s.noticeTime);
    }
    return w;
}

}  // namespace Data::Testing
