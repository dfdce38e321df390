// The key generator, run as a person runs it.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "network/LoginHandshake.h"
#include "support/TestSupport.h"

namespace {

TestSupport::ProgramRun Dkrkeygen(const std::vector<std::string>& args)
{
    // Runs the built program itself, so exit status, output and error text are all part of what is
    // tested.
    return TestSupport::RunProgram(TestSupport::BuildDir() / "tools" / "dkrkeygen" / "dkrkeygen", args);
}

}  // namespace

TEST(Dkrkeygen, WritesFourKeysOfOneLineOfHexEach)
{
    TestSupport::TempDir dir;
    const auto run = Dkrkeygen({dir.Path().string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    std::set<std::string> keys;
    for (const char* name : {"client_static_private", "client_static_public", "server_static_private",
                             "server_static_public"}) {
        const std::string text = TestSupport::ReadFileText(dir / (std::string(name) + ".hex"));
        // 768 hex digits and one newline make 769 characters.
        ASSERT_EQ(text.size(), 769u) << name;
        EXPECT_EQ(text.back(), '\n');
        // The first character outside the lowercase digits must be the newline at index 768; an
        // uppercase digit would be found earlier and fail.
        EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), 768u) << name;
        keys.insert(text);
    }
    // The set drops duplicates, so two equal keys would leave fewer than four entries.
    EXPECT_EQ(keys.size(), 4u);
    // The client's halves read back through the handshake's own reader.
    const auto read = Network::ReadHandshakeKeys(dir.Path());
    // Two hex digits make one byte: 768 / 2 = 384.
    EXPECT_EQ(read.clientStaticPrivateKey.size(), 384u);
    // Shows that the key came from the folder and is not the built-in one.
    EXPECT_NE(read.serverStaticPublicKey, Network::BuiltInHandshakeKeys().serverStaticPublicKey);
}

TEST(Dkrkeygen, BadUsageAndAMissingFolder)
{
    TestSupport::TempDir dir;
    for (const auto& args : std::vector<std::vector<std::string>>{{}, {""}, {"a", "b"}}) {
        const auto run = Dkrkeygen(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, Dkrkeygen({"--help"}).out);
        // rfind with start 0 can match only at the beginning, so this is a prefix test.
        EXPECT_EQ(run.err.rfind("usage: dkrkeygen DIR ", 0), 0u) << run.err;
    }
    const auto run = Dkrkeygen({(dir / "missing").string()});
    // A well-formed call that fails ends with 1, while bad usage ends with 2.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("No such folder"), std::string::npos) << run.err;
}
