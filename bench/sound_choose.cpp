// Choosing sounds: 1,000,000 choices from a group of 84 keys (three files each, chance
// 100) against a plain hash look-up of the same keys plus one draw. Goal: at most 3x.
#include "BenchRatio.h"

#include "app/Random.h"
#include "audio/AudioDevice.h"
#include "audio/SoundResources.h"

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

}  // namespace

int main(int argc, char** argv)
{
    Bench::TimeReporter reporter;
    if (!Bench::RunKeepingTimes(argc, argv, reporter)) return 1;
    return Bench::CompareRuns(reporter, "ChooseFromGroup/iterations:1", "PlainHashLookup/iterations:1",
                              "1,000,000 sound choices from an 84-key group", 3)
               ? 0
               : 1;
}
