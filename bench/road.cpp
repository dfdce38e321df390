// The road from the client's start to standing in an area. Encrypted throughput: two
// socket streams with the session cipher pair over a socket pair against plain send
// and recv on the same pair plus the cipher work alone over the same bytes (each byte
// encrypted once and decrypted once, on one thread as the streams do it): goal, at least
// 0.5 times their throughput. The ratio to plain send and recv alone, the old baseline,
// is printed beside without a goal: it leaves out the cipher the session must run over
// every byte, which alone takes several times the sockets' time. The real client from
// its start to the "EnteredInstance" status against the loopback servers and master,
// and the instance session from its connect to the state Connected, p50 over 20 runs.
#include "BenchRatio.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <thread>
#include <utility>
#include <vector>

#include "BenchTimes.h"
#include "LoopbackInstanceServer.h"
#include "LoopbackLoginServer.h"
#include "LoopbackRoad.h"
#include "SocketPairTransfer.h"
#include "ingame/ClientWorld.h"
#include "network/SessionCipher.h"
#include "network/SocketStream.h"
#include "network/instance/InstanceSession.h"

namespace {

constexpr uint32_t kPairTotal = 16u << 20;
constexpr uint32_t kPairBlock = 16u << 10;

Network::SessionKeyBlock Block()
{
    Network::SessionKeyBlock block;
    std::iota(block.bytes.begin(), block.bytes.end(), uint8_t{7});
    return block;
}

// The far end's block: the two directions' IVs trade places.
Network::SessionKeyBlock Mirrored(Network::SessionKeyBlock block)
{
    using Key = Network::SessionKeyBlock;
    std::swap_ranges(block.bytes.begin() + Key::kOutgoingIv, block.bytes.begin() + Key::kOutgoingIv + Key::kIvBytes,
                     block.bytes.begin() + Key::kIncomingIv);
    return block;
}

void BM_EncryptedSocketPairStreams(benchmark::State& state)
{
    auto [left, right] = Platform::SocketPair();
    Network::SocketStream sender(std::move(left));
    Network::SocketStream receiver(std::move(right));
    sender.SetFilter(std::make_unique<Network::SessionCipherPair>(Block()));
    receiver.SetFilter(std::make_unique<Network::SessionCipherPair>(Mirrored(Block())));
    std::vector<uint8_t> block(kPairBlock), sink(kPairBlock);
    std::iota(block.begin(), block.end(), uint8_t{0});
    for (auto _ : state) {
        BenchSupport::TransferThroughStreams(sender, receiver, kPairTotal, block, sink);
        benchmark::DoNotOptimize(sink.data());
    }
    if (sink != block) state.SkipWithError("the bytes did not come through the ciphers unchanged");
    state.SetBytesProcessed(int64_t(state.iterations()) * kPairTotal);
}
BENCHMARK(BM_EncryptedSocketPairStreams);

void BM_RawSocketPair(benchmark::State& state)
{
    BenchSupport::MeasureRawSocketPair(state, kPairTotal, kPairBlock);
}
BENCHMARK(BM_RawSocketPair);

// The cipher work alone of the encrypted transfer (each byte encrypted once and
// decrypted once, on one thread as the streams do it): the bound of its throughput.
void BM_CipherBothWays(benchmark::State& state)
{
    Network::SessionCipherPair sender(Block());
    Network::SessionCipherPair receiver(Mirrored(Block()));
    std::vector<uint8_t> block(kPairBlock, 1);
    for (auto _ : state) {
        for (uint32_t done = 0; done < kPairTotal; done += kPairBlock) {
            sender.EncryptOutgoing(block.data(), kPairBlock);
            receiver.DecryptIncoming(block.data(), kPairBlock);
        }
        benchmark::DoNotOptimize(block.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kPairTotal);
}
BENCHMARK(BM_CipherBothWays);

constexpr int kRuns = 20;
using Steady = std::chrono::steady_clock;

double Milliseconds(Steady::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// The release client from its start (with its preload) to the "EnteredInstance" status
// that reaches the master: key agreement, login, lists, ticket, instance login, the area
// generated, the player.
void BM_StartToEnteredInstance(benchmark::State& state)
{
    const std::filesystem::path programs = DKR_BUILD_DIR;
    std::vector<double> times;
    for (auto _ : state) {
        for (int run = 0; run < kRuns; ++run) {
            const std::filesystem::path work =
                std::filesystem::temp_directory_path() / ("dkr_bench_road_" + std::to_string(run));
            std::filesystem::remove_all(work);
            std::vector<double> one;
            {
                std::vector<std::string> instance = LoopbackRoad::InstanceRoad("7");
                instance.insert(instance.end(), {"disconnect reason=3", "await-close"});
                LoopbackRoad::Options options;
                options.programs = programs;
                options.work = work;
                options.instanceScript = LoopbackRoad::ScriptText(instance);
                options.loginScript = LoopbackRoad::ScriptText(LoopbackRoad::LoginRoad());
                options.clientArguments = {L"--nopatch"};
                LoopbackRoad::Road road(options);
                if (!road.Start(30000)) {
                    state.SkipWithError(road.Error().c_str());
                    return;
                }
                if (!road.WaitFor(LoopbackRoad::Program::Master, "status EnteredInstance ", 60000)) {
                    state.SkipWithError("the client did not enter the instance");
                    return;
                }
                times.push_back(Milliseconds(Steady::now() - road.ClientStartedAt()));
            }
            std::filesystem::remove_all(work);
        }
    }
    BenchSupport::ReportMedian(state, times);
}
BENCHMARK(BM_StartToEnteredInstance)->Iterations(1)->Unit(benchmark::kMillisecond);

// The instance session from its construction (the connect starts on its worker thread)
// to the state Connected, its login sent; ticked without pause.
void BM_InstanceConnectToConnected(benchmark::State& state)
{
    std::array<uint8_t, 64> keys{};
    std::iota(keys.begin(), keys.end(), uint8_t{0});
    std::vector<double> times;
    InGame::ClientWorld world;
    for (auto _ : state) {
        for (int run = 0; run < kRuns; ++run) {
            TestPeers::InstanceServerState server;
            server.keyBlock = keys;
            // The server holds the connection until the session has gone.
            TestPeers::LoopbackPeer peer(
                {TestPeers::InstanceScripts::AwaitLogin(server, {}), TestPeers::LoginScripts::AwaitClose()});
            const Steady::time_point start = Steady::now();
            Network::InstanceSession session(world, {Network::SockAddr::FromIpv4({127, 0, 0, 1}, peer.Port())},
                                             server.expectedTicket, L"Hero", Network::SessionKeyBlock(keys));
            uint64_t now = 0;
            while (session.GetState() == Network::InstanceSession::Connecting && Steady::now() - start < std::chrono::seconds(10)) {
                session.Tick(++now, 1);
                std::this_thread::yield();
            }
            if (session.GetState() != Network::InstanceSession::Connected) {
                state.SkipWithError("the session did not connect");
                return;
            }
            times.push_back(Milliseconds(Steady::now() - start));
            // The session goes first, then the peer sees the close.
        }
    }
    BenchSupport::ReportMedian(state, times);
}
BENCHMARK(BM_InstanceConnectToConnected)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    Bench::TimeReporter reporter;
    if (!Bench::RunKeepingTimes(argc, argv, reporter)) return 1;
    const char* text = "encrypted throughput over a socket pair";
    Bench::CompareWithoutGoal(reporter, "BM_EncryptedSocketPairStreams", "BM_RawSocketPair", text, true);
    const auto& ns = reporter.nanoseconds;
    if (!ns.contains("BM_EncryptedSocketPairStreams") || !ns.contains("BM_RawSocketPair") ||
        !ns.contains("BM_CipherBothWays"))
        return 0;
    const double plain = ns.at("BM_RawSocketPair") + ns.at("BM_CipherBothWays");
    return Bench::PrintGoal(text, plain / ns.at("BM_EncryptedSocketPairStreams"),
                            "BM_RawSocketPair and BM_CipherBothWays", 0.5, true)
               ? 0
               : 1;
}
