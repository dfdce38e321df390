// The instance session's frame: one Tick of an idle in-game session against the bare
// Receive and DispatchAll on the same empty stream followed by the world's update of the
// frame, as the session runs it in game (goal: at most 1.5 times, with no allocation per
// tick; the ratio to the bare dispatch alone, the old baseline that leaves the world's
// update out, is printed beside), and the keep-alive round trip with a loopback server at 1 ms
// frames (goal: p50 and p99 at most 3 ms), over 2,000 round trips: the p99 of the 200 it
// once took was its second-worst trip, one late wake-up of either thread on a shared
// machine.
#include "BenchRatio.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <thread>
#include <vector>

#include "LoopbackInstanceServer.h"
#include "ContentPack.h"
#include "WorkFolder.h"
#include "network/instance/InstanceSession.h"
#include "objects/GameObject.h"
#include "objects/ObjectTypeRegistry.h"
#include "platform/Text.h"

namespace {

std::atomic<uint64_t> allocations{0};

}  // namespace

// The replaced pair is kept out of line: inlined, the compiler sees a block from malloc
// given to operator delete (or one from operator new given to free) and warns of a
// mismatch.
[[gnu::noinline]] void* operator new(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

std::array<uint8_t, 64> Keys()
{
    std::array<uint8_t, 64> keys{};
    for (size_t i = 0; i < keys.size(); ++i) keys[i] = static_cast<uint8_t>(i);
    return keys;
}

// A world holding one client-made object of a bare type, written to a folder of its own.
struct Scene {
    Scene()
    {
        const std::filesystem::path& folder = work.Path();
        std::filesystem::create_directories(folder / "Metadata");
        std::vector<uint8_t> bytes{0xFF, 0xFE};
        Platform::AppendUtf16Le(bytes, L"version 2 extends \"nothing\" BaseEvents { no_serialise = true }");
        std::ofstream(folder / "Metadata" / "Hero.ot", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        world.CreateTileMap(16, 16);
        hero = &Game::GameObject::CreateLocal(world, Game::GetGameObjectType(L"Metadata/Hero", resources, reg));
        world.GetObjectManager().FlushPending();
    }
    // The world's tables come from the build's content; the hero's type from the folder.
    Bench::ContentPack pack{DKR_CONTENT_PACK};
    Bench::WorkFolder work{"dkr-bench-session-"};
    Resource::ResourceManager resources;
    Game::TypeRegister reg;
    Game::ObjectTypeRegistration ot{reg};
    InGame::ClientWorld world;
    Game::GameObject* hero = nullptr;
};

// The session in game over a stream without a socket, its clock held still so that no
// keep-alive falls due.
struct IdleSession {
    explicit IdleSession(Scene& scene)
    {
        auto stream = Network::SocketStream::InMemory();
        peer = stream->Peer();
        session = std::make_unique<Network::InstanceSession>(scene.world, std::move(stream), 1, L"Hero",
                                                             Network::SessionKeyBlock(Keys()), [] { return 0u; });
        TestPeers::Bytes assign = TestPeers::LocalPlayerMessage(scene.hero->Id());
        TestPeers::PeerCipher(Keys()).Encrypt(assign.data(), assign.size());
        peer->incoming = assign;
        session->Tick(16, 16);
        if (session->GetState() != Network::InstanceSession::InGame) std::abort();
    }
    Network::MemoryPeer* peer = nullptr;
    std::unique_ptr<Network::InstanceSession> session;
};

// What the goals other than the tick's ratio read: the tick's allocations and the round
// trips' percentiles (negative until measured).
double g_allocationsPerTick = -1, g_p50 = -1, g_p99 = -1;

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

void BM_IdleTick(benchmark::State& state)
{
    IdleSession idle(TheScene());
    uint64_t now = 32;
    const uint64_t before = allocations.load();
    for (auto _ : state) {
        now += 16;
        idle.session->Tick(now, 16);
    }
    g_allocationsPerTick = static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations());
    state.counters["allocations_per_tick"] = g_allocationsPerTick;
}
BENCHMARK(BM_IdleTick);

// The bare Receive and DispatchAll on the session's stream, and with `world` the world's
// update of the same frame after them, as the session runs it in game.
void Dispatch(benchmark::State& state, bool world)
{
    Scene& scene = TheScene();
    IdleSession idle(scene);
    Network::SocketStream& stream = *idle.session->Stream();
    Network::MessageDispatcher dispatcher;
    struct Drop : Network::MessageCallback {
        void OnMessage(Network::SocketStream&, std::unique_ptr<Network::Message>) override {}
    } drop;
    Network::GameMessageFactory factory(drop);
    dispatcher.AddHandler(factory);
    for (auto _ : state) {
        stream.Receive();
        Network::DispatchAll(stream, dispatcher);
        if (world) scene.world.Update(0.016f);
    }
}
void BM_BareDispatch(benchmark::State& state) { Dispatch(state, false); }
BENCHMARK(BM_BareDispatch);
void BM_DispatchAndWorldUpdate(benchmark::State& state) { Dispatch(state, true); }
BENCHMARK(BM_DispatchAndWorldUpdate);

// Keep-alives answered by a loopback server: the session's clock jumps to the next
// keep-alive once the last one is answered; frames are 1 ms of real time apart.
void BM_PingRoundTrip(benchmark::State& state)
{
    constexpr int kPings = 2000;
    Scene& scene = TheScene();
    TestPeers::InstanceServerState server;
    server.keyBlock = Keys();
    TestPeers::Script script = {
        TestPeers::InstanceScripts::AwaitLogin(server, {TestPeers::LocalPlayerMessage(scene.hero->Id())})};
    for (int i = 0; i < kPings; ++i) script.push_back(TestPeers::InstanceScripts::AwaitPing(true));
    std::vector<double> trips;
    for (auto _ : state) {
        trips.clear();
        TestPeers::LoopbackPeer peer(script);
        uint64_t clock = Network::InstanceSession::kPingIntervalMs;
        Network::InstanceSession session(
            scene.world, {Network::SockAddr::FromIpv4({127, 0, 0, 1}, peer.Port())}, server.expectedTicket,
            L"Hero", Network::SessionKeyBlock(Keys()), [&] { return clock; });
        using Steady = std::chrono::steady_clock;
        auto pinged = Steady::now();
        bool waiting = false;
        const auto end = Steady::now() + std::chrono::seconds(60);
        while (static_cast<int>(trips.size()) < kPings && Steady::now() < end &&
               session.GetState() != Network::InstanceSession::Failed) {
            session.Tick(clock, 1);
            if (session.GetState() == Network::InstanceSession::InGame) {
                if (!waiting && session.AwaitingPong()) {
                    waiting = true;
                    pinged = Steady::now();
                } else if (waiting && !session.AwaitingPong()) {
                    waiting = false;
                    trips.push_back(std::chrono::duration<double, std::milli>(Steady::now() - pinged).count());
                    clock += Network::InstanceSession::kPingIntervalMs;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (static_cast<int>(trips.size()) < kPings) state.SkipWithError("the loopback server stopped answering");
        (void)peer.Finish();
    }
    if (trips.empty()) return;
    std::sort(trips.begin(), trips.end());
    g_p50 = state.counters["p50_ms"] = trips[trips.size() / 2];
    g_p99 = state.counters["p99_ms"] = trips[std::min(trips.size() - 1, trips.size() * 99 / 100)];
}
BENCHMARK(BM_PingRoundTrip)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    Bench::TimeReporter reporter;
    if (!Bench::RunKeepingTimes(argc, argv, reporter)) return 1;
    bool met = true;
    Bench::CompareWithoutGoal(reporter, "BM_IdleTick", "BM_BareDispatch", "an idle session tick");
    met = Bench::CompareRuns(reporter, "BM_IdleTick", "BM_DispatchAndWorldUpdate", "an idle session tick", 1.5) && met;
    if (g_allocationsPerTick >= 0)
        met = Bench::PrintGoal("allocations per idle tick", g_allocationsPerTick, "one allocation", 0) && met;
    if (g_p50 >= 0) met = Bench::PrintGoal("keep-alive round trip p50", g_p50, "1 ms", 3) && met;
    if (g_p99 >= 0) met = Bench::PrintGoal("keep-alive round trip p99", g_p99, "1 ms", 3) && met;
    return met ? 0 : 1;
}
