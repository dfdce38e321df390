// Decoding and dispatching the game messages: a 1 MiB stream of a mix of the server's
// messages (lists, strings, records, shapes) read through the game message factory and
// handed to a callback that drops them, against copying the same bytes with memcpy
// (goal: at most 20 times the copy).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "network/game/GameMessages.h"

namespace {

constexpr uint32_t kTotal = 1u << 20;

std::vector<uint8_t> MixedStream()
{
    using namespace Network;
    std::vector<std::unique_ptr<Message>> mix;
    mix.push_back(std::make_unique<IdOnlyMessage>(GameMessageId::kPong));
    mix.push_back(std::make_unique<U32Message>(GameMessageId::kGemExperience, 1234));
    mix.push_back(std::make_unique<IdByteMessage>(GameMessageId::kNpcInteraction, 77, 2));
    auto known = std::make_unique<KnownPlayerMessage>();
    known->player = {L"account", L"out hunting", 1, L"Character", 40, 2, 17};
    mix.push_back(std::move(known));
    auto party = std::make_unique<PartyStateMessage>();
    party->partyId = 5;
    party->text = L"party";
    party->members = {{L"One", 1}, {L"Two", 2}, {L"Three", 0}};
    mix.push_back(std::move(party));
    auto vote = std::make_unique<VoteStateMessage>();
    vote->vote = {1, 0, {{L"One", 1}, {L"Two", 2}}};
    mix.push_back(std::move(vote));
    auto passives = std::make_unique<PassiveSkillsMessage>();
    passives->nodes.assign(40, 0x1234);
    mix.push_back(std::move(passives));
    auto pvp = std::make_unique<PvpMatchStateMessage>();
    pvp->duration = 30.0f;
    pvp->scores = {1, 2};
    mix.push_back(std::move(pvp));
    auto chat = std::make_unique<ChatMessage>();
    chat->body.sender = L"Someone";
    chat->body.text = L"a line of chat that is neither short nor long";
    mix.push_back(std::move(chat));

    auto out = SocketStream::InMemory();
    std::vector<uint8_t> bytes;
    for (size_t i = 0; bytes.size() < kTotal; ++i) {
        mix[i % mix.size()]->Write(*out);
        const auto written = out->SendBuffer();
        if (bytes.size() + written.size() > kTotal) break;
        bytes.insert(bytes.end(), written.begin(), written.end());
        out->Send(true);
    }
    return bytes;
}

struct Drop : Network::MessageCallback {
    uint64_t count = 0;
    void OnMessage(Network::SocketStream&, std::unique_ptr<Network::Message> message) override { count += message != nullptr; }
};

void BM_DecodeMessages(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = MixedStream();
    Drop drop;
    Network::GameMessageFactory factory(drop);
    Network::MessageDispatcher dispatcher;
    dispatcher.AddHandler(factory);
    auto stream = Network::SocketStream::InMemory();
    constexpr size_t kPiece = 64u << 10;
    for (auto _ : state) {
        for (size_t at = 0; at < bytes.size(); at += kPiece) {
            stream->Feed(std::span(bytes).subspan(at, std::min(kPiece, bytes.size() - at)));
            Network::DispatchAll(*stream, dispatcher);
        }
        benchmark::DoNotOptimize(drop.count);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    state.counters["messages"] = double(drop.count) / double(state.iterations());
}
BENCHMARK(BM_DecodeMessages)->Unit(benchmark::kMicrosecond);

void BM_MemcpySameBytes(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = MixedStream();
    std::vector<uint8_t> copy(bytes.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_MemcpySameBytes)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
