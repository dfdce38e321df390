/*
 * Checks that bytes in an in-memory stream reach the callbacks as the right messages in the right
 * order, and that recycled messages are kept per thread. The dispatch tests feed a stream, call
 * DispatchOne or DispatchAll, and compare plain strings: the handler logs an id before it builds
 * the message, and the recorder turns what it receives into a line of text. The stream's read
 * position and packet start show whether a message was consumed or rewound. The recycling test
 * stands apart and relies on a destruction counter that two threads share.
 */
#include "network/MessageDispatcher.h"
#include "network/MessageShapes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/MemoryStream.h"

using Network::DispatchAll;
using Network::DispatchOne;
using Network::Message;
using Network::MessageDispatcher;
using Network::SocketStream;
using TestSupport::StreamOf;
using Bytes = std::vector<uint8_t>;

namespace {

// A message of one text and a list of 16-bit values.
struct TestMessage : Message {
    using Message::Message;
    std::unique_ptr<Message> Clone() const override { return std::make_unique<TestMessage>(*this); }
    // Writes the layout that Create reads back for id 1 only: text, 16-bit count, values. Ids 2
    // and 5 have no text on the wire, so their bytes are spelled out by hand in the tests.
    void Write(SocketStream& stream) const override
    {
        Message::Write(stream);
        stream.WriteWideString(text);
        // The count has 16 bits, so a list must hold at most 65,535 values for it to match what
        // the loop writes.
        stream.WriteU16(static_cast<uint16_t>(values.size()));
        for (uint16_t v : values) stream.WriteU16(v);
    }
    std::wstring text;
    std::vector<uint16_t> values;
};

// The messages of a made-up session: 1 a text and a list, 2 nine bytes, 5 a list alone.
class TestHandler : public Network::MessageHandler {
public:
    // Keeps a pointer to offers, so that vector must outlive the handler. Two handlers may share
    // one vector, which then shows the order in which they were asked.
    TestHandler(Network::MessageCallback& target, std::string name, std::vector<std::string>& offers)
        : MessageHandler(target), name_(std::move(name)), offers_(&offers) {}

    bool Handle(uint8_t id, SocketStream& stream) override
    {
        // Logged before the base class decides, so an id this handler declines is recorded too, as
        // in "A:77".
        offers_->push_back(name_ + ":" + std::to_string(id));
        return MessageHandler::Handle(id, stream);
    }

    // Reads without checking that enough bytes have arrived. A message cut short is built again
    // from its first byte once more data is there, so nothing may be remembered here between
    // calls.
    std::unique_ptr<Message> Create(uint8_t id, SocketStream& stream) override
    {
        // A null result declines the id and lets an older handler be asked.
        if (id != 1 && id != 2 && id != 5) return nullptr;
        auto message = std::make_unique<TestMessage>(id);
        // Id 1 has its text first and then shares the list code below with id 5.
        if (id == 1) Network::ReadWideString(stream, message->text);
        if (id == 2) {
            message->values.resize(9);
            for (auto& v : message->values) v = stream.U8();
            return message;
        }
        message->values.resize(stream.U16());
        for (auto& v : message->values) v = stream.U16();
        return message;
    }

private:
    std::string name_;
    std::vector<std::string>* offers_;
};

class DispatchRecorder : public Network::MessageCallback {
public:
    void OnMessage(SocketStream&, std::unique_ptr<Message> message) override
    {
        // A null message is the closed notice, so it must be tested before the dereference below.
        if (!message) {
            seen.push_back("closed");
            return;
        }
        // The cast is unchecked and holds because TestHandler creates nothing but TestMessage.
        const auto& m = static_cast<const TestMessage&>(*message);
        // Each wide character is narrowed to one char, which is exact for the ASCII texts that are
        // compared with literals.
        std::string line = std::to_string(m.id) + " '" + std::string(m.text.begin(), m.text.end()) + "'";
        for (uint16_t v : m.values) line += " " + std::to_string(v);
        seen.push_back(line);
    }
    std::vector<std::string> seen;
};

Bytes Encode(const TestMessage& message)
{
    auto out = TestSupport::WriteStream();
    message.Write(*out);
    return TestSupport::Written(*out);
}

TestMessage Text(std::wstring text, std::vector<uint16_t> values)
{
    TestMessage m(1);
    m.text = std::move(text);
    m.values = std::move(values);
    return m;
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

const Bytes kTen{2, 1, 2, 3, 4, 5, 6, 7, 8, 9};  // id 2: ten bytes in all

// The members are declared in the order they are needed: handler takes references to recorder and
// offers, and dispatcher is given handler. A copied Session would have a handler that still logs
// to the original's offers.
struct Session {
    Session() : handler(recorder, "A", offers) { dispatcher.AddHandler(handler); }
    DispatchRecorder recorder;
    std::vector<std::string> offers;
    TestHandler handler;
    MessageDispatcher dispatcher;
};

}  // namespace

TEST(MessageDispatch, NothingBufferedLeavesEverythingAsItWas)
{
    Session session;
    auto stream = SocketStream::InMemory();
    EXPECT_FALSE(DispatchOne(*stream, session.dispatcher));
    EXPECT_EQ(stream->ReadPosition(), 0u);
    EXPECT_EQ(stream->PacketStart(), 0u);
    EXPECT_FALSE(stream->Underflow());
    // With no id to read, no handler is asked.
    EXPECT_TRUE(session.offers.empty());
}

TEST(MessageDispatch, AnIncompleteMessageIsRewoundAndHandledWhenWhole)
{
    Session session;
    // Three bytes give the id and two of the nine values, so Create runs out of data part way.
    auto stream = StreamOf(Bytes(kTen.begin(), kTen.begin() + 3));
    EXPECT_FALSE(DispatchOne(*stream, session.dispatcher));
    EXPECT_EQ(stream->ReadPosition(), 0u);
    EXPECT_FALSE(stream->Underflow());
    EXPECT_TRUE(session.recorder.seen.empty());
    stream->Feed(Bytes(kTen.begin() + 3, kTen.end()));
    EXPECT_TRUE(DispatchOne(*stream, session.dispatcher));
    // The rewind kept the first three bytes, so the seven fed now complete the ten.
    EXPECT_EQ(stream->PacketStart(), 10u);
    EXPECT_EQ(session.recorder.seen, (std::vector<std::string>{"2 '' 1 2 3 4 5 6 7 8 9"}));
}

TEST(MessageDispatch, DispatchAllHandlesEveryCompleteMessage)
{
    Session session;
    const Bytes third = Encode(Text(L"third", {7}));
    auto stream = StreamOf(Join({Encode(Text(L"ab", {1, 2})), kTen, Bytes(third.begin(), third.begin() + 5)}));
    DispatchAll(*stream, session.dispatcher);
    EXPECT_EQ(session.recorder.seen, (std::vector<std::string>{"1 'ab' 1 2", "2 '' 1 2 3 4 5 6 7 8 9"}));
    // The five bytes of the cut third message stay unread, and the read position is back at its
    // start.
    EXPECT_EQ(stream->Unread(), 5u);
    EXPECT_EQ(stream->ReadPosition(), stream->PacketStart());
}

TEST(MessageDispatch, ProtocolViolationsRaiseDeserialisationFailure)
{
    struct Case {
        const char* name;
        Bytes bytes;
        std::string text;
    };
    Bytes huge{5, 0xFF, 0xFF};  // a list of 65,535 values: longer than the ring can hold
    // The list would need 3 + 2 * 65,535 = 131,073 bytes. The stream is filled as far as it goes,
    // so waiting for more could never complete the message and dispatch has to throw.
    huge.resize(SocketStream::kRingSize - 1, 0);
    const Case cases[] = {
        {"unknown id", {77, 1, 2}, "Unable to deserialise packet with pid 77"},
        {"too large", huge, "Received a packet that is too large to deserialise"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session session;
        auto stream = StreamOf(c.bytes);
        // Makes sure the stream took every byte; otherwise the too large case would not be testing
        // a full buffer.
        ASSERT_EQ(stream->Unread(), c.bytes.size());
        try {
            DispatchAll(*stream, session.dispatcher);
            ADD_FAILURE() << "no exception";
        } catch (const Network::DeserialisationFailure& e) {
            // Since text is a std::string, this compares characters and not addresses.
            EXPECT_EQ(e.what(), c.text);
            EXPECT_EQ(e.Stream(), stream.get());
        }
        // The offending message is not consumed when dispatch throws.
        EXPECT_EQ(stream->PacketStart(), 0u);
    }
    // The largest message that fits is still handled.
    Session session;
    Bytes largest{5, 0xFF, 0xFE};
    // 65,534 values take 3 + 131,068 = 131,071 bytes, one value less than the list refused above.
    largest.resize(3 + 2 * 0xFFFE, 0);
    auto stream = StreamOf(largest);
    EXPECT_TRUE(DispatchOne(*stream, session.dispatcher));
}

TEST(MessageDispatch, NewestHandlerIsOfferedEachIdFirst)
{
    DispatchRecorder recorder;
    std::vector<std::string> offers;
    TestHandler a(recorder, "A", offers);
    TestHandler b(recorder, "B", offers);
    MessageDispatcher dispatcher;
    dispatcher.AddHandler(a);
    dispatcher.AddHandler(b);
    auto stream = StreamOf(kTen);
    EXPECT_TRUE(DispatchOne(*stream, dispatcher));
    // B accepts the id, so A is never asked.
    EXPECT_EQ(offers, (std::vector<std::string>{"B:2"}));
    offers.clear();
    stream->Feed(Bytes{77});
    EXPECT_THROW(DispatchOne(*stream, dispatcher), Network::DeserialisationFailure);
    EXPECT_EQ(offers, (std::vector<std::string>{"B:77", "A:77"}));
}

TEST(MessageDispatch, APeerThatClosedIsToldAfterTheBufferedMessages)
{
    Session session;
    auto stream = StreamOf(Join({kTen, Encode(Text(L"x", {}))}));
    stream->Peer()->closed = true;
    // Receive has to run for the stream to notice that its peer has closed; the assertion below
    // confirms it before dispatch starts.
    stream->Receive();
    ASSERT_FALSE(stream->Readable());
    DispatchAll(*stream, session.dispatcher);
    EXPECT_EQ(session.recorder.seen, (std::vector<std::string>{"2 '' 1 2 3 4 5 6 7 8 9", "1 'x'", "closed"}));
    DispatchAll(*stream, session.dispatcher);  // told again on every call while closed
    EXPECT_EQ(session.recorder.seen.back(), "closed");
    // Three entries from the first call and one more notice from the second.
    EXPECT_EQ(session.recorder.seen.size(), 4u);
}

TEST(MessageDispatch, AnIncomingZeroIsTheClosedNotice)
{
    Session session;
    auto stream = StreamOf(Join({Bytes{0}, kTen}));
    // Create returns null for 0 just as for an unknown id, yet this byte does not raise a failure:
    // it is consumed as a whole message of one byte, and dispatch goes on with the next.
    EXPECT_TRUE(DispatchOne(*stream, session.dispatcher));
    EXPECT_EQ(stream->PacketStart(), 1u);
    EXPECT_TRUE(DispatchOne(*stream, session.dispatcher));
    EXPECT_EQ(session.recorder.seen, (std::vector<std::string>{"closed", "2 '' 1 2 3 4 5 6 7 8 9"}));
}

TEST(MessageDispatch, AStreamCutAtAnyByteGivesTheSameMessages)
{
    // Mixes a non-ASCII character, the largest 16-bit value, an empty message, a closed notice and
    // a longer message, so cuts fall inside every kind of field. The hex escape ends at the first
    // l, which is not a hex digit.
    const Bytes all = Join({Encode(Text(L"h\x00e9llo", {1, 65535})), kTen, Encode(Text(L"", {})), Bytes{0},
                            Encode(Text(std::wstring(40, L'z'), std::vector<uint16_t>(30, 3)))});
    Session whole;
    auto once = StreamOf(all);
    DispatchAll(*once, whole.dispatcher);
    ASSERT_EQ(whole.recorder.seen.size(), 5u);
    // Both ends are included: cut 0 starts with an empty stream, and the last cut feeds nothing
    // the second time.
    for (size_t cut = 0; cut <= all.size(); ++cut) {
        SCOPED_TRACE(cut);
        Session session;
        auto stream = StreamOf(Bytes(all.begin(), all.begin() + cut));
        DispatchAll(*stream, session.dispatcher);
        stream->Feed(Bytes(all.begin() + cut, all.end()));
        DispatchAll(*stream, session.dispatcher);
        EXPECT_EQ(session.recorder.seen, whole.recorder.seen);
        EXPECT_EQ(stream->Unread(), 0u);
    }
}

TEST(MessageDispatch, AHandlerAddedWhileDispatchingTakesTheNextMessage)
{
    Session session;
    std::vector<std::string> offers;
    TestHandler late(session.recorder, "Late", offers);
    // Registers the late handler from inside a callback, while the dispatcher is still at work.
    // Both pointers start out unset and must be assigned before anything is dispatched.
    struct Adding : Network::MessageCallback {
        void OnMessage(SocketStream&, std::unique_ptr<Message>) override { dispatcher->AddHandler(*late); }
        MessageDispatcher* dispatcher;
        TestHandler* late;
    } adding;
    adding.dispatcher = &session.dispatcher;
    adding.late = &late;
    TestHandler first(adding, "First", offers);
    MessageDispatcher& dispatcher = session.dispatcher;
    dispatcher.AddHandler(first);
    auto stream = StreamOf(Join({kTen, kTen}));
    DispatchAll(*stream, dispatcher);
    // First is newest for message one, and its callback adds Late, which is newest for message
    // two. Late reports to the session's recorder, so it is added only once. The session's own
    // handler logs to a different vector.
    EXPECT_EQ(offers, (std::vector<std::string>{"First:2", "Late:2"}));
}

namespace {

// A kind of message that counts its destructions.
struct CountedMessage final : Network::FieldMessage, Network::RecycledMessage<CountedMessage> {
    // A plain int shared by all threads. The test touches it from one thread at a time: the main
    // thread waits in join while the other runs.
    static inline int destroyed = 0;
    explicit CountedMessage(uint8_t id) : FieldMessage(id) {}
    CountedMessage(const CountedMessage&) = default;
    ~CountedMessage() override { ++destroyed; }
    std::unique_ptr<Message> Clone() const override { return std::make_unique<CountedMessage>(*this); }
    void Print(Network::FieldPrinter&) const override {}
    // Leaves value alone, so the test can find 77 in a message that was kept and handed out again.
    void Vacate() noexcept {}
    uint32_t value = 0;
};

}  // namespace

// Messages of a recycled kind are kept whole when they go, a limited number on each
// thread, and handed out again with the id asked for; a thread's kept messages are
// destroyed when it ends.
TEST(RecycledMessage, AKindKeepsItsMessagesOnTheirThreadUpToItsLimit)
{
    using Kept = Network::RecycledMessage<CountedMessage>;
    CountedMessage::destroyed = 0;
    std::vector<std::unique_ptr<CountedMessage>> many;
    // Holding all of them at once forces new objects, three times as many as may be kept.
    for (size_t i = 0; i < 3 * Kept::kKeptPerKind; ++i) many.push_back(Kept::Reuse(uint8_t(i + 1)));
    EXPECT_EQ(CountedMessage::destroyed, 0);
    // The first to go are kept; past the limit the rest are destroyed.
    many[Kept::kKeptPerKind - 1]->value = 77;
    // Elements go front to back in clear, so this one takes the last free place among those kept.
    // The address is used only for comparison afterwards.
    const CountedMessage* last = many[Kept::kKeptPerKind - 1].get();
    many.clear();
    EXPECT_EQ(Kept::Kept(), Kept::kKeptPerKind);
    // Of the 3K messages, with K as the limit, K are kept and 2K destroyed.
    EXPECT_EQ(size_t(CountedMessage::destroyed), 2 * Kept::kKeptPerKind);

    // The last kept goes out first, as it was left, with the new id.
    const auto again = Kept::Reuse(9);
    EXPECT_EQ(again.get(), last);
    EXPECT_EQ(again->id, 9);
    EXPECT_EQ(again->value, 77u);
    EXPECT_EQ(Kept::Kept(), Kept::kKeptPerKind - 1);

    // Another thread keeps its own and destroys them as it ends; this thread's stay.
    const int before = CountedMessage::destroyed;
    size_t there = 0;
    std::thread other([&there] {
        // Each reset keeps the message and the next Reuse takes it back, so three rounds leave one
        // kept, not three.
        for (int i = 0; i < 3; ++i) Kept::Reuse(1).reset();
        std::vector<std::unique_ptr<CountedMessage>> two;
        two.push_back(Kept::Reuse(2));
        // Reuse(2) has emptied the store and this adds a second object, so clear leaves two. A
        // message from make_unique is kept like one from Reuse.
        two.push_back(std::make_unique<CountedMessage>(3));
        two.clear();
        there = Kept::Kept();
    });
    // The count is read after join, when the thread's two kept messages have already been
    // destroyed.
    other.join();
    EXPECT_EQ(there, 2u);
    EXPECT_EQ(CountedMessage::destroyed, before + 2);
    EXPECT_EQ(Kept::Kept(), Kept::kKeptPerKind - 1);
}
