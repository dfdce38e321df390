// dkrstats: looks at stats through the game's own code.
//   dkrstats describe [--pack PACK] FILE NAME=VALUE...   the lines a description file gives
//   dkrstats hit EVASION ACCURACY [--quartered]          the hit chance
//   dkrstats source [--pack PACK] KIND VALUE             a stat source's phrase (passive skills
//                                                        named from the content's passive skill graph)
//   dkrstats show [PACK] PATH                            an object type's base stats
//   dkrstats set [PACK PATH] STAT=VALUE...               the announcements of base contributions
//   dkrstats graph                                       the derived stats' dependency graph
//   dkrstats filters [--pack PACK] PATH                  a skill pop-up filter file as read
//   dkrstats roll SEED OWNER CHANCE T...                 accumulated hit rolls at ticks T (ms)
#include "support/ToolArgs.h"
#include "support/ToolPack.h"
#include "support/ToolUsage.h"
#include "Resource/Exception.h"
#include "actions/StatSourceNames.h"
#include "data/ModTables.h"
#include "data/Tables.h"
#include "file/FileAccess.h"
#include "file/PackFile.h"
#include "objects/types/ComponentLookup.h"
#include "objects/types/ObjectType.h"
#include "objects/SettingsRecorder.h"
#include "objects/Stats.h"
#include "platform/Text.h"
#include "stats/HitChance.h"
#include "stats/SkillStatList.h"
#include "stats/SortedStatList.h"
#include "stats/StatDescriptions.h"
#include "stats/StatSources.h"
#include "stats/calculators/Registrations.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

const Tools::ToolUsage kUsage("dkrstats", {
    {"describe [--pack PACK] FILE NAME=VALUE...", "the lines a stat description file gives for those stats"},
    {"hit EVASION ACCURACY [--quartered]", "the hit chance"},
    {"source [--pack PACK] KIND VALUE", "a stat source's phrase"},
    {"show [PACK] PATH", "an object type's base stats"},
    {"set [PACK PATH] STAT=VALUE...", "the announcements of base contributions"},
    {"graph", "the derived stats' dependency graph"},
    {"filters [--pack PACK] PATH", "a skill pop-up filter file as read"},
    {"roll SEED OWNER CHANCE T...", "accumulated hit rolls at ticks T (ms)"},
});

struct UsageError {};

std::string Utf8(std::wstring_view text)
{
    return Platform::Utf8FromWide(text);
}

// A whole decimal number in the range of T, or a usage error.
template <class T> T Number(const std::string& text)
{
    const auto value = Tools::WholeNumber(text, static_cast<long long>(std::numeric_limits<T>::min()),
                                          static_cast<long long>(std::numeric_limits<T>::max()));
    if (!value) throw UsageError{};
    return static_cast<T>(*value);
}

// The pack at `path` (none when empty) as the process's pack while the object lives.
Tools::ProcessPackScope OpenProcessPack(const std::string& path)
{
    return Tools::ProcessPackScope(Platform::WideFromUtf8(path));
}

// An optional "--pack PACK" at `at`, stepped over; empty without one.
std::string PackOption(const std::vector<std::string>& args, size_t& at)
{
    if (at >= args.size() || args[at] != "--pack") return std::string();
    if (at + 1 >= args.size()) throw UsageError{};
    at += 2;
    return args[at - 1];
}

int Describe(const std::vector<std::string>& args)
{
    size_t at = 1;
    const std::string packPath = PackOption(args, at);
    if (at >= args.size()) throw UsageError{};
    const std::string file = args[at++];
    const auto pack = OpenProcessPack(packPath);
    const auto statsTable = Data::GetStatsTable(Resource::GetDefaultResourceManager());
    Stats::SortedStatList values;
    for (; at < args.size(); ++at) {
        const size_t equals = args[at].find('=');
        if (equals == std::string::npos || equals == 0) throw UsageError{};
        const std::string name = args[at].substr(0, equals);
        const auto row = statsTable->FindById(Platform::WideFromUtf8(name));
        if (!row) throw std::runtime_error("no stat named " + name + " in Data/Stats.dat");
        values.Set(static_cast<Stats::StatId>(Data::StatIdFromRowRef(row)), Number<int32_t>(args[at].substr(equals + 1)));
    }
    Resource::ResourceManager manager;
    const auto descriptions = Stats::LoadStatDescriptions(Platform::WideFromUtf8(file), manager);
    for (const std::wstring& line : descriptions->DescribeAll(values)) std::cout << Utf8(line) << '\n';
    return 0;
}

int Hit(const std::vector<std::string>& args)
{
    if (args.size() != 3 && !(args.size() == 4 && args[3] == "--quartered")) throw UsageError{};
    const float chance = Stats::HitChance(Number<int32_t>(args[1]), Number<int32_t>(args[2]), args.size() == 4);
    std::printf("%.9g\n", static_cast<double>(chance));
    return 0;
}

int Source(const std::vector<std::string>& args)
{
    size_t at = 1;
    const std::string packPath = PackOption(args, at);
    if (args.size() != at + 2) throw UsageError{};
    const Stats::StatSource source{Number<int32_t>(args[at]), Number<uint32_t>(args[at + 1])};
    const auto pack = OpenProcessPack(packPath);
    // No object's buffs here; the graph is read only for the phrase that names from it.
    const Actions::ObjectStatSourceNames names(
        source.kind == Stats::PassiveSkillSourceKind ? Actions::GetPassiveSkillGraph(Resource::GetDefaultResourceManager())
                                                     : Actions::PassiveSkillGraphHandle(),
        nullptr);
    const Stats::StatSourceDescriber describer(&names);
    std::cout << Utf8(describer.DescribeStatSource(source)) << '\n';
    return 0;
}

// Records every component but "Stats", which is built as the game builds it.
class StatsOnlyRegistry : public Game::SettingsRecorderRegistry {
public:
    StatsOnlyRegistry() : stats_(*this) {}
    Game::ComponentFactory* Find(std::string_view name) const override
    {
        if (name == Game::StatsType::ComponentName) return const_cast<Game::SimpleComponentFactory<Game::StatsType>*>(&stats_);
        return SettingsRecorderRegistry::Find(name);
    }

private:
    Game::SimpleComponentFactory<Game::StatsType> stats_;
};

// An object type read from the process's pack with only its Stats component built.
class StatsOnlyType {
public:
    explicit StatsOnlyType(const std::string& path) : path_(Platform::WideFromUtf8(path)), type_(path_)
    {
        reg_.SetPrimary(L"ot", &registry_);
        type_.Load(path_, reg_);
    }
    // Null when the type has no Stats component.
    Game::StatsType* Stats() const { return Game::FindComponentTypeAs<Game::StatsType>(type_, Game::StatsType::ComponentName); }

private:
    StatsOnlyRegistry registry_;
    Game::TypeRegister reg_;
    std::wstring path_;
    Game::ObjectType type_;
};

int Show(const std::vector<std::string>& args)
{
    if (args.size() != 2 && args.size() != 3) throw UsageError{};
    const auto pack = OpenProcessPack(args.size() == 3 ? args[1] : std::string());
    const auto statsTable = Data::GetStatsTable(Resource::GetDefaultResourceManager());
    const StatsOnlyType type(args.back());
    const Game::StatsType* stats = type.Stats();
    if (stats == nullptr) return 0;
    const Stats::StatSourceDescriber describer;
    for (const Stats::StatEntry& entry : stats->BaseStats().Entries()) {
        const Data::Stats_Row* row = entry.statId >= 1 ? statsTable->RowPointer(static_cast<uint32_t>(entry.statId - 1)) : nullptr;
        std::string phrases;
        std::vector<Stats::StatSource> seen;
        for (const Stats::StatContribution& c : entry.value.contributions) {
            if (std::find(seen.begin(), seen.end(), c.source) != seen.end()) continue;
            seen.push_back(c.source);
            if (!phrases.empty()) phrases += "; ";
            phrases += Utf8(describer.DescribeStatSource(c.source));
        }
        std::cout << entry.statId << '\t' << (row != nullptr ? Utf8(row->Id) : std::string()) << '\t'
                  << entry.value.total << '\t' << phrases << '\n';
    }
    return 0;
}

// Prints every change a set announces to its child listeners, with the value at that
// moment and the stat's name when the table has its row.
class AnnouncementPrinter : public Stats::StatChangeListener {
public:
    explicit AnnouncementPrinter(const Data::TableHandle<Data::Stats_Row>& statsTable) : statsTable_(statsTable) {}
    void StatChanged(const Stats::StatLookup& source, Stats::StatId statId) override
    {
        std::cout << statId << '\t' << source.GetStat(statId);
        const Data::Stats_Row* row =
            statsTable_ && statId >= 1 ? statsTable_->RowPointer(static_cast<uint32_t>(statId - 1)) : nullptr;
        if (row != nullptr) std::cout << '\t' << Utf8(row->Id);
        std::cout << '\n';
    }

private:
    const Data::TableHandle<Data::Stats_Row>& statsTable_;
};

int Set(const std::vector<std::string>& args)
{
    size_t at = 1;
    std::string packPath, typePath;
    if (at < args.size() && args[at].find('=') == std::string::npos) {
        if (at + 1 >= args.size()) throw UsageError{};
        packPath = args[at];
        typePath = args[at + 1];
        at += 2;
    }
    struct Assignment {
        Stats::StatId stat;
        int32_t value;
    };
    std::vector<Assignment> assignments;
    for (; at < args.size(); ++at) {
        const size_t equals = args[at].find('=');
        if (equals == std::string::npos) throw UsageError{};
        const auto stat = Number<Stats::StatId>(args[at].substr(0, equals));
        if (stat < 1 || stat >= Stats::StatTableSize) throw UsageError{};
        assignments.push_back({stat, Number<int32_t>(args[at].substr(equals + 1))});
    }

    const auto pack = OpenProcessPack(packPath);
    // Without a pack the names come from a "Data/Stats.dat" on disk, when there is one.
    Data::TableHandle<Data::Stats_Row> statsTable;
    if (pack.Pack() != nullptr || File::FileExists(L"Data/Stats.dat", nullptr))
        statsTable = Data::GetStatsTable(Resource::GetDefaultResourceManager());
    std::optional<StatsOnlyType> type;
    Stats::StatSet set(statsTable);
    if (!typePath.empty()) {
        type.emplace(typePath);
        if (type->Stats() == nullptr) throw std::runtime_error(typePath + " has no Stats component");
        set.SetParent(&type->Stats()->BaseStats());
    }
    AnnouncementPrinter printer(statsTable);
    set.AddChildStatListener(&printer);
    for (const Assignment& a : assignments) set.AddContribution(a.stat, Stats::BaseStatSource, a.value);
    set.RemoveChildStatListener(&printer);
    return 0;
}

int Graph(const std::vector<std::string>& args)
{
    if (args.size() != 1) throw UsageError{};
    const Stats::StatCalculatorTable& table = Stats::StatCalculatorTable::Global();
    const auto figures = Stats::Calculators::MeasureGraph(table);
    std::cout << "registrations=" << figures.registrations << " inputs=" << figures.inputs
              << " stats=" << figures.stats << " longest=" << figures.longestChain << '\n';
    std::vector<Stats::StatId> ids;
    for (Stats::StatId id = 1; id < Stats::StatTableSize; ++id)
        if (!table.DependentsOf(id).empty()) ids.push_back(id);
    const auto count = [&](Stats::StatId id) { return table.DependentsOf(id).size(); };
    std::stable_sort(ids.begin(), ids.end(), [&](Stats::StatId a, Stats::StatId b) { return count(a) > count(b); });
    ids.resize(std::min<size_t>(ids.size(), 5));
    for (const Stats::StatId id : ids) std::cout << id << '\t' << count(id) << '\n';
    return 0;
}

std::string StatNames(const std::vector<std::wstring>& names)
{
    std::string line;
    for (const std::wstring& name : names) line += ' ' + Utf8(name);
    return line;
}

int Filters(const std::vector<std::string>& args)
{
    size_t at = 1;
    const std::string packPath = PackOption(args, at);
    if (at + 1 != args.size()) throw UsageError{};
    const auto pack = OpenProcessPack(packPath);
    Resource::ResourceManager manager;
    Stats::SkillStatListHandle list;
    try {
        list = Stats::LoadSkillStatList(Platform::WideFromUtf8(args[at]), manager);
    } catch (const Resource::Exception& error) {
        std::cout << "error " << Utf8(error.Details()) << '\n';
        return 1;
    }
    std::cout << "default \"" << Utf8(list->DefaultText()) << '"' << StatNames(list->DefaultList()) << '\n';
    for (const auto& [key, names] : list->Lists())
        std::cout << "skill " << Utf8(key) << " \"" << Utf8(list->TextFor(key)) << '"' << StatNames(names) << '\n';
    return 0;
}

int Roll(const std::vector<std::string>& args)
{
    if (args.size() < 5) throw UsageError{};
    const auto seed = Number<uint16_t>(args[1]);
    const auto owner = Number<uint32_t>(args[2]);
    const auto chance = Number<uint32_t>(args[3]);
    Game::RollState state;
    std::string digits;
    for (size_t at = 4; at < args.size(); ++at)
        digits += Game::RollAccumulated(state, chance, seed, owner, Number<uint32_t>(args[at])) ? '1' : '0';
    std::cout << digits << '\n';
    return 0;
}

int Run(const std::vector<std::string>& args)
{
    if (args.empty()) throw UsageError{};
    if (args[0] == "describe") return Describe(args);
    if (args[0] == "hit") return Hit(args);
    if (args[0] == "source") return Source(args);
    if (args[0] == "show") return Show(args);
    if (args[0] == "set") return Set(args);
    if (args[0] == "graph") return Graph(args);
    if (args[0] == "filters") return Filters(args);
    if (args[0] == "roll") return Roll(args);
    throw UsageError{};
}

}  // namespace

int main(int argc, char** argv)
{
    if (Tools::ToolUsage::Asked(argc, argv)) return kUsage.Help();
    // The sample content wherever the tool runs from: the working folder's own, else the
    // build's pack.
    const Tools::ProcessPackScope content(L"");
    // Load errors are printed once, below, on standard error: not logged on the way.
    ErrorCallback = [](const std::exception&) {};
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        return Run(args);
    } catch (const UsageError&) {
        return kUsage.Bad();
    } catch (const Resource::Exception& error) {
        std::cerr << Utf8(L"\"" + error.Name() + L"\": " + error.Details()) << '\n';
        return 1;
    } catch (const std::exception& error) {
        std::cerr << "dkrstats: " << error.what() << '\n';
        return 1;
    }
}
