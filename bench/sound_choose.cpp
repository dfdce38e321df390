// Choosing sounds: 1,000,000 choices from a group of 84 keys (three files each, chance
// 100) against a plain hash map doing the same work: the same five-word keys looked up
// with a plain hash, one draw, and a counted reference to the chosen sound taken and
// given back, as a choice hands its caller one. Goal: at most 3x. The older baseline, one
// word a key and a plain number for the sound, leaves out both the key's five words
// and the reference: its ratio is printed without a goal.
#include "BenchRatio.h"

#include "app/Random.h"
#include "audio/AudioDevice.h"
#include "audio/SoundResources.h"

#include <array>
#include <unordered_map>

namespace {

constexpr int kChoices = 1000000;

// The 84 keys of a weapon, armour and hit pattern, in expansion order.
std::vector<Audio::ClassificationKey> Queries(const Audio::SoundGroup& group)
{
    return group.Keys();
}

void ChooseFromGroup(benchmark::State& state)
{
    // Sounds are shared, not decoded: the device stays closed.
    Audio::AudioDevice closed(Audio::AudioDeviceOptions{.noSound = true});
    Audio::ScopedAudioDevice use(closed);
    Resource::ResourceManager sounds;
    const Resource::Handle<Audio::SoundGroup> group(sounds.Add(std::make_unique<Audio::SoundGroup>(
        L"Impacts/$(weapon)/$(armour)_$(hit_success)_$(#).oggSG", &sounds,
        [](const std::wstring& pattern, std::vector<std::wstring>& out) {
            for (const wchar_t* n : {L"1", L"2", L"3"}) out.push_back(pattern.substr(0, pattern.size() - 5) + n + L".ogg");
        })));
    const std::vector<Audio::ClassificationKey> queries = Queries(*group);
    if (queries.size() != 84) state.SkipWithError("the group does not have 84 keys");
    Utility::SetRandomState(1);
    for (auto _ : state) {
        size_t found = 0;
        for (int i = 0; i < kChoices; ++i) found += bool(group->Choose(queries[size_t(i) % queries.size()]));
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(ChooseFromGroup)->Iterations(1)->Unit(benchmark::kMillisecond);

void PlainHashLookup(benchmark::State& state)
{
    std::unordered_map<uint32_t, std::vector<int>> table;
    std::vector<uint32_t> queries;
    for (uint32_t w = 0; w < 6; ++w)
        for (uint32_t a = 0; a < 7; ++a)
            for (uint32_t h = 0; h < 2; ++h) {
                const uint32_t key = w * 100 + a * 10 + h;
                table[key] = {1, 2, 3};
                queries.push_back(key);
            }
    Utility::SetRandomState(1);
    for (auto _ : state) {
        size_t found = 0;
        for (int i = 0; i < kChoices; ++i) {
            const auto& list = table.find(queries[size_t(i) % queries.size()])->second;
            found += size_t(list[Utility::RandomBelow(uint32_t(list.size()))]);
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(PlainHashLookup)->Iterations(1)->Unit(benchmark::kMillisecond);

// A sound with a plain reference count, for the plain map's choices.
struct CountedSound {
    uint32_t references = 1;
};
struct PlainKeyHash {
    size_t operator()(const Audio::ClassificationKey& key) const
    {
        size_t h = 0;
        for (uint32_t word : key) h = h * 31 + word;
        return h;
    }
};

void PlainHashOfTheSameKeys(benchmark::State& state)
{
    std::vector<CountedSound> sounds(84 * 3);
    std::unordered_map<Audio::ClassificationKey, std::vector<CountedSound*>, PlainKeyHash> table;
    std::vector<Audio::ClassificationKey> queries;
    size_t next = 0;
    for (uint32_t w = 0; w < 6; ++w)
        for (uint32_t a = 0; a < 7; ++a)
            for (uint32_t h = 0; h < 2; ++h) {
                const Audio::ClassificationKey key = {w, 9, a, 4, h};
                for (int n = 0; n < 3; ++n) table[key].push_back(&sounds[next++]);
                queries.push_back(key);
            }
    Utility::SetRandomState(1);
    for (auto _ : state) {
        size_t found = 0;
        for (int i = 0; i < kChoices; ++i) {
            const auto at = table.find(queries[size_t(i) % queries.size()]);
            if (at == table.end()) continue;
            CountedSound* chosen = at->second[Utility::RandomBelow(uint32_t(at->second.size()))];
            ++chosen->references;
            benchmark::DoNotOptimize(chosen);
            found += chosen->references > 1;
            --chosen->references;
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(PlainHashOfTheSameKeys)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    Bench::TimeReporter reporter;
    if (!Bench::RunKeepingTimes(argc, argv, reporter)) return 1;
    Bench::CompareWithoutGoal(reporter, "ChooseFromGroup/iterations:1", "PlainHashLookup/iterations:1",
                              "1,000,000 sound choices from an 84-key group");
    return Bench::CompareRuns(reporter, "ChooseFromGroup/iterations:1", "PlainHashOfTheSameKeys/iterations:1",
                              "1,000,000 sound choices from an 84-key group", 3)
               ? 0
               : 1;
}
