// The patch protocol's messages on the wire, and the reader of the server's three.
#include <gtest/gtest.h>

#include "network/MessageDispatcher.h"
#include "network/MessageShapes.h"
#include "patching/PatchMessages.h"

#include <span>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using namespace Patching;

// The message is written to a stream in memory, and its send buffer is copied into a vector
// because the stream ends with this function.
Bytes Written(const Network::Message& message)
{
    auto stream = Network::SocketStream::InMemory();
    message.Write(*stream);
    const auto sent = stream->SendBuffer();
    return Bytes(sent.begin(), sent.end());
}

struct Received : Network::MessageCallback {
    std::vector<std::unique_ptr<Network::Message>> messages;
    void OnMessage(Network::SocketStream&, std::unique_ptr<Network::Message> message) override
    {
        // A null message is dropped, so the tests may dereference whatever they find in the list.
        if (message) messages.push_back(std::move(message));
    }
};

// Feeds the bytes `piece` at a time, dispatching after each piece; the dispatch's error
// text, if any.
std::string Feed(const Bytes& bytes, Received& received, size_t piece)
{
    PatchMessageFactory factory(received);
    Network::MessageDispatcher dispatcher;
    dispatcher.AddHandler(factory);
    auto stream = Network::SocketStream::InMemory();
    try {
        for (size_t at = 0; at < bytes.size(); at += piece) {
            stream->Feed(std::span(bytes).subspan(at, std::min(piece, bytes.size() - at)));
            // One piece can complete several messages, so the dispatch repeats until it reports
            // nothing more to take. An incomplete message stays in the stream and the next piece
            // continues it.
            while (Network::DispatchOne(*stream, dispatcher)) {
            }
        }
    } catch (const Network::DeserialisationFailure& error) {
        // The first failure ends the feeding and leaves later pieces unread, while messages
        // delivered before it stay in `received`.
        return error.what();
    }
    return "";
}

void Append(Bytes& out, std::initializer_list<uint8_t> bytes)
{
    out.insert(out.end(), bytes);
}

// The length in units goes first, high byte before low, but each unit is written low byte before
// high: "UI" becomes 00 02 55 00 49 00.
void AppendString(Bytes& out, const std::u16string& text)
{
    Append(out, {uint8_t(text.size() >> 8), uint8_t(text.size())});
    for (char16_t unit : text) Append(out, {uint8_t(unit), uint8_t(unit >> 8)});
}

// A listing as the server sends it: id 4, the folder, a four-byte count, then for each entry its
// kind, name, size and 32 digest bytes.
Bytes Listing(const std::u16string& folder, const std::vector<std::pair<uint8_t, std::u16string>>& entries)
{
    Bytes out{4};
    AppendString(out, folder);
    // Just the lowest byte of the count is filled, so this helper is good for at most 255 entries.
    Append(out, {0, 0, 0, uint8_t(entries.size())});
    // Each entry's digest repeats one byte, 0x10 for the first and 0x11 for the second, so a
    // digest read from the wrong entry would show.
    uint8_t fill = 0x10;
    for (const auto& [kind, name] : entries) {
        out.push_back(kind);
        AppendString(out, name);
        Append(out, {0, 0, 1, 2});   // 258 bytes
        for (int i = 0; i < 32; ++i) out.push_back(fill);
        ++fill;
    }
    return out;
}

}  // namespace

// The strings are spelled out byte by byte, independent of AppendString. An empty path still
// carries its two length bytes, which makes the root request three bytes long.
TEST(PatchMessages, TheClientsThreeRequestsAreExactlyTheseBytes)
{
    const struct {
        const char* name;
        Bytes written;
        Bytes expected;
    } cases[] = {
        {"protocol version", Written(Network::U8Message(PatchMessageId::kProtocolVersion, kPatchProtocolVersion)), {0x01, 0x03}},
        {"notes request", Written(Network::IdOnlyMessage(PatchMessageId::kNotesRequest)), {0x05}},
        {"root request", Written(Network::WideStringMessage(PatchMessageId::kFolderRequest, L"")), {0x03, 0x00, 0x00}},
        {"folder request", Written(Network::WideStringMessage(PatchMessageId::kFolderRequest, L"Art/ä")),
         {0x03, 0x00, 0x05, 'A', 0, 'r', 0, 't', 0, '/', 0, 0xE4, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.written, c.expected) << c.name;
}

TEST(PatchMessages, AListingReadsEveryEntryAndAnyNonZeroKindIsAFolder)
{
    const Bytes bytes = Listing(u"Data", {{0, u"a.dat"}, {1, u"Sub"}, {7, u"Other"}});
    Received received;
    ASSERT_EQ(Feed(bytes, received, bytes.size()), "");
    ASSERT_EQ(received.messages.size(), 1u);
    const auto& listing = dynamic_cast<const PatchFolderListing&>(*received.messages[0]);
    EXPECT_EQ(listing.folder, L"Data");
    ASSERT_EQ(listing.entries.size(), 3u);
    EXPECT_EQ(listing.entries[0].name, L"a.dat");
    EXPECT_EQ(listing.entries[0].size, 258u);
    EXPECT_EQ(listing.entries[0].digest[31], 0x10);
    EXPECT_FALSE(listing.entries[0].IsFolder());
    EXPECT_TRUE(listing.entries[1].IsFolder());
    EXPECT_TRUE(listing.entries[2].IsFolder());
    EXPECT_EQ(listing.entries[2].kind, 7);
    // Writing the listing back must give the bytes that came in, so kind 7 has to be kept as it is
    // and not reduced to 1.
    EXPECT_EQ(Written(listing), bytes);
}

TEST(PatchMessages, ACountOfZeroIsAnEmptyListing)
{
    Received received;
    ASSERT_EQ(Feed(Listing(u"", {}), received, 100), "");
    ASSERT_EQ(received.messages.size(), 1u);
    EXPECT_TRUE(dynamic_cast<const PatchFolderListing&>(*received.messages[0]).entries.empty());
}

TEST(PatchMessages, EveryCutGivesTheSameMessagesOnlyWhenWhole)
{
    Bytes bytes{2};
    for (int i = 0; i < 32; ++i) bytes.push_back(uint8_t(i));
    AppendString(bytes, u"http://a/");
    AppendString(bytes, u"http://b/");
    // The roots message is one id byte, 32 digest bytes and two strings of 2 + 18 bytes, so it
    // ends at 73.
    const size_t rootsEnd = bytes.size();
    const Bytes listing = Listing(u"Art", {{0, u"x.dds"}, {1, u"UI"}});
    bytes.insert(bytes.end(), listing.begin(), listing.end());
    Bytes notes{6};
    AppendString(notes, u"http://notes/");
    bytes.insert(bytes.end(), notes.begin(), notes.end());

    for (size_t piece : {size_t(1), size_t(2), size_t(3), size_t(5), size_t(8), size_t(13), size_t(40), bytes.size()}) {
        Received received;
        ASSERT_EQ(Feed(bytes, received, piece), "") << piece;
        ASSERT_EQ(received.messages.size(), 3u) << piece;
        const auto& roots = dynamic_cast<const PatchRootMessage&>(*received.messages[0]);
        EXPECT_EQ(roots.webRoot, L"http://a/");
        EXPECT_EQ(roots.backupWebRoot, L"http://b/");
        EXPECT_EQ(roots.digest[31], 31);
        EXPECT_EQ(Written(roots), Bytes(bytes.begin(), bytes.begin() + rootsEnd));
        EXPECT_EQ(Written(*received.messages[1]), listing);
        EXPECT_EQ(dynamic_cast<const Network::WideStringMessage&>(*received.messages[2]).text, L"http://notes/");
    }
    // Cut one byte short, nothing past the roots is taken.
    Received partial;
    // The byte left off is the high half of the last unit in the notes address. The roots and the
    // listing are whole and arrive; the notes message is held back without an error.
    ASSERT_EQ(Feed(Bytes(bytes.begin(), bytes.end() - 1), partial, 1), "");
    EXPECT_EQ(partial.messages.size(), 2u);
}

TEST(PatchMessages, ImpossibleCountsAndUnknownIdsAreDeserialisationFailures)
{
    Bytes huge{4, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    // An entry needs one byte for the kind, two for the length of an empty name, four for the size
    // and 32 for the digest, so 3361 entries take at least 131079 bytes.
    Bytes tooMany{4, 0, 0, 0x00, 0x00, 0x0D, 0x21};   // 3361 entries of 39 bytes or more
    const struct {
        const char* name;
        Bytes bytes;
        std::string error;
    } cases[] = {
        {"count 0xFFFFFFFF", huge, "Received a packet that is too large to deserialise"},
        {"more entries than one message holds", tooMany, "Received a packet that is too large to deserialise"},
        {"id 9", {9, 0, 0}, "Unable to deserialise packet with pid 9"},
        {"id 1 (the client's own)", {1, 3}, "Unable to deserialise packet with pid 1"},
    };
    for (const auto& c : cases) {
        Received received;
        // Neither listing goes on past its count, so the error has to come from the count alone,
        // before any entry is waited for.
        EXPECT_EQ(Feed(c.bytes, received, 1), c.error) << c.name;
        EXPECT_TRUE(received.messages.empty()) << c.name;
    }
}

// The names of 255 and 256 units mark the length limit from both sides. Names made of dots are
// refused just for "." and "..", so "..." passes.
TEST(PatchMessages, OnlyOneSafeComponentIsAValidName)
{
    const struct {
        std::wstring name;
        bool valid;
    } cases[] = {
        {L"Content.dskp", true},
        {L"ä ü €.txt", true},
        {std::wstring(255, L'a'), true},
        {std::wstring{0xD83D, 0xDE00, L'x'}, true},   // a surrogate pair
        {L"", false},
        {L".", false},
        {L"..", false},
        {L"a/b", false},
        {L"a\\b", false},
        {L"C:x", false},
        {std::wstring(L"a\0b", 3), false},
        {L"tab\there", false},
        {std::wstring(1, wchar_t(0x85)), false},
        {std::wstring(300, L'a'), false},
        {std::wstring(256, L'a'), false},
        {std::wstring{0xD83D, L'x'}, false},           // a lone high surrogate
        {std::wstring{0xDE00}, false},                 // a lone low surrogate
        {L"...", true},
    };
    // A failure prints the name's length, since the name itself may hold a NUL or half a surrogate
    // pair.
    for (const auto& c : cases) EXPECT_EQ(IsValidPatchName(c.name), c.valid) << c.name.size();
}
