// The login messages: their wire forms, the factory's readers, and the counts it refuses.
#include "network/LoginMessages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Sha256.h"
#include "support/MemoryStream.h"

using namespace Network;
using Bytes = std::vector<uint8_t>;

namespace {

// Gives the complete wire form, including the leading id byte.
Bytes WireOf(const Message& message)
{
    auto stream = TestSupport::WriteStream();
    message.Write(*stream);
    return TestSupport::Written(*stream);
}

// Takes ownership of the messages and keeps them in order of arrival, so tests can address them by
// index.
struct Collector : MessageCallback {
    std::vector<std::unique_ptr<Message>> messages;
    void OnMessage(SocketStream&, std::unique_ptr<Message> message) override { messages.push_back(std::move(message)); }
};

// The messages the factory reads from `bytes`, dispatched one by one.
std::vector<std::unique_ptr<Message>> ReadAll(const Bytes& bytes)
{
    Collector collector;
    LoginMessageFactory factory(collector);
    MessageDispatcher dispatcher;
    dispatcher.AddHandler(factory);
    auto stream = TestSupport::StreamOf(bytes);
    while (DispatchOne(*stream, dispatcher)) {
    }
    // The loop ends at the first dispatch that finds no whole message. Bytes left over at that
    // point mean a reader took too few or waited for too many.
    EXPECT_EQ(stream->Unread(), 0u);
    // The move is needed because a member is returned, not a local variable, and a vector of
    // unique_ptr cannot be copied.
    return std::move(collector.messages);
}

SockAddr Address(uint8_t last, uint16_t port)
{
    return SockAddr::FromIpv4({127, 0, 0, last}, port);
}

CharacterListMessage SampleCharacters()
{
    CharacterListMessage list;
    // One entry has every field filled; the other has a non-ASCII name, an empty league and zeros,
    // so both extremes go through the round trip.
    list.characters = {{L"Ann", L"Standard", 0x01020304, 12, 7, 3}, {L"B\u00e9", L"", 0, 1, 0, 0}};
    list.selectIndex = 1;
    return list;
}

}  // namespace

TEST(LoginMessages, OutgoingWireForms)
{
    LoginRequestMessage login;
    login.accountName = L"ab";
    login.passwordDigest = DigestPassword(L"pw");
    // Numbers go out high byte first, while text is a 16-bit length in units followed by UTF-16
    // with the low byte first. The size is 1 + 4 + 2 + 4 + 32 = 43.
    Bytes expected = {2, 0, 0, 0, 2, 0, 2, 'a', 0, 'b', 0};
    expected.insert(expected.end(), login.passwordDigest.begin(), login.passwordDigest.end());
    EXPECT_EQ(WireOf(login), expected);
    EXPECT_EQ(expected.size(), 43u);

    CreateCharacterMessage create;
    create.name = L"N";
    create.league = L"L";
    create.characterClass = 5;
    // Fields left at their defaults are still written, as zeros: the run in front of the class 5
    // and the 32 bytes the resize adds.
    Bytes createWire = {10, 0, 1, 'N', 0, 0, 1, 'L', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5};
    createWire.resize(createWire.size() + 32, 0);
    EXPECT_EQ(WireOf(create), createWire);

    ChangePasswordMessage change;
    change.oldPassword = DigestPassword(L"old");
    change.newPassword = DigestPassword(L"new");
    const Bytes changeWire = WireOf(change);
    // The id and two digests of 32 bytes, the old one first.
    ASSERT_EQ(changeWire.size(), 65u);
    EXPECT_TRUE(std::equal(change.oldPassword.begin(), change.oldPassword.end(), changeWire.begin() + 1));

    CreateAccountMessage account;
    account.accountName = L"a";
    account.emailAddress = L"e@x";
    // The id, then "a" as 2 + 2 bytes, "e@x" as 2 + 6, and the digest: 45 bytes.
    EXPECT_EQ(WireOf(account).size(), 1u + 4 + 8 + 32);
    EXPECT_EQ(WireOf(WideStringMessage(WideStringMessage::kPlayCharacter, L"Zed")),
              (Bytes{8, 0, 3, 'Z', 0, 'e', 0, 'd', 0}));
    EXPECT_EQ(WireOf(IdOnlyMessage(IdOnlyMessage::kCharacterSelectionOpened)), Bytes{15});
}

TEST(LoginMessages, PasswordDigestIsTheSha256OfTheUtf16LeUnits)
{
    // SHA-256 of the bytes 70 00 77 00 ("pw" in UTF-16LE).
    const PasswordDigest digest = DigestPassword(L"pw");
    // The bytes are spelled out so that the width of wchar_t, which differs between platforms,
    // plays no part. Neither a length nor a terminator is hashed.
    const PasswordDigest same = Utility::Sha256(Bytes{'p', 0, 'w', 0});
    EXPECT_EQ(digest, same);
    EXPECT_NE(DigestPassword(L"pW"), digest);
}

TEST(LoginMessages, IncomingMessagesReadBackWhatWasWritten)
{
    InstanceTicketMessage ticket;
    ticket.ticket.ticket = 0xA1B2C3D4;
    ticket.ticket.areaHash = 77;
    ticket.ticket.keyBlock.bytes.fill(9);
    EXPECT_EQ(WireOf(ticket).size(), 74u);
    // Each address adds 28 bytes: 74 + 2 x 28 = 130.
    ticket.ticket.addresses = {Address(1, 6112), Address(2, 6113)};
    EXPECT_EQ(WireOf(ticket).size(), 130u);

    CharacterListMessage none;
    // An empty list is still a whole message: the id, a count of 0, and a select index that is
    // 0xFFFFFFFF unless set.
    EXPECT_EQ(WireOf(none), (Bytes{13, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));

    LeagueListMessage leagues;
    leagues.leagues = {{L"Hard", L"x", 1}, {L"Soft", L"", 0}};
    const Bytes leagueWire = WireOf(leagues);
    // The offset skips the id and count (5), "Hard" (2 + 8) and "x" (2 + 2), which lands on byte
    // 19. The 32-bit value found there has its low byte first, unlike the count.
    EXPECT_EQ(Bytes(leagueWire.begin() + 5 + 2 + 8 + 2 + 2, leagueWire.begin() + 5 + 2 + 8 + 2 + 2 + 4),
              (Bytes{1, 0, 0, 0}));

    LoginResultMessage result;
    result.result = 4;
    result.unused32.fill(3);

    Bytes all;
    const std::vector<const Message*> sent = {&ticket, &none, &leagues, &result};
    std::vector<std::unique_ptr<Message>> others;
    others.push_back(std::make_unique<CharacterListMessage>(SampleCharacters()));
    // The value is one more than the id, so a reader that mixed up the two would show.
    for (const uint8_t id : {5, 7, 9, 11, 14, 18}) others.push_back(std::make_unique<U8Message>(id, uint8_t(id + 1)));
    others.push_back(std::make_unique<U32Message>(U32Message::kQueuePosition, 123456));
    others.push_back(std::make_unique<KeyExchangeMessage>());
    for (const Message* m : sent) {
        const Bytes b = WireOf(*m);
        all.insert(all.end(), b.begin(), b.end());
    }
    for (const auto& m : others) {
        const Bytes b = WireOf(*m);
        all.insert(all.end(), b.begin(), b.end());
    }
    // All messages are read from one run of bytes, so a reader that takes one byte too many or too
    // few spoils everything behind it.
    const auto read = ReadAll(all);
    ASSERT_EQ(read.size(), sent.size() + others.size());
    // Each message read back writes the same bytes, and so does its clone.
    size_t at = 0;
    for (size_t i = 0; i < read.size(); ++i) {
        const Message& original = i < sent.size() ? *sent[i] : *others[i - sent.size()];
        EXPECT_EQ(WireOf(*read[i]), WireOf(original)) << int(original.id);
        // The clone is compared through its wire form too, so a field that Clone dropped would
        // show as differing bytes.
        EXPECT_EQ(WireOf(*read[i]->Clone()), WireOf(original)) << int(original.id);
        at += WireOf(original).size();
    }
    EXPECT_EQ(at, all.size());
    // The casts rely on the order of sending: 0 is the ticket, 2 the leagues, and 4 the first of
    // the others, the sample characters.
    const auto& readLeagues = static_cast<const LeagueListMessage&>(*read[2]);
    EXPECT_TRUE(readLeagues.leagues[0].Hardcore());
    EXPECT_FALSE(readLeagues.leagues[1].Hardcore());
    EXPECT_EQ(static_cast<const CharacterListMessage&>(*read[4]).characters, SampleCharacters().characters);
    EXPECT_EQ(static_cast<const InstanceTicketMessage&>(*read[0]).ticket.addresses, ticket.ticket.addresses);
}

TEST(LoginMessages, AMessageCutShortWaitsForItsRest)
{
    InstanceTicketMessage ticket;
    ticket.ticket.addresses = {Address(1, 1)};
    LeagueListMessage leagues;
    leagues.leagues = {{L"L", L"t", 1}};
    const CharacterListMessage characters = SampleCharacters();
    for (const Message* message : std::vector<const Message*>{&ticket, &characters, &leagues}) {
        const Bytes wire = WireOf(*message);
        // Covers every cut from the id byte alone to one byte short of the whole.
        for (size_t cut = 1; cut < wire.size(); ++cut) {
            Collector collector;
            LoginMessageFactory factory(collector);
            MessageDispatcher dispatcher;
            dispatcher.AddHandler(factory);
            auto stream = TestSupport::StreamOf(std::span(wire).first(cut));
            EXPECT_FALSE(DispatchOne(*stream, dispatcher)) << int(message->id) << " cut at " << cut;
            // Only the rest is fed, so the failed dispatch must have left the earlier bytes in
            // place for a second reading from the start.
            stream->Feed(std::span(wire).subspan(cut));
            EXPECT_TRUE(DispatchOne(*stream, dispatcher)) << int(message->id) << " cut at " << cut;
            ASSERT_EQ(collector.messages.size(), 1u);
            EXPECT_EQ(WireOf(*collector.messages[0]), wire);
        }
    }
}

TEST(LoginMessages, CountsThatCannotFitAMessageAndUnknownIdsAreRefused)
{
    const std::string tooLarge = "Received a packet that is too large to deserialise";
    // A count is refused when its entries could not fit 131071 bytes. 7710 x 17 = 131070 passes
    // and 7711 x 17 = 131087 does not; 16383 x 8 = 131064 passes and 16384 x 8 = 131072 does not.
    // The ticket's count is one byte, and 255 x 28 = 7140 fits. Id 2 can be written, but the
    // factory has no reader for it.
    const struct {
        const char* what;
        Bytes wire;
        std::string error;   // empty: the count is accepted and the message waits for its rest
    } cases[] = {
        {"characters, largest count", {13, 0, 0, 0x1E, 0x1E}, ""},              // 7710 x 17 <= 131071
        {"characters, one more", {13, 0, 0, 0x1E, 0x1F}, tooLarge},
        {"characters, 2^32 - 1", {13, 0xFF, 0xFF, 0xFF, 0xFF}, tooLarge},
        {"leagues, largest count", {16, 0, 0, 0x3F, 0xFF}, ""},                 // 16383 x 8 <= 131071
        {"leagues, one more", {16, 0, 0, 0x40, 0x00}, tooLarge},
        {"ticket, 255 addresses", {12, 0, 0, 0, 1, 0, 0, 0, 2, 0xFF}, ""},
        {"login request", {2, 0, 0, 0, 2}, "Unable to deserialise packet with pid 2"},
        {"an id the login connection does not know", {20}, "Unable to deserialise packet with pid 20"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Collector collector;
        LoginMessageFactory factory(collector);
        MessageDispatcher dispatcher;
        dispatcher.AddHandler(factory);
        auto stream = TestSupport::StreamOf(c.wire);
        try {
            EXPECT_FALSE(DispatchOne(*stream, dispatcher));
            // Catches a case that should have thrown but did not. In the other direction, an
            // unexpected error fails below because its text is not empty.
            EXPECT_EQ(c.error, "");
        } catch (const DeserialisationFailure& e) {
            EXPECT_EQ(e.what(), c.error);
        }
        EXPECT_TRUE(collector.messages.empty());
    }
}
