// The chat log's cost: 10,000 received lines into a 500-line log, one update (with the
// fade of every shown line) after each, against appending the same strings to a ring
// of 500 (goal: at most 4 times). The ring of strings keeps no line's channel or fade
// and updates nothing, so a second baseline does the log's own work plainly: a ring of
// plain line records (the text built from sender and message, the channel of the
// sender's mark, the expiry and opacity) with each line's fade worked out as it comes
// and, after each, the fade of the lines whose time has come; the log is compared with
// it too.
#include <benchmark/benchmark.h>

#include "BenchRatio.h"
#include "ingameui/social/ChatChannels.h"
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

void RingOfLines(benchmark::State& state)
{
    struct Line {
        std::wstring text;
        uint32_t channel = 0;
        uint64_t expiry = 0;
        float opacity = 1.0f;
        bool visible = true;
    };
    const auto& texts = Texts();
    const std::wstring anna = L"#Anna", bert = L"%Bert";
    constexpr uint64_t kDelay = UI::ChatLog::kFadeDelayMs, kDuration = UI::ChatLog::kFadeDurationMs;
    const auto fade = [](Line& line, uint64_t now) {
        if (line.expiry != 0 && now >= line.expiry) {
            const uint64_t since = now - line.expiry;
            if (since < kDuration) line.opacity = 1.0f - static_cast<float>(since) / static_cast<float>(kDuration);
            else line.expiry = 0;
        }
        if (line.expiry == 0) line.opacity = 0.0f;
        line.visible = static_cast<int>(line.opacity * 255.0f) != 0;
    };
    for (auto _ : state) {
        uint64_t now = 0;
        std::deque<Line> ring;
        size_t faded = 0;   // lines before this one have faded out
        for (int i = 0; i < kLines; ++i) {
            const std::wstring& sender = i % 3 == 0 ? anna : bert;
            Line& line = ring.emplace_back();
            line.channel = UI::ChatChannelOfPrefix(sender[0]);
            // The sender with its mark, then the message.
            line.text.reserve(sender.size() + 2 + texts[static_cast<size_t>(i)].size());
            line.text.append(sender).append(L": ", 2).append(texts[static_cast<size_t>(i)]);
            line.expiry = now + kDelay;
            fade(line, now);
            if (ring.size() > 500) {
                ring.pop_front();
                if (faded > 0) --faded;
            }
            now += 16;
            // Expiries rise along the ring: the first line still waiting ends the walk.
            for (size_t k = faded; k < ring.size() && ring[k].expiry <= now; ++k) fade(ring[k], now);
            while (faded < ring.size() && ring[faded].expiry == 0) ++faded;
        }
        benchmark::DoNotOptimize(ring.size());
    }
}
BENCHMARK(RingOfLines)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    Bench::TimeReporter reporter;
    if (!Bench::RunKeepingTimes(argc, argv, reporter)) return 1;
    const bool met = Bench::CompareRuns(reporter, "ChatLogLines", "RingOfStrings",
                                        "10,000 received lines into a 500-line chat log", 4);
    Bench::CompareRuns(reporter, "ChatLogLines", "RingOfLines", "the same against a ring of plain line records", 4);
    return met ? 0 : 1;
}
