// The chat log's cost: 10,000 received lines into a 500-line log, one update (with the
// fade of every shown line) after each, against appending the same strings to a ring
// of 500 (goal: at most 4 times).
#include <benchmark/benchmark.h>

#include "BenchRatio.h"
#include "ingameui/social/ChatCommands.h"

#include <deque>
#include <string>
#include <vector>

namespace {

constexpr int kLines = 10000;

const std::vector<std::wstring>& Texts()
{
    static const std::vector<std::wstring> texts = [] {
        std::vector<std::wstring> made;
        for (int i = 0; i < kLines; ++i) made.push_back(L"line " + std::to_wstring(i) + L" of the chat, some words long");
        return made;
    }();
    return texts;
}

void ChatLogLines(benchmark::State& state)
{
    const auto& texts = Texts();
    // The session hands the log its sender as a string it already holds.
    const std::wstring anna = L"#Anna", bert = L"%Bert";
    for (auto _ : state) {
        uint64_t now = 0;
        UI::ChatContext chat([&now] { return now; });
        for (int i = 0; i < kLines; ++i) {
            chat.OnChatMessage(i % 3 == 0 ? anna : bert, texts[static_cast<size_t>(i)], {}, 0);
            now += 16;
            chat.log.Update(now, true, 0);
        }
        benchmark::DoNotOptimize(chat.log.Lines().size());
    }
}
BENCHMARK(ChatLogLines)->Unit(benchmark::kMillisecond);

void RingOfStrings(benchmark::State& state)
{
    const auto& texts = Texts();
    for (auto _ : state) {
        std::deque<std::wstring> ring;
        for (int i = 0; i < kLines; ++i) {
            ring.push_back((i % 3 == 0 ? L"#Anna: " : L"%Bert: ") + texts[static_cast<size_t>(i)]);
            if (ring.size() > 500) ring.pop_front();
        }
        benchmark::DoNotOptimize(ring.size());
    }
}
BENCHMARK(RingOfStrings)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    Bench::TimeReporter reporter;
    if (!Bench::RunKeepingTimes(argc, argv, reporter)) return 1;
    const bool met = Bench::CompareRuns(reporter, "ChatLogLines", "RingOfStrings",
                                        "10,000 received lines into a 500-line chat log", 4);
    return met ? 0 : 1;
}
