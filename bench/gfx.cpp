// DDS loading of sample textures (at texture quality 0 and 1) against a memcpy of the
// same bytes (goal: at most 4 times as long), and recording 100,000 state changes and
// draws on the headless device against appending the same records to a std::vector
// (goal: at most 3 times as long). Prints the ratios; exit 1 when one misses its goal.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "Resource/TextureResource.h"
#include "platform/Device.h"
#include "platform/gfx/D3DXTexture.h"

namespace {

using namespace Platform;

// The samples: a 1024 x 1024 DXT1 ground texture, a 512 x 512 A8R8G8B8 interface
// image and a 256 x 256 A8L8 normal map, each with its full chain, as the saver writes them.
const std::vector<std::vector<uint8_t>>& Samples()
{
    static const std::vector<std::vector<uint8_t>> files = [] {
        Device device;
        std::vector<std::vector<uint8_t>> made;
        struct Sample {
            uint32_t size;
            D3DFORMAT format;
        };
        for (const Sample s : {Sample{1024, D3DFMT_DXT1}, Sample{512, D3DFMT_A8R8G8B8}, Sample{256, D3DFMT_A8L8}}) {
            ComPtr<IDirect3DTexture9> texture;
            device.CreateTexture(s.size, s.size, 0, 0, s.format, D3DPOOL_MANAGED, texture.Receive());
            for (uint32_t level = 0; level < texture->GetLevelCount(); ++level) {
                auto& bytes = texture->Level(level).Bytes();
                for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 31 + level);
            }
            ComPtr<ID3DXBuffer> file;
            D3DXSaveTextureToFileInMemory(file.Receive(), D3DXIFF_DDS, texture.Get(), nullptr);
            made.emplace_back(file->Bytes().begin(), file->Bytes().end());
        }
        return made;
    }();
    return files;
}

size_t SampleBytes()
{
    size_t total = 0;
    for (const auto& file : Samples()) total += file.size();
    return total;
}

void DdsLoad(benchmark::State& state)
{
    const auto quality = static_cast<uint32_t>(state.range(0));
    Device device;
    for (auto _ : state) {
        for (const auto& file : Samples()) {
            auto texture = Resource::LoadTextureFromBytes(device, file, Resource::TextureKind::QualityAware, quality,
                                                          L"sample.dds");
            benchmark::DoNotOptimize(texture.Get());
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(SampleBytes()));
}
BENCHMARK(DdsLoad)->Arg(0)->Arg(1);

void DdsMemcpy(benchmark::State& state)
{
    std::vector<std::vector<uint8_t>> copies;
    for (const auto& file : Samples()) copies.emplace_back(file.size());
    for (auto _ : state) {
        for (size_t i = 0; i < copies.size(); ++i) {
            // A fresh destination each time, as a load allocates its levels.
            std::vector<uint8_t> destination(Samples()[i].size());
            std::memcpy(destination.data(), Samples()[i].data(), destination.size());
            benchmark::DoNotOptimize(destination.data());
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(SampleBytes()));
}
BENCHMARK(DdsMemcpy);

constexpr uint32_t kCommands = 100000;

void RecordOnDevice(benchmark::State& state)
{
    Device device;
    device.BeginScene();
    for (auto _ : state) {
        device.ClearStream();
        for (uint32_t i = 0; i < kCommands; i += 2) {
            device.SetRenderState(i & 0xFF, i);
            device.DrawPrimitive(D3DPT_TRIANGLELIST, i, 2);
        }
        benchmark::DoNotOptimize(device.Stream().data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCommands);
}
BENCHMARK(RecordOnDevice);

void AppendToVector(benchmark::State& state)
{
    std::vector<Record> records;
    for (auto _ : state) {
        records.clear();
        for (uint32_t i = 0; i < kCommands; i += 2) {
            records.push_back(Record{Command::SetRenderState, i & 0xFF, i});
            records.push_back(Record{Command::DrawPrimitive, D3DPT_TRIANGLELIST, i, 2});
        }
        benchmark::DoNotOptimize(records.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCommands);
}
BENCHMARK(AppendToVector);

}  // namespace

int main(int argc, char** argv)
{
    Bench::TimeReporter reporter;
    if (!Bench::RunKeepingTimes(argc, argv, reporter)) return 1;
    bool met = Bench::CompareRuns(reporter, "DdsLoad/0", "DdsMemcpy", "DDS load of the samples, quality 0", 4);
    met = Bench::CompareRuns(reporter, "DdsLoad/1", "DdsMemcpy", "DDS load of the samples, quality 1", 4) && met;
    met = Bench::CompareRuns(reporter, "RecordOnDevice", "AppendToVector", "Recording 100,000 commands", 3) && met;
    return met ? 0 : 1;
}
