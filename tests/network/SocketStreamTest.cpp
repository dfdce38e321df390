/*
 * Pins down a buffered socket stream with a send buffer and a receive ring. Writes gather in the
 * buffer until a send, or a field that does not fit, passes them through the optional filter to
 * the peer. Received bytes land in the ring, where reads advance a position that a commit makes
 * final and a rewind takes back. Most tests drive an in-memory peer whose allowance, errors and
 * waits are set by hand; the last ones use loopback sockets and a socket pair.
 */
#include "network/SocketStream.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "support/MemoryStream.h"

using Network::MemoryPeer;
using Network::SocketStream;
using TestSupport::StreamOf;
using TestSupport::Written;
using Bytes = std::vector<uint8_t>;

namespace {

// Some tests use plain numbers that depend on these two sizes: 131066 bytes must fit the send
// buffer while 131070 must not, and the ring must end 72 bytes past position 131000, at 131072.
constexpr uint32_t kRing = SocketStream::kRingSize;
constexpr uint32_t kSendBuffer = SocketStream::kSendBufferSize;

// A stream cipher stand-in: adds the running position to every byte, and counts how
// many bytes went each way, so that a byte filtered twice or skipped shows.
class CountingFilter : public Network::SocketFilter {
public:
    void EncryptOutgoing(uint8_t* bytes, uint32_t length) override
    {
        // The counter runs on across calls and takes effect modulo 256, so a buffer filtered in
        // two parts gives the same bytes as one filtered whole.
        for (uint32_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(bytes[i] + outgoing++);
    }
    void DecryptIncoming(uint8_t* bytes, uint32_t length) override
    {
        for (uint32_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(bytes[i] - incoming++);
    }
    // Computes the expected wire bytes without touching a filter's counters. `from` is the stream
    // position of the first byte: {7, 8} from 50 becomes {57, 59}.
    static Bytes Apply(Bytes bytes, uint32_t from = 0)
    {
        for (auto& b : bytes) b = static_cast<uint8_t>(b + from++);
        return bytes;
    }
    uint32_t outgoing = 0;
    uint32_t incoming = 0;
};

// Values wrap past 255, so with `first` at 0 the byte at index 256 is 0 again.
Bytes Sequence(size_t n, uint8_t first = 0)
{
    Bytes bytes(n);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

// Moves the ring's positions forward by receiving and reading `n` filler bytes.
void Advance(SocketStream& stream, uint32_t n)
{
    // `n` can be at most kRing - 1, the most an empty ring takes. The commit is needed as well as
    // the read, because space is given back from the packet start and not from the read position.
    ASSERT_EQ(stream.Feed(Bytes(n, 0xEE)), n);
    Bytes sink(n);
    stream.Read(sink.data(), n);
    stream.CommitPacket();
}

}  // namespace

TEST(SocketStream, FieldsHaveTheirWireForms)
{
    struct Case {
        const char* name;
        void (*write)(SocketStream&);
        Bytes wire;
        bool (*readsBack)(SocketStream&);
    };
    // Each row writes a field, compares the wire bytes, then reads the same bytes back through a
    // fresh stream. 1.5f is 0x3FC00000 and goes out high byte first. The surrogates D83D and DE00
    // count as two units, so with E9 the string's count is 3.
    const Case cases[] = {
        {"wstring ab", [](SocketStream& s) { s.WriteWideString(L"ab"); }, {0x00, 0x02, 0x61, 0x00, 0x62, 0x00},
         [](SocketStream& s) { return s.WideString() == L"ab"; }},
        {"empty wstring", [](SocketStream& s) { Network::WriteWideString(L"", s); }, {0x00, 0x00},
         [](SocketStream& s) {
             // Starting from old text shows that a zero count empties the string.
             std::wstring text = L"old";
             Network::ReadWideString(s, text);
             return text.empty();
         }},
        {"uint32 1", [](SocketStream& s) { s.WriteU32(1); }, {0, 0, 0, 1}, [](SocketStream& s) { return s.U32() == 1; }},
        {"uint32le 1", [](SocketStream& s) { s.WriteU32LittleEndian(1); }, {1, 0, 0, 0},
         [](SocketStream& s) { return s.U32LittleEndian() == 1; }},
        {"uint16 and uint8", [](SocketStream& s) { s.WriteU16(0x1234), s.WriteU8(0xF0); }, {0x12, 0x34, 0xF0},
         [](SocketStream& s) { return s.U16() == 0x1234 && s.U8() == 0xF0; }},
        {"float32 1.5", [](SocketStream& s) { s.WriteF32(1.5f); }, {0x3F, 0xC0, 0, 0},
         [](SocketStream& s) { return s.F32() == 1.5f; }},
        {"uint64 both orders", [](SocketStream& s) { s.WriteU64(0x0102030405060708), s.WriteU64LittleEndian(9); },
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 0, 0, 0, 0},
         [](SocketStream& s) { return s.U64() == 0x0102030405060708 && s.U64LittleEndian() == 9; }},
        {"wstring beyond the basic plane", [](SocketStream& s) { s.WriteWideString(L"\xD83D\xDE00\x00E9"); },
         {0, 3, 0x3D, 0xD8, 0x00, 0xDE, 0xE9, 0x00},
         [](SocketStream& s) { return s.WideString() == L"\xD83D\xDE00\x00E9"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto out = TestSupport::WriteStream();
        c.write(*out);
        EXPECT_EQ(Written(*out), c.wire);
        auto in = StreamOf(c.wire);
        EXPECT_TRUE(c.readsBack(*in));
        EXPECT_FALSE(in->Underflow());
        // With nothing left over, the read took exactly the bytes the write produced.
        EXPECT_EQ(in->Unread(), 0u);
    }
}

TEST(SocketStream, AFieldThatDoesNotFitFlushesTheBufferFirst)
{
    auto stream = SocketStream::InMemory();
    stream->Write(Bytes(131066, 7).data(), 131066);
    EXPECT_TRUE(stream->Peer()->sent.empty());
    // Four more bytes do not fit behind the 131066, so the buffered run goes out first and the
    // field is then stored whole instead of being split.
    stream->WriteU32(1);
    EXPECT_EQ(stream->Peer()->sent, Bytes(131066, 7));
    EXPECT_EQ(Bytes(stream->SendBuffer().begin(), stream->SendBuffer().end()), (Bytes{0, 0, 0, 1}));

    // The same rule for a wide string's count and for its units.
    stream->Write(Bytes(kSendBuffer - 4 - 3, 1).data(), kSendBuffer - 4 - 3);
    // Three bytes are free: 4 + (kSendBuffer - 7) are in use. The 2-byte count fits and leaves
    // one, too few for the 4 bytes of units, so kSendBuffer - 1 bytes are flushed, ending with the
    // count's low byte, 2.
    stream->WriteWideString(L"xy");
    EXPECT_EQ(stream->SendLength(), 4u);  // the count fitted, the units came after a flush
    EXPECT_EQ(stream->Peer()->sent.size(), 131066u + kSendBuffer - 1);
    EXPECT_EQ(stream->Peer()->sent.back(), 2);
}

TEST(SocketStream, WritesAtAndPastTheBufferSize)
{
    auto exact = SocketStream::InMemory();
    exact->Write(Bytes(kSendBuffer, 1).data(), kSendBuffer);
    EXPECT_EQ(exact->SendLength(), kSendBuffer);
    EXPECT_TRUE(exact->Peer()->sent.empty());
    EXPECT_TRUE(exact->Writable() && exact->Readable());

    auto over = SocketStream::InMemory();
    over->WriteU8(5);
    // A single write larger than the whole buffer could not fit even after a flush. It closes both
    // sides and leaves the earlier byte buffered and unsent.
    over->Write(Bytes(kSendBuffer + 1, 1).data(), kSendBuffer + 1);
    EXPECT_FALSE(over->Writable());
    EXPECT_FALSE(over->Readable());
    EXPECT_EQ(over->SendLength(), 1u);
    EXPECT_TRUE(over->Peer()->sent.empty());

    // A length that would wrap the buffered count around is refused like any other.
    auto wrapping = SocketStream::InMemory();
    wrapping->WriteU32(5);
    const uint8_t byte = 0;
    volatile uint32_t huge = 0xFFFFFFFFu;  // a value the compiler cannot see through
    // In 32-bit arithmetic 4 + 0xFFFFFFFF wraps to 3, which a check on the sum alone would accept.
    wrapping->Write(&byte, huge);
    EXPECT_FALSE(wrapping->Writable());
    EXPECT_EQ(wrapping->SendLength(), 4u);

    // A string whose count would not fit sixteen bits is refused whole.
    auto text = SocketStream::InMemory();
    EXPECT_THROW(text->WriteWideString(std::wstring(65536, L'x')), std::length_error);
    EXPECT_EQ(text->SendLength(), 0u);
}

TEST(SocketStream, AWriteWhoseFlushCannotMakeRoomIsDropped)
{
    auto stream = SocketStream::InMemory();
    stream->Write(Bytes(kSendBuffer - 2, 3).data(), kSendBuffer - 2);
    // Two bytes are free and the field needs four, so the write has to flush. The peer takes
    // nothing and the wait fails, so no room appears.
    stream->Peer()->sendAllowance = 0;
    stream->Peer()->waitFails = true;
    stream->WriteU32(0xAABBCCDD);
    // The wait failed: both sides are closed, the buffered bytes stay, the field is gone.
    EXPECT_FALSE(stream->Writable());
    EXPECT_FALSE(stream->Readable());
    EXPECT_EQ(stream->SendLength(), kSendBuffer - 2);
    EXPECT_EQ(stream->SendBuffer().back(), 3);
}

TEST(SocketStream, ReceiveFillsUpToTheRingsEndOrTheMessageBeingRead)
{
    auto stream = SocketStream::InMemory();
    MemoryPeer& peer = *stream->Peer();
    // A completely full ring would have equal read and write positions, which already means empty.
    stream->Receive();
    EXPECT_EQ(peer.lastReceiveAsk, kRing - 1);  // an empty ring keeps one byte free

    Advance(*stream, 10);
    ASSERT_EQ(stream->Feed(Bytes(131000 - 10, 1)), 131000u - 10);
    ASSERT_EQ(stream->PacketStart(), 10u);
    ASSERT_EQ(stream->WritePosition(), 131000u);
    peer.incoming = Bytes(200, 2);
    stream->Receive();
    // 131072 - 131000 = 72: a receive asks for one contiguous run, so it stops at the ring's end
    // and the write position wraps to 0.
    EXPECT_EQ(peer.lastReceiveAsk, 72u);
    EXPECT_EQ(stream->WritePosition(), 0u);
    stream->Receive();
    // The message being read starts at 10 and must survive for a rewind. Positions 0 to 8 can be
    // filled, and 9 stays free to tell full from empty.
    EXPECT_EQ(peer.lastReceiveAsk, 9u);
    EXPECT_EQ(stream->WritePosition(), 9u);
    EXPECT_EQ(stream->ContiguousFreeSpace(), 0u);
    stream->Receive();  // no room: nothing asked
    EXPECT_EQ(peer.Pending(), 200u - 81);
}

TEST(SocketStream, AShortReadSetsUnderflowAndLaterReadsDoNothing)
{
    auto stream = StreamOf(Bytes{1, 2, 3});
    uint8_t out[4] = {9, 9, 9, 9};
    stream->Read(out, 4);
    EXPECT_TRUE(stream->Underflow());
    EXPECT_EQ(Bytes(out, out + 4), (Bytes{9, 9, 9, 9}));
    // One byte is available, but the underflow flag blocks the read until it is cleared.
    stream->Read(out, 1);
    EXPECT_EQ(out[0], 9);
    EXPECT_EQ(stream->ReadPosition(), 0u);
    EXPECT_EQ(stream->U32(), 0u);
    EXPECT_EQ(stream->WideString(), L"");

    // Rewinding clears the flag and goes back to the first byte, so a caller can retry the whole
    // message once more data has come.
    stream->RewindToPacketStart();
    EXPECT_FALSE(stream->Underflow());
    EXPECT_EQ(stream->U8(), 1);

    // A string whose units have not all come: nothing of it is consumed for good.
    auto text = StreamOf(Bytes{0, 3, 'a', 0, 'b'});
    std::wstring got = L"old";
    Network::ReadWideString(*text, got);
    EXPECT_TRUE(text->Underflow());
    // The string has already been sized to the count of 3 and holds zero units, neither the old
    // text nor a partial one. A caller has to test Underflow before using it.
    EXPECT_EQ(got, std::wstring(3, L'\0'));
    EXPECT_EQ(text->ReadPosition(), 2u);
}

TEST(SocketStream, AReadAcrossTheRingsEndKeepsTheOrder)
{
    auto stream = SocketStream::InMemory();
    // 30 bytes land before the ring's end and 70 after it.
    Advance(*stream, kRing - 30);
    const Bytes bytes = Sequence(100);
    ASSERT_EQ(stream->Feed(bytes), 100u);
    EXPECT_EQ(stream->WritePosition(), 70u);
    Bytes got(100);
    stream->Read(got.data(), 100);
    EXPECT_EQ(got, bytes);
    EXPECT_EQ(stream->ReadPosition(), 70u);

    // A field split by the ring's end, and a wide string whose unit is split.
    auto fields = SocketStream::InMemory();
    // Leaves 11 22 33 at the end of the ring and 44 at its start, so the field has to be joined
    // from two places.
    Advance(*fields, kRing - 3);
    ASSERT_EQ(fields->Feed(Bytes{0x11, 0x22, 0x33, 0x44, 0, 2, 'h', 0, 'i', 0}), 10u);
    EXPECT_EQ(fields->U32(), 0x11223344u);
    EXPECT_EQ(fields->WideString(), L"hi");

    auto odd = SocketStream::InMemory();
    // The last unit is the split one: its low byte 'i' is the ring's last byte and its high byte
    // is at position 0.
    Advance(*odd, kRing - 5);
    ASSERT_EQ(odd->Feed(Bytes{0, 2, 'h', 0, 'i', 0}), 6u);
    EXPECT_EQ(odd->WideString(), L"hi");

    // A wide string that ends at the ring's end, then a field after it.
    auto even = SocketStream::InMemory();
    // Count and units take exactly the six bytes left, so the read position must wrap to 0 rather
    // than stay at kRing.
    Advance(*even, kRing - 6);
    ASSERT_EQ(even->Feed(Bytes{0, 2, 'h', 0, 'i', 0, 0x7F}), 7u);
    EXPECT_EQ(even->WideString(), L"hi");
    EXPECT_EQ(even->ReadPosition(), 0u);
    EXPECT_EQ(even->U8(), 0x7Fu);
}

TEST(SocketStream, AReadOfAWholeRingShutsTheStreamDown)
{
    auto stream = StreamOf(Bytes(100, 1));
    std::vector<uint8_t> big(kRing);
    // The ring holds at most kRing - 1 bytes, so waiting for more data could not satisfy this
    // read. It is treated as an error that closes both sides, not as an underflow.
    stream->Read(big.data(), kRing);
    EXPECT_FALSE(stream->Writable());
    EXPECT_FALSE(stream->Readable());
    EXPECT_FALSE(stream->Underflow());
    EXPECT_EQ(stream->ReadPosition(), 0u);
}

TEST(SocketStream, ASendThatWouldBlockKeepsTheRestFilteredOnce)
{
    auto stream = SocketStream::InMemory();
    auto filter = std::make_unique<CountingFilter>();
    CountingFilter& counting = *filter;
    stream->SetFilter(std::move(filter));
    const Bytes plain = Sequence(300);
    stream->Write(plain.data(), 300);
    stream->Peer()->sendAllowance = 100;
    stream->Send(false);
    const Bytes filtered = CountingFilter::Apply(plain);
    EXPECT_EQ(stream->Peer()->sent, Bytes(filtered.begin(), filtered.begin() + 100));
    // All 300 bytes were filtered before the peer took 100. The other 200 move to the front of the
    // buffer, and the filtered length marks them as done so that the next send does not filter
    // them again.
    EXPECT_EQ(stream->SendLength(), 200u);
    EXPECT_EQ(stream->FilteredLength(), 200u);
    EXPECT_EQ(counting.outgoing, 300u);

    stream->WriteU8(0);  // a later byte joins behind the moved ones
    stream->Peer()->sendAllowance = UINT64_MAX;
    stream->Send(false);
    // Of the 201 buffered bytes just the new one passes through the filter: 300 + 1.
    EXPECT_EQ(counting.outgoing, 301u);
    Bytes whole = plain;
    whole.push_back(0);
    EXPECT_EQ(stream->Peer()->sent, CountingFilter::Apply(whole));
    EXPECT_EQ(stream->SendLength(), 0u);
    EXPECT_EQ(stream->FilteredLength(), 0u);
}

TEST(SocketStream, AWaitingSendWaitsOrThrowsWhenTold)
{
    auto stream = SocketStream::InMemory();
    auto filter = std::make_unique<CountingFilter>();
    CountingFilter& counting = *filter;
    stream->SetFilter(std::move(filter));
    stream->Write(Sequence(300).data(), 300);
    stream->Peer()->sendAllowance = 100;
    // The first attempt sends 100 bytes, then one wait is enough for the other 200 to follow.
    stream->Send(true);
    EXPECT_EQ(stream->Peer()->waits, 1u);
    EXPECT_EQ(stream->Peer()->sent, CountingFilter::Apply(Sequence(300)));
    EXPECT_EQ(counting.outgoing, 300u);

    // With this set, a waiting send throws where it would otherwise wait.
    stream->SetThrowOnWouldBlock(true);
    stream->Write(Sequence(10).data(), 10);
    stream->Peer()->sendAllowance = 4;
    try {
        stream->Send(true);
        ADD_FAILURE() << "no exception";
    } catch (const Network::OperationWouldBlock& e) {
        EXPECT_STREQ(e.what(), "Operation would block");
        EXPECT_EQ(&e.Stream(), stream.get());
    }
    // Four of the ten bytes went out. The six left are kept, already filtered, and the stream
    // stays open, so the send can be tried again after the exception.
    EXPECT_EQ(stream->SendLength(), 6u);
    EXPECT_EQ(stream->FilteredLength(), 6u);
    EXPECT_TRUE(stream->Writable());
}

TEST(SocketStream, FailuresCloseTheSidesTheySay)
{
    struct Case {
        const char* name;
        void (*fail)(SocketStream&);
        bool writable, readable;
        uint32_t sendLength;
    };
    // The expected columns are writable, readable and buffered bytes left. A send error ends
    // sending and discards the 5 pending bytes, a clean close ends receiving alone, and a receive
    // error or a failed wait ends both but keeps the buffer.
    const Case cases[] = {
        {"send error drops the buffer", [](SocketStream& s) { s.Peer()->sendError = 32, s.Send(false); }, false, true, 0},
        {"receive error", [](SocketStream& s) { s.Peer()->receiveError = 104, s.Receive(); }, false, false, 5},
        {"clean close", [](SocketStream& s) { s.Peer()->closed = true, s.Receive(); }, true, false, 5},
        {"failed wait while sending", [](SocketStream& s) {
             s.Peer()->sendAllowance = 0, s.Peer()->waitFails = true, s.Send(true);
         }, false, false, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto stream = StreamOf(Bytes{1, 2});
        stream->Write(Bytes(5, 9).data(), 5);
        c.fail(*stream);
        EXPECT_EQ(stream->Writable(), c.writable);
        EXPECT_EQ(stream->Readable(), c.readable);
        EXPECT_EQ(stream->SendLength(), c.sendLength);
        // What had arrived can still be read.
        EXPECT_EQ(stream->U16(), 0x0102);
    }
}

TEST(SocketStream, SetFilterSendsWhatWasWrittenBeforeInPlain)
{
    auto stream = SocketStream::InMemory();
    stream->Write(Sequence(10).data(), 10);
    // Installing the filter flushes the ten waiting bytes first, so the peer gets them as written.
    // The filter then starts at position 0 with the next write: 100 to 104 go out as 100, 102,
    // 104, 106, 108.
    stream->SetFilter(std::make_unique<CountingFilter>());
    stream->Write(Sequence(5, 100).data(), 5);
    stream->Send(true);
    Bytes expected = Sequence(10);
    const Bytes after = CountingFilter::Apply(Sequence(5, 100));
    expected.insert(expected.end(), after.begin(), after.end());
    EXPECT_EQ(stream->Peer()->sent, expected);
}

TEST(SocketStream, SetFilterDecryptsUnreadBytesInRingOrder)
{
    auto stream = SocketStream::InMemory();
    // After the three bytes are read, 17 positions remain before the ring's end, so the 50
    // filtered bytes lie as 17 at the end and 33 at the start.
    Advance(*stream, kRing - 20);
    ASSERT_EQ(stream->Feed(Bytes{1, 2, 3}), 3u);  // read before the switch: stays as it came
    uint8_t head[3];
    stream->Read(head, 3);
    const Bytes plain = Sequence(50, 40);
    ASSERT_EQ(stream->Feed(CountingFilter::Apply(plain)), 50u);
    ASSERT_LT(stream->WritePosition(), stream->ReadPosition());  // the 50 bytes wrap
    // Decryption has to begin at the read position and follow the wrap. Starting at the front of
    // the ring would give the last 33 bytes the first stream positions and garble both parts.
    stream->SetFilter(std::make_unique<CountingFilter>());
    Bytes got(50);
    stream->Read(got.data(), 50);
    EXPECT_EQ(got, plain);
    EXPECT_EQ(Bytes(head, head + 3), (Bytes{1, 2, 3}));

    // Bytes that arrive afterwards pass through the filter as they come.
    ASSERT_EQ(stream->Feed(CountingFilter::Apply(Bytes{7, 8}, 50)), 2u);
    // These arrived as 57 and 59. The filter had already counted the 50 unread bytes, so the two
    // take positions 50 and 51.
    EXPECT_EQ(stream->U16(), 0x0708);
}

TEST(SocketStream, ConnectsOnLoopbackAndTalksBothWays)
{
    Platform::LoopbackListener listener;
    for (const bool noDelay : {false, true}) {
        SCOPED_TRACE(noDelay);
        SocketStream stream("127.0.0.1", listener.PortText(), noDelay);
        Platform::Socket peer = listener.Accept(5000);
        ASSERT_TRUE(peer.IsOpen());
        ASSERT_TRUE(stream.Writable() && stream.Readable());
        EXPECT_EQ(stream.Socket().NoDelay(), noDelay);
        EXPECT_TRUE(stream.Socket().IsNonBlocking());
        EXPECT_EQ(stream.PeerAddress(), Network::SockAddr::FromIpv4({127, 0, 0, 1}, listener.Port()));

        stream.WriteU32(0x01020304);
        stream.WriteWideString(L"hi");
        stream.Send(true);
        uint8_t got[10] = {};
        size_t have = 0;
        // TCP keeps no message boundaries, so the 10 bytes (4 + 2 + 4) may arrive in several
        // pieces.
        while (have < 10) {
            const int64_t n = peer.Receive(got + have, 10 - have);
            ASSERT_GT(n, 0);
            have += static_cast<size_t>(n);
        }
        EXPECT_EQ(Bytes(got, got + 10), (Bytes{1, 2, 3, 4, 0, 2, 'h', 0, 'i', 0}));

        const Bytes reply{0, 0, 0, 42, 7};
        ASSERT_EQ(peer.Send(reply.data(), reply.size()), 5);
        // The stream is drained until it sees the close, and the five reply bytes must still be
        // readable from the ring afterwards.
        peer.Close();  // a clean close after the bytes
        while (stream.Readable()) stream.WaitReadable();
        EXPECT_TRUE(stream.Writable());  // only the receiving side is over
        EXPECT_EQ(stream.U32(), 42u);
        EXPECT_EQ(stream.U8(), 7);
    }
}

TEST(SocketStream, AnAddressThatDoesNotConnectLeavesAnUnconnectedStream)
{
    Platform::LoopbackListener listener;
    // Opening a listener and closing it yields a port number that was just free, so a connection
    // to it is refused.
    const std::string refused = listener.PortText();
    listener.Close();
    struct Case {
        std::string host, service;
    };
    // One row each for a failed name lookup, a refused connection and an unknown service. Names
    // under .invalid are reserved and do not resolve.
    const Case cases[] = {{"x.invalid", "6112"}, {"127.0.0.1", refused}, {"127.0.0.1", "no-such-service"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host + ":" + c.service);
        SocketStream stream(c.host, c.service, true);
        EXPECT_FALSE(stream.Writable());
        EXPECT_FALSE(stream.Readable());
        EXPECT_FALSE(stream.Connected());
        EXPECT_EQ(stream.Socket().Native(), -1);
        // Nothing goes anywhere and nothing fails loudly.
        stream.WriteU8(1);
        stream.Send(true);
        stream.Receive();
        stream.WaitReadable();
        // The byte written to the unconnected stream must not stay buffered.
        EXPECT_EQ(stream.SendLength(), 0u);
    }
}

TEST(SocketStream, APairOfStreamsCarriesMoreThanTheirBuffersHold)
{
    auto [left, right] = Platform::SocketPair();
    SocketStream sender(std::move(left));
    SocketStream receiver(std::move(right));
    ASSERT_TRUE(sender.Connected() && receiver.Connected());
    EXPECT_EQ(sender.PeerAddress().Family(), 0);  // not an internet address

    // Half a megabyte of counted words, sent without waiting and read as it comes.
    constexpr uint32_t kWords = 128 * 1024;
    uint32_t written = 0;
    uint32_t read = 0;
    bool inOrder = true;
    // One thread plays both ends, so the send must not wait: the receiver that would make room
    // runs only after it returns. The write loop stops while a word still fits, so WriteU32 does
    // not flush, and possibly wait, by itself.
    while (read < kWords) {
        while (written < kWords && sender.SendLength() + 4 <= SocketStream::kSendBufferSize) sender.WriteU32(written++);
        sender.Send(false);
        receiver.Receive();
        while (receiver.Unread() >= 4) inOrder &= receiver.U32() == read++;
        // Frees the ring space of the words just read. Without it the ring would fill up and the
        // loop would stop making progress. A partly received word stays unread for the next round.
        receiver.CommitPacket();
    }
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(sender.SendLength(), 0u);
    // Closes one direction: the receiver sees the end of the data but can still write back.
    sender.ShutdownSending();
    EXPECT_FALSE(sender.Writable());
    while (receiver.Readable()) receiver.WaitReadable();
    EXPECT_TRUE(receiver.Writable());
}
