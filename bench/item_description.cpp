// BuildItemDescription and RenderItemDescription of an identified rare weapon with two
// implicit and six explicit mods, against describing its two stat lists alone with the
// same description file in the same run; the goal is within 2x.
#include "Resource/ResourceManager.h"
#include "content/ItemContentRows.h"
#include "data/AllTables.h"
#include "data/TableWriter.h"
#include "items/Item.h"
#include "items/ItemComponentRegistry.h"
#include "items/ItemDescription.h"
#include "network/SocketStream.h"

#include "BenchRatio.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One count sizes the stat rows, the mod rows and the description text together. The ids the item
// carries, the highest being 333, must stay within it.
constexpr uint32_t StatCount = 400;

// Serialises the writer's rows and loads them back through the default manager, so the tables come
// from bytes in memory and no data file is needed.
template <class Row> Data::TableHandle<Row> Load(const Data::TableWriter& writer)
{
    const auto bytes = writer.Bytes();
    return Data::GetTableFromBytes<Row>(Resource::GetDefaultResourceManager(), bytes);
}

// Builds in dependency order: tables, description file, item type, item, then the item's mods read
// from a stream. Both benchmarks share the one instance, so they describe the same stats with the
// same file.
struct Fixture {
    Fixture()
    {
        auto& manager = Resource::GetDefaultResourceManager();
        // Every tenth stat acts on the item itself.
        tables.emplace_back(
            Load<Data::Stats_Row>(TestContent::StatRows(StatCount, [](uint32_t id) { return id % 10 == 0; })).Get());
        // No rows are added to these writers; only the stat and mod tables are filled.
        tables.emplace_back(Load<Data::MiscAnimated_Row>(Data::TableWriter(8)).Get());
        tables.emplace_back(Load<Data::BuffDefinitions_Row>(Data::TableWriter(75)).Get());
        tables.emplace_back(Load<Data::Tags_Row>(Data::TableWriter(8)).Get());
        tables.emplace_back(Load<Data::GrantedEffects_Row>(Data::TableWriter(29)).Get());
        tables.emplace_back(Load<Data::ActiveSkills_Row>(Data::TableWriter(70)).Get());
        tables.emplace_back(Load<Data::GrantedEffectsPerLevel_Row>(Data::TableWriter(124)).Get());
        tables.emplace_back(Load<Data::Mods_Row>(TestContent::ModRows(StatCount)).Get());

        // One description per stat, as a full description file has.
        std::wostringstream text;
        text << L"\"stats\"\n";
        // Each entry has two lines chosen by value: 1 and above takes the first, -1 and below the
        // second. Stat 17 at 8 reads "+8 to thing 17", while stat 95 at -4 falls to the "less"
        // line. Zero matches neither.
        for (uint32_t id = 1; id <= StatCount; ++id)
            text << L"description 1 s" << id << L" 2\n1|# \"+%1% to thing " << id << L"\"\n#|-1 \"%1% less thing " << id
                 << L"\"\n";
        std::wistringstream in(text.str());
        descriptions = Stats::StatDescriptionFileHandle(
            manager.Add(std::make_unique<Stats::StatDescriptionFile>(L"bench_descriptions.txt", &manager, in)));

        const Items::ItemComponentKind kinds[] = {
            Items::ItemComponentKind::AttributeRequirements, Items::ItemComponentKind::Base,
            Items::ItemComponentKind::LocalStats,            Items::ItemComponentKind::Mods,
            Items::ItemComponentKind::Weapon,                Items::ItemComponentKind::Quality};
        auto type = Items::BuildItemObjectType(L"Metadata/Items/BenchSword", kinds);
        // Components are recognised by their dynamic type, so the order of the kinds above doesn't
        // matter here. The settings must be made before the type is moved into its resource below.
        for (uint32_t i = 0; i < type->ComponentCount(); ++i) {
            auto& component = type->GetComponentType(i);
            if (auto* mods = dynamic_cast<Items::ModsType*>(&component)) mods->statDescriptions = descriptions;
            if (auto* weapon = dynamic_cast<Items::WeaponType*>(&component)) {
                weapon->settings.minimumDamage = 12;
                weapon->settings.maximumDamage = 30;
                weapon->settings.weaponSpeed = 1300;
                weapon->settings.criticalChance = 500;
            }
            if (auto* base = dynamic_cast<Items::BaseType*>(&component)) base->typeName = L"Bench Sword";
            if (auto* requirements = dynamic_cast<Items::AttributeRequirementsType*>(&component))
                requirements->strength = 60;
        }
        typeHandle = Items::ItemObjectTypeHandle(
            manager.Add(std::make_unique<Items::ItemObjectTypeResource>(&manager, std::move(type))));
        item = std::make_unique<Items::Item>(typeHandle);

        // The mods arrive as on the wire: level 40, rare, identified, two implicit and
        // six explicit mods (some local).
        auto out = Network::SocketStream::InMemory();
        out->WriteU32(60);
        out->WriteU32(40);
        out->WriteU32(0);
        out->WriteU32(0);
        out->WriteU8(2);
        out->WriteU32(1);
        // Writes a count, then nine bytes per stat: id, a byte of 1 and the signed value. The two
        // implicit mods therefore take 4 + 2 * 9 = 22 bytes.
        auto write = [&](std::initializer_list<std::pair<uint32_t, int32_t>> list) {
            out->WriteU32(static_cast<uint32_t>(list.size()));
            for (const auto& [stat, value] : list) {
                out->WriteU32(stat);
                out->WriteU8(1);
                out->WriteI32(value);
            }
        };
        // Ids divisible by ten are the local ones, so 130 is local here and 17 is not; among the
        // explicit mods below, 30 and 120 are.
        write({{17, 8}, {130, 12}});
        out->WriteU8(0);
        write({{5, 20}, {30, 15}, {95, -4}, {120, 30}, {201, 7}, {333, 11}});
        // A second stream over the written bytes lets the item read its mods from the beginning.
        auto in2 = Network::SocketStream::InMemory(out->SendBuffer());
        item->Get<Items::Mods>()->Read(*in2);
    }

    // Members are destroyed in reverse order: the item goes before its type, and both before the
    // descriptions and tables.
    std::vector<Resource::ResourceHandle> tables;
    Stats::StatDescriptionFileHandle descriptions;
    Items::ItemObjectTypeHandle typeHandle;
    std::unique_ptr<Items::Item> item;
};

Fixture& Shared()
{
    // Statics are destroyed in reverse order of construction, so a manager first created by this
    // call is still there when the fixture releases its handles at exit.
    Resource::GetDefaultResourceManager();
    static Fixture fixture;
    return fixture;
}

void BM_DescribeItem(benchmark::State& state)
{
    // Fetched before the loop, so building the fixture isn't timed.
    const Items::Item& item = *Shared().item;
    for (auto _ : state) {
        // The description is rebuilt on every pass, so the time covers both building and
        // rendering.
        const auto description = Items::BuildItemDescription({50, 50, 50}, item, false, 45, false, nullptr);
        std::wstring text = Items::RenderItemDescription(*description);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_DescribeItem);

void BM_DescribeStatListsAlone(benchmark::State& state)
{
    // The lists were already parsed when the fixture read the mods, so this baseline times only
    // turning them into text.
    const Items::ModSet& mods = Shared().item->Get<Items::Mods>()->mods;
    const Stats::StatDescriptionFile& file = *Shared().descriptions;
    for (auto _ : state) {
        auto implicitTexts = file.DescribeAll(mods.ImplicitStats());
        auto explicitTexts = file.DescribeAll(mods.ExplicitStats());
        benchmark::DoNotOptimize(implicitTexts);
        benchmark::DoNotOptimize(explicitTexts);
    }
}
BENCHMARK(BM_DescribeStatListsAlone);

}  // namespace

int main(int argc, char** argv)
{
    // The names must match the registered functions, the measured one first and its baseline
    // second. With a limit of 2.0, a baseline of 10 microseconds allows 20.
    return Bench::RunComparing(argc, argv,
                               {
                                   {"BM_DescribeItem", "BM_DescribeStatListsAlone", "describing a rare weapon", 2.0}
                               });
}
