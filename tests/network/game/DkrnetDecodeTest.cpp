// dkrnet decode, run as people run it: one line per message, the same at every chunk
// size; an incomplete end, an unknown id and bad usage.
#include "network/game/GameMessages.h"

#include "support/MemoryStream.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Runs the built tool as a process of its own, so its exit status, standard output and standard
// error are what a user would get. The path is worked out once, on the first call.
TestSupport::ProgramRun Dkrnet(const std::vector<std::string>& args)
{
    static const std::filesystem::path program = TestSupport::BuildDir() / "tools" / "dkrnet" / "dkrnet";
    return TestSupport::RunProgram(program, args);
}

// The values are picked for their printing: a float with no exact binary form, a non-ASCII letter,
// quotes inside a text, and the largest 32-bit and 64-bit numbers. The latter would lose digits if
// it went through a double.
Bytes Catalogue()
{
    auto out = TestSupport::WriteStream();
    Network::IdOnlyMessage(Network::GameMessageId::kPong).Write(*out);
    Network::PvpMatchStateMessage pvp;
    pvp.state = 1;
    pvp.duration = 0.1f;
    pvp.value = 300;
    pvp.scores = {2, 0};
    pvp.Write(*out);
    Network::KnownPlayerMessage known;
    known.player.playerName = L"Al\u00e9";
    known.player.statusText = L"\"hi\"";
    known.Write(*out);
    Network::InstanceTransferMessage transfer;
    transfer.ticket = 7;
    transfer.addresses = {Network::SockAddr::FromIpv4({10, 0, 0, 1}, 80)};
    transfer.keyBlock.bytes.fill(0xAB);
    transfer.Write(*out);
    Network::AreaMessage area;
    area.areaHash = 0xFFFFFFFF;
    area.flags = 1;
    area.stats = {{3, 4}};
    area.Write(*out);
    Network::WaypointStateMessage waypoints;
    waypoints.waypoints = {1, 0, 0xFFFFFFFFFFFFFFFFull};
    waypoints.Write(*out);
    return TestSupport::Written(*out);
}

TEST(DkrnetDecode, PrintsEveryMessageOnceAtEveryChunkSize)
{
    TestSupport::TempDir dir;
    const auto file = dir.Path() / "messages.bin";
    TestSupport::WriteFileBytes(file, Catalogue());
    std::string keyHex;
    for (int i = 0; i < 64; ++i) keyHex += "ab";
    // Counts print where they stand on the wire: in 106, the 2 after 300 counts the scores 2 and
    // 0. In 16, the address is 28 bytes of hex: 0050 is port 80 and 0a000001 is 10.0.0.1.
    const std::string expected =
        "9 []\n"
        "106 [1,0.1,300,2,2,0]\n"
        "60 [\"Al\\u00e9\",\"\\\"hi\\\"\",0]\n"
        "16 [7,0,0,1,\"020000500a000001" + std::string(40, '0') + "\",\"" + keyHex + "\"]\n"
        "10 [4294967295,\"\",0,0,1,0,1,3,4]\n"
        "30 [0,1,0,18446744073709551615]\n";
    for (const std::vector<std::string>& args : {std::vector<std::string>{"decode", file.string()},
                                                {"decode", "--chunk", "1", file.string()},
                                                {"decode", "--chunk", "5", file.string()}}) {
        const auto run = Dkrnet(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, expected);
    }
}

TEST(DkrnetDecode, IncompleteEndsUnknownIdsAndBadUsage)
{
    TestSupport::TempDir dir;
    const auto cut = dir.Path() / "cut.bin";
    // 110 carries 0x0102, which is 258. The text in 61 announces five units but holds one, so the
    // bytes 61, 0, 5, 'a', 0 remain: five incomplete bytes.
    TestSupport::WriteFileBytes(cut, {9, 110, 0x01, 0x02, 61, 0, 5, 'a', 0});
    auto run = Dkrnet({"decode", "--chunk", "2", cut.string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "9 []\n110 [258]\nincomplete 5 bytes\n");

    const auto unknown = dir.Path() / "unknown.bin";
    // The message before the unknown id is still printed, and the error goes to standard error
    // alone.
    TestSupport::WriteFileBytes(unknown, {9, 3, 0, 0});
    run = Dkrnet({"decode", unknown.string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "9 []\n");
    EXPECT_EQ(run.err, "Unable to deserialise packet with pid 3\n");

    // Status 2 is for bad usage: no file, a chunk of zero, a path standing where the chunk size
    // belongs, and two files. A file that cannot be found is a failed run instead, with status 1.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"decode"}, {"decode", "--chunk", "0", cut.string()},
                                                {"decode", "--chunk", cut.string()}, {"decode", cut.string(), cut.string()}})
        EXPECT_EQ(Dkrnet(args).status, 2);
    EXPECT_EQ(Dkrnet({"decode", (dir.Path() / "missing.bin").string()}).status, 1);
}

}  // namespace
