// A small passive skill graph over hand-written tables: two classes, each with a start
// node linked to the root.
//
//   root - warden_start(10) - a(11) = b(12) - c(13)      (a and b name each other)
//   root - seer_start(20) - s1(21) - stat_node(30)
//   lonely(99) is never placed; the root also links to 555, which no row has.
#pragma once

#include "actions/PassiveSkillGraph.h"
#include "actions/PassiveSkillGraphWriter.h"
#include "data/TableFixtures.h"

#include <memory>

namespace PassiveTests {

inline constexpr int32_t Warden = 0;
inline constexpr int32_t Seer = 1;

struct PassiveRow {
    const wchar_t* id;
    uint32_t graphId;
    std::vector<uint32_t> classes;  // Characters rows
    std::vector<uint32_t> stats;    // Stats rows
    std::vector<int32_t> values;
};

inline const std::vector<PassiveRow>& Rows()
{
    static const std::vector<PassiveRow> rows = {
        {L"ROOT", 0, {}, {}, {}},
        {L"warden_start", 10, {0}, {}, {}},
        {L"seer_start", 20, {1}, {}, {}},
        {L"a", 11, {}, {}, {}},
        {L"b", 12, {}, {}, {}},
        {L"c", 13, {}, {}, {}},
        {L"s1", 21, {}, {}, {}},
        {L"lonely", 99, {}, {}, {}},
        {L"stat_node", 30, {}, {0, Data::NoRowIndex, 1}, {5, 7, 0}},
    };
    return rows;
}

inline Actions::PsgFile SampleFile()
{
    Actions::PsgFile file;
    file.skillsPerOrbit = {1, 6, 12};
    file.rootLinks = {10, 20, 555};
    file.groups = {
        {0.0f, 0.0f, {{10, 0, 0, {11}}, {11, 1, 0, {12}}, {12, 1, 1, {13, 11}}, {13, 2, 3, {}}}},
        {100.0f, -50.0f, {{20, 0, 0, {21}}, {21, 1, 2, {}}, {30, 2, 5, {21}}}},
    };
    return file;
}

// "Data/Stats.dat": two stats.
inline Data::TableWriter StatsTable()
{
    Data::TableWriter stats(28);
    for (const wchar_t* id : {L"strength", L"maximum_life"}) stats.String(stats.AddRow(), 0, id);
    return stats;
}

// "Data/Characters.dat": the warden (class 0) and the seer (class 1).
inline Data::TableWriter ClassesTable()
{
    return Data::Testing::ClassRows({L"Metadata/Characters/Warden", L"Metadata/Characters/Seer"});
}

// "Data/PassiveSkills.dat": the rows above.
inline Data::TableWriter PassivesTable()
{
    Data::TableWriter passives(55);
    for (const PassiveRow& row : Rows()) {
        const uint32_t r = passives.AddRow();
        passives.String(r, 0, row.id);
        passives.RefList(r, 8, row.stats);
        for (size_t i = 0; i < row.values.size(); ++i) passives.I32(r, static_cast<uint32_t>(16 + 4 * i), row.values[i]);
        passives.U32(r, 32, row.graphId);
        passives.String(r, 36, std::wstring(L"Name of ") + row.id);
        passives.RefList(r, 40, row.classes);
    }
    return passives;
}

// The tables in the default manager for as long as it lives.
class PassiveTables {
public:
    PassiveTables()
    {
        tables_.Put<Data::Stats_Row>(StatsTable());
        tables_.Put<Data::Characters_Row>(ClassesTable());
        tables_.Put<Data::PassiveSkills_Row>(PassivesTable());
    }

private:
    Data::Testing::Tables tables_;
};

inline std::unique_ptr<Actions::PassiveSkillGraph> MakeGraph(const Actions::PsgFile& file = SampleFile())
{
    return std::make_unique<Actions::PassiveSkillGraph>(L"Metadata/PassiveSkillGraph.psg", nullptr,
                                                        Actions::WritePassiveSkillGraph(file));
}

}  // namespace PassiveTests
