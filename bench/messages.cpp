// Decoding and dispatching the game messages: a 1 MiB stream of a mix of the server's
// messages (lists, strings, records, shapes) read through the game message factory and
// handed to a callback that drops them (goal: at most 20 times the baseline below).
//
// The baseline does the least any decoder of these messages must do: the same fields
// read from the same bytes into the same types by a plain reader (a pointer and an end,
// every read checked), one message of each kind read over and over, with no ring, no
// handlers and no dispatch. The old baseline, copying the same bytes with memcpy, is
// printed beside without a goal: it moves bytes, and leaves out the widening of every
// text and the filling of every field that decoding the messages is.
#include <benchmark/benchmark.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <span>
#include <stdexcept>
#include <vector>

#include "BenchRatio.h"

#include "network/game/GameMessages.h"

namespace {

// An upper bound of 1,048,576 bytes: the stream ends with the last whole message that fits.
constexpr uint32_t kTotal = 1u << 20;

// Writes one prepared message of each of nine kinds in turn until the next would not fit. Each
// benchmark calls this for itself and gets the same bytes. The field values are bound to
// BM_PlainReaderSameFields, which throws on a player who is offline or a chat line that links
// items, so a change to the mix may need a change there.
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
    // The index wraps around the mix: message 9 is the first kind again.
    for (size_t i = 0; bytes.size() < kTotal; ++i) {
        mix[i % mix.size()]->Write(*out);
        const auto written = out->SendBuffer();
        // Checked after writing but before appending, so a message that does not fit is dropped
        // whole and the stream never ends in a part of one.
        if (bytes.size() + written.size() > kTotal) break;
        bytes.insert(bytes.end(), written.begin(), written.end());
        // The send buffer has to be empty before the next Write, or the bytes already copied would
        // be appended again. The span in written is not used past this point.
        out->Send(true);
    }
    return bytes;
}

// Takes ownership of each message and destroys it on return, so freeing is part of the measured
// time. A null pointer adds nothing to the count.
struct Drop : Network::MessageCallback {
    uint64_t count = 0;
    void OnMessage(Network::SocketStream&, std::unique_ptr<Network::Message> message) override { count += message != nullptr; }
};

void BM_DecodeMessages(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = MixedStream();
    Drop drop;
    // The factory is given the callback and the dispatcher the factory, so they are declared in
    // that order and destroyed in reverse.
    Network::GameMessageFactory factory(drop);
    Network::MessageDispatcher dispatcher;
    dispatcher.AddHandler(factory);
    auto stream = Network::SocketStream::InMemory();
    // Pieces of 64 KiB ignore message borders: a message starting a few bytes before a border
    // arrives in two parts, and its beginning has to wait in the stream for the next Feed. As the
    // bytes end on a whole message, the next pass can go on with the same stream.
    constexpr size_t kPiece = 64u << 10;
    for (auto _ : state) {
        for (size_t at = 0; at < bytes.size(); at += kPiece) {
            stream->Feed(std::span(bytes).subspan(at, std::min(kPiece, bytes.size() - at)));
            Network::DispatchAll(*stream, dispatcher);
        }
        benchmark::DoNotOptimize(drop.count);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    // The count runs on over all iterations, so the division gives the messages in one pass.
    state.counters["messages"] = double(drop.count) / double(state.iterations());
}
BENCHMARK(BM_DecodeMessages)->Unit(benchmark::kMicrosecond);

// Big-endian fields, little-endian text units; a read past the end throws.
class PlainReader {
public:
    // Keeps only pointers into the bytes, so their owner must outlive the reader.
    explicit PlainReader(std::span<const uint8_t> bytes) : at_(bytes.data()), end_(bytes.data() + bytes.size()) {}
    bool Done() const { return at_ == end_; }
    uint8_t U8()
    {
        Need(1);
        return *at_++;
    }
    template <class T> T Big()
    {
        Need(sizeof(T));
        T value = 0;
        // The first byte ends up highest: 00 00 04 D2 gives 4 * 256 + 210 = 1234. The cast brings
        // the result back to T after the arithmetic has widened a narrow type.
        for (size_t i = 0; i < sizeof(T); ++i) value = T(value << 8 | at_[i]);
        at_ += sizeof(T);
        return value;
    }
    // The four bytes are the float's bit pattern, not a number to convert: 41 F0 00 00 gives 30.0.
    float F32() { return std::bit_cast<float>(Big<uint32_t>()); }
    void Text(std::wstring& text)
    {
        // The length counts 16-bit units, not bytes: "One" is a length of 3 followed by 6 bytes.
        const uint16_t units = Big<uint16_t>();
        // One check covers the whole text, which lets the loop below index freely. It comes before
        // the resize, so a text cut short leaves the string as it was.
        Need(size_t(units) * 2);
        text.resize(units);
        // Each unit becomes one wchar_t, low byte first; surrogate pairs are not joined.
        for (size_t i = 0; i < units; ++i) text[i] = wchar_t(at_[2 * i] | at_[2 * i + 1] << 8);
        at_ += size_t(units) * 2;
    }
    template <class T, class Read> void List(uint32_t count, std::vector<T>& list, Read read)
    {
        // The caller has already read the count, in whatever width the message uses. Elements kept
        // from an earlier message hold their old fields until read overwrites them, so read must
        // set each field that matters.
        list.resize(count);
        for (T& element : list) read(element);
    }

private:
    void Need(size_t bytes)
    {
        // Compares with the bytes left instead of moving the pointer, so no pointer past the end
        // is formed. Since reads advance only after this check, at_ cannot pass end_, and the
        // difference is never negative.
        if (size_t(end_ - at_) < bytes) throw std::out_of_range("a message cut short");
    }
    const uint8_t* at_;
    const uint8_t* end_;
};

void BM_PlainReaderSameFields(benchmark::State& state)
{
    using namespace Network;
    namespace Id = GameMessageId;
    const std::vector<uint8_t> bytes = MixedStream();
    // One object of each kind serves the whole run, so strings and lists can reuse their storage.
    // The pong needs none, as nothing follows its id.
    U32Message gem(Id::kGemExperience);
    IdByteMessage npc(Id::kNpcInteraction);
    KnownPlayerMessage known;
    PartyStateMessage party;
    VoteStateMessage vote;
    PassiveSkillsMessage passives;
    PvpMatchStateMessage pvp;
    ChatMessage chat;
    uint64_t count = 0;
    for (auto _ : state) {
        PlainReader in(bytes);
        while (!in.Done()) {
            // The id byte alone decides which fields follow. No message length is read, so each
            // case must consume exactly what Write produced; one field too many or too few would
            // make the next id a byte from the middle of a message.
            switch (in.U8()) {
            case Id::kPong: break;
            case Id::kGemExperience: gem.value = in.Big<uint32_t>(); break;
            case Id::kNpcInteraction:
                npc.value = in.Big<uint32_t>();
                npc.byte = in.U8();
                break;
            case Id::kKnownPlayer: {
                KnownPlayerRecord& player = known.player;
                in.Text(player.playerName);
                in.Text(player.statusText);
                player.online = in.U8();
                // The reads below hold only for a player who is online, so any other would put the
                // reader out of step.
                if (player.online == 0) throw std::logic_error("the mix's player is online");
                in.Text(player.characterName);
                player.level = in.Big<uint32_t>();
                player.characterClass = in.U8();
                player.area = in.Big<uint32_t>();
                break;
            }
            case Id::kPartyState:
                party.partyId = in.Big<uint32_t>();
                in.Text(party.text);
                party.ownIndex = in.U8();
                // The count byte is read as an argument, before List starts on the members.
                in.List(in.U8(), party.members, [&](PartyMemberEntry& member) {
                    in.Text(member.characterName);
                    member.state = in.U8();
                });
                break;
            case Id::kVoteState:
                vote.vote.voteType = in.U8();
                vote.vote.buttonsLocked = in.U8();
                in.List(in.U8(), vote.vote.voters, [&](Voter& voter) {
                    in.Text(voter.name);
                    voter.state = in.U8();
                });
                break;
            case Id::kPassiveSkills:
                in.List(in.Big<uint16_t>(), passives.nodes, [&](uint16_t& node) {
                    // Nodes lie low byte first, unlike the other numbers: 34 12 is read as 0x3412,
                    // and swapping the halves gives 0x1234.
                    const uint16_t swapped = in.Big<uint16_t>();
                    node = uint16_t(swapped >> 8 | swapped << 8);
                });
                passives.firstValue = in.Big<uint16_t>();
                passives.secondValue = in.Big<uint16_t>();
                passives.firstByte = in.U8();
                passives.secondByte = in.U8();
                break;
            case Id::kPvpMatchState:
                pvp.state = in.U8();
                pvp.duration = in.F32();
                pvp.value = in.Big<uint16_t>();
                in.List(in.U8(), pvp.scores, [&](uint16_t& score) { score = in.Big<uint16_t>(); });
                break;
            case Id::kChat:
                in.Text(chat.body.sender);
                in.Text(chat.body.text);
                chat.body.channel = in.U8();
                // Links would bring fields this case does not read, so anything but a zero count
                // stops the run.
                if (in.U8() != 0) throw std::logic_error("the mix's chat links no items");
                break;
            default: throw std::logic_error("a message the mix does not have");
            }
            ++count;
        }
        benchmark::DoNotOptimize(count);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    state.counters["messages"] = double(count) / double(state.iterations());
}
BENCHMARK(BM_PlainReaderSameFields)->Unit(benchmark::kMicrosecond);

void BM_MemcpySameBytes(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = MixedStream();
    // Allocated and filled before the loop, so only the copy is timed.
    std::vector<uint8_t> copy(bytes.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_MemcpySameBytes)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    Bench::TimeReporter reporter;
    if (!Bench::RunKeepingTimes(argc, argv, reporter)) return 1;
    Bench::CompareWithoutGoal(reporter, "BM_DecodeMessages", "BM_MemcpySameBytes", "decode and dispatch");
    Bench::CompareWithoutGoal(reporter, "BM_PlainReaderSameFields", "BM_MemcpySameBytes",
                              "the same fields read by a plain reader");
    // Only this comparison decides the exit code; the two above are printed for reference.
    const bool met =
        Bench::CompareRuns(reporter, "BM_DecodeMessages", "BM_PlainReaderSameFields", "decode and dispatch", 20.0);
    return met ? 0 : 1;
}
