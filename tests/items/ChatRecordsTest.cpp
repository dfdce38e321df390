// The chat record: its wire form without links and the digest the chat window keeps.
#include "items/ChatRecords.h"
#include "platform/Text.h"
#include "support/MemoryStream.h"

#include <gtest/gtest.h>

namespace {

// Checks that a chat record without links survives writing and reading, and that its digest
// ignores one leading channel mark. The digest helper puts its first argument in the sender field
// and its second in the text field, and the digest runs over them in that order.
std::string Digest(const std::wstring& line, const std::wstring& name)
{
    Items::ChatMessageWithItems record;
    record.sender = line;
    record.text = name;
    return Platform::HexFromBytes(Items::ChatMessageDigest(record));
}

TEST(ChatRecords, ALineWithoutLinksEndsInOneZeroByte)
{
    Items::ChatMessageWithItems record;
    record.sender = L"hi";
    record.text = L"Bo";
    record.channel = 3;
    auto out = TestSupport::WriteStream();
    Items::WriteChatMessageWithItems(*out, record);
    const std::vector<uint8_t> wire = TestSupport::Written(*out);
    // Each string is a two-byte length, high byte first, followed by its units, low byte first.
    // The channel 3 comes next, then the link count 0.
    EXPECT_EQ(wire, (std::vector<uint8_t>{0, 2, 'h', 0, 'i', 0, 0, 2, 'B', 0, 'o', 0, 3, 0}));

    Items::ChatMessageWithItems read;
    auto in = TestSupport::StreamOf(wire);
    Items::ReadChatMessageWithItems(*in, read);
    EXPECT_FALSE(in->Underflow());
    EXPECT_EQ(read.sender, L"hi");
    EXPECT_EQ(read.text, L"Bo");
    EXPECT_EQ(read.channel, 3u);
    EXPECT_TRUE(read.links.empty());
}

TEST(ChatRecords, DigestDropsOnlyAChannelMark)
{
    // SHA-256 of the UTF-16LE units of "xBo" and of "Bo".
    const std::string xBo = "6ccaf3d8870f5cf9fcbef0eade266318e7a0757d29b1cd961f0eac489a510c85";
    EXPECT_EQ(Digest(L"x", L"Bo"), xBo);
    EXPECT_EQ(Digest(L"$x", L"Bo"), xBo);
    EXPECT_EQ(Digest(L"@x", L"Bo"), xBo);
    EXPECT_EQ(Digest(L"#x", L"Bo"), xBo);
    EXPECT_NE(Digest(L"%x", L"Bo"), xBo);
    // The percent sign is no channel mark and stays. The two fields are joined without a
    // separator, so both calls digest "%xBo".
    EXPECT_EQ(Digest(L"%x", L"Bo"), Digest(L"%xB", L"o"));
    EXPECT_EQ(Digest(L"", L"Bo"), "5deb8241773587092a9d65e65b35086be2126406ba0027d0a51cfa277f784d1c");
    // Only the first mark goes.
    EXPECT_EQ(Digest(L"$$x", L"Bo"), Digest(L"", L"$xBo"));
}

}  // namespace
