// The login road on the real pre-game screens: from their start (the screens built, the
// pre-game state entered) through the gateway, account and password typed and Enter, to
// the character selection ("AtCharacterSelect"), against the loopback login server;
// p50 of 10 runs (goal: at most 250 ms, a wait a person barely notices; the key agreement
// alone may take up to 100).
#include "BenchRatio.h"

#include <benchmark/benchmark.h>

#include "BenchTimes.h"
#include "LoopbackLoginServer.h"
#include "platform/Window.h"
#include "support/PreGameHarness.h"
#include "ui/controls/ComboBox.h"
#include "ui/controls/TextBox.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using Steady = std::chrono::steady_clock;
namespace LoginScripts = TestPeers::LoginScripts;

// All the runs happen inside the benchmark's single iteration, so the median is taken here and not
// by the library.
constexpr int kRuns = 10;

// Characters are posted to the window, not to the box, so the focus has to be set first. The
// closing frame lets them be handled before the next call moves the focus.
void Type(Tools::PreGameHarness& harness, UI::Control* box, const std::wstring& text)
{
    harness.PreGame().Root().SetFocus(box);
    for (const wchar_t c : text) Platform::PostTypedCharacter(&harness.Window(), c);
    harness.Frame();
}

void BM_StartToCharacterSelect(benchmark::State& state)
{
    std::filesystem::current_path(std::filesystem::path(DKR_SOURCE_DIR) / "content/files");
    std::vector<double> times;
    for (auto _ : state) {
        for (int run = 0; run < kRuns; ++run) {
            // Each run has a fresh server state, declared before the peer because the peer's
            // scripts refer to it and must not outlive it.
            TestPeers::LoginServerState server;
            server.expectedPassword = u"hunter2";
            // The scripts follow the order of the login: key exchange, login, then the request
            // answered with an empty character list and an empty league list.
            TestPeers::LoopbackPeer peer(
                {LoginScripts::AwaitKeyExchange(server), LoginScripts::AwaitLogin(server, {}, 0),
                 LoginScripts::Await(server, 15, {TestPeers::CharacterList({}, 0xFFFFFFFF), TestPeers::LeagueList({})})});
            // Started once the peer exists and before the harness does, so building the screens
            // counts and setting up the server does not.
            const Steady::time_point start = Steady::now();
            {
                // The inner scope destroys the harness before peer.Finish() is called. Its
                // teardown is not timed either, since the time is taken inside the scope.
                Tools::PreGameHarness harness;
                harness.Login().SetLoginPort(std::to_wstring(peer.Port()));
                harness.Enter();
                harness.Frame();
                Type(harness, harness.Login().GatewayBox()->TextField(), L"localhost");
                Type(harness, harness.Login().UsernameBox(), L"tester");
                Type(harness, harness.Login().PasswordBox(), L"hunter2");
                Platform::PostKey(&harness.Window(), Platform::VK_RETURN, true, false);
                Platform::PostKey(&harness.Window(), Platform::VK_RETURN, false, false);
                // The limit of 20 seconds runs from the start of the run, not from Enter, and
                // keeps a stalled login from hanging the benchmark. Yielding gives other threads a
                // turn between frames.
                while (harness.Manager().Top()->GetName() != L"SelectCharacterState" &&
                       Steady::now() - start < std::chrono::seconds(20)) {
                    harness.Frame();
                    std::this_thread::yield();
                }
                // The loop also ends on the time limit, so the state's name is asked again; a run
                // that arrives on its last frame still counts.
                if (harness.Manager().Top()->GetName() != L"SelectCharacterState") {
                    state.SkipWithError("the login did not reach the character selection");
                    return;
                }
                times.push_back(std::chrono::duration<double, std::milli>(Steady::now() - start).count());
            }
            // An empty outcome means success; otherwise it is the error text to report.
            if (const std::string outcome = peer.Finish(); !outcome.empty()) {
                state.SkipWithError(outcome.c_str());
                return;
            }
        }
    }
    BenchSupport::ReportMedian(state, times);
    if (!times.empty()) {
        std::sort(times.begin(), times.end());
        // With ten sorted times this is index 5, the sixth smallest: times of 101 to 110 ms would
        // record 106.
        Bench::RecordGoal("the login road to the character selection, p50", times[times.size() / 2], "1 ms", 250.0);
    }
}
BENCHMARK(BM_StartToCharacterSelect)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    Bench::TimeReporter reporter;
    if (!Bench::RunKeepingTimes(argc, argv, reporter)) return 1;
    return Bench::PrintRecordedGoals() ? 0 : 1;
}
