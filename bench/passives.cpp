// IsValid and CanRefund of a character's passive allocation on a generated graph of
// 1,300 nodes with 120 allocated, against a plain breadth-first walk over the same
// links held in a std::vector<std::vector<uint32_t>> in the same run; the goal is
// within 3x.
#include "actions/CharacterPassiveSkills.h"
#include "actions/GeneratedPassiveSkills.h"
#include "actions/PassiveSkillGraphWriter.h"

#include "BenchRatio.h"

#include <benchmark/benchmark.h>

#include <deque>
#include <vector>

namespace {

constexpr uint32_t NodeCount = 1300;
constexpr uint16_t AllocatedCount = 120;

void Quiet(const std::exception&)
{
}

// Node n (graph id n, 1-1300) links to n / 2 and, every tenth, to n + 1; node 1 is
// class 0's start node and the root's only link. Ids 2-121 are allocated: each one's
// n / 2 is allocated or the start node.
struct Fixture {
    Fixture()
    {
        ErrorCallback = &Quiet;
        Actions::LoadGeneratedPassiveTables(held, Resource::GetDefaultResourceManager(), NodeCount, {1});

        Actions::PsgFile file;
        file.skillsPerOrbit = {1, 6, 12, 12, 40};
        file.rootLinks = {1};
        file.groups.resize(1);
        adjacency.resize(NodeCount + 1);
        adjacency[0].push_back(1);
        adjacency[1].push_back(0);
        for (uint32_t id = 1; id <= NodeCount; ++id) {
            Actions::PsgNodeRecord node{id, id % 5, id % 12, {}};
            if (id > 1) node.links.push_back(id / 2);
            if (id % 10 == 0 && id < NodeCount) node.links.push_back(id + 1);
            for (const uint32_t to : node.links) {
                adjacency[id].push_back(to);
                adjacency[to].push_back(id);
            }
            file.groups[0].nodes.push_back(node);
        }
        graph = Actions::PassiveSkillGraphHandle(manager.Add(std::make_unique<Actions::PassiveSkillGraph>(
            L"Metadata/PassiveSkillGraph.psg", nullptr, Actions::WritePassiveSkillGraph(file))));
        skills = std::make_unique<Actions::CharacterPassiveSkills>(graph);
        std::vector<uint16_t> ids;
        for (uint16_t id = 2; id < 2 + AllocatedCount; ++id) ids.push_back(id);
        skills->SetAllocated(AllocatedCount + 1, 0, ids, 0, 0);
        allocated.assign(NodeCount + 1, 0);
        for (uint32_t id = 1; id < 2u + AllocatedCount; ++id) allocated[id] = 1;
        leaf = graph->FindRowById(AllocatedCount + 1);
    }

    std::vector<Resource::ResourceHandle> held;
    Resource::ResourceManager manager;
    Actions::PassiveSkillGraphHandle graph;
    std::unique_ptr<Actions::CharacterPassiveSkills> skills;
    Data::RowRef<Data::PassiveSkills_Row> leaf;
    std::vector<std::vector<uint32_t>> adjacency;  // by graph id, 0 the root
    std::vector<uint8_t> allocated;
};

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

void BM_IsValid(benchmark::State& state)
{
    const Fixture& f = Shared();
    for (auto _ : state) benchmark::DoNotOptimize(f.skills->IsValid());
}
BENCHMARK(BM_IsValid);

void BM_CanRefund(benchmark::State& state)
{
    const Fixture& f = Shared();
    for (auto _ : state) benchmark::DoNotOptimize(f.skills->CanRefund(f.leaf));
}
BENCHMARK(BM_CanRefund);

// The same walk without the graph's types: from the root through allocated nodes.
void BM_PlainBreadthFirst(benchmark::State& state)
{
    const Fixture& f = Shared();
    for (auto _ : state) {
        std::vector<uint8_t> seen(f.adjacency.size(), 0);
        std::deque<uint32_t> queue{0};
        seen[0] = 1;
        uint32_t count = 0;
        while (!queue.empty()) {
            const uint32_t at = queue.front();
            queue.pop_front();
            ++count;
            for (const uint32_t next : f.adjacency[at])
                if (seen[next] == 0 && f.allocated[next] != 0) {
                    seen[next] = 1;
                    queue.push_back(next);
                }
        }
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_PlainBreadthFirst);

}  // namespace

int main(int argc, char** argv)
{
    return Bench::RunComparing(argc, argv,
                               {
                                   {"BM_IsValid", "BM_PlainBreadthFirst", "IsValid of 120 allocated nodes", 3.0},
                                   {"BM_CanRefund", "BM_PlainBreadthFirst", "CanRefund of an allocated node", 3.0}
                               });
}
