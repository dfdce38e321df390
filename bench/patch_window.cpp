// The patch window's queue: 100,000 progress reports sent to the window's thread and
// shown by its face, against formatting the same texts on the calling thread alone
// (goal: at most 2 times).
#include <benchmark/benchmark.h>

#include <atomic>

#include "BenchRatio.h"
#include "patching/PatchWindow.h"

namespace {

constexpr uint64_t kReports = 100000;
constexpr uint64_t kTotal = kReports * 4096;

// A face that only counts, so the queue and the thread are what is measured.
class CountingFace final : public Patching::PatchWindowFace {
public:
    explicit CountingFace(std::atomic<uint64_t>& count) : count_(count) {}
    void Apply(const Patching::PatchWindowChange& change) override
    {
        count_.fetch_add(change.text.size() + change.value, std::memory_order_relaxed);
    }
    bool HasPerson() const override { return true; }

private:
    std::atomic<uint64_t>& count_;
};

void BM_ProgressThroughWindow(benchmark::State& state)
{
    std::atomic<uint64_t> count{0};
    for (auto _ : state) {
        Patching::PatchWindow::Options options;
        options.face = std::make_unique<CountingFace>(count);
        Patching::PatchWindow window(std::move(options));
        window.SetDownloadTotal(kTotal);
        for (uint64_t i = 1; i <= kReports; ++i) window.DownloadProgress(i * 4096, 123456.0f + static_cast<float>(i));
        window.Flush();
    }
    benchmark::DoNotOptimize(count.load());
}
BENCHMARK(BM_ProgressThroughWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ProgressTexts(benchmark::State& state)
{
    uint64_t count = 0;
    for (auto _ : state) {
        for (uint64_t i = 1; i <= kReports; ++i) {
            const std::wstring text = Patching::PatchProgressText(i * 4096, kTotal, 123456.0f + static_cast<float>(i));
            count += text.size() + i * 4096 / 16;
        }
    }
    benchmark::DoNotOptimize(count);
}
BENCHMARK(BM_ProgressTexts)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    Bench::TimeReporter reporter(true);
    if (!Bench::RunKeepingTimes(argc, argv, reporter)) return 1;
    return Bench::CompareRuns(reporter, "BM_ProgressThroughWindow/real_time", "BM_ProgressTexts/real_time",
                              "100,000 progress reports through the window", 2)
               ? 0
               : 1;
}
