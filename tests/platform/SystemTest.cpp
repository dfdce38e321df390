#include "platform/System.h"

#include <cstdlib>
#include <gtest/gtest.h>

using namespace Platform;

TEST(ClassicRand, MatchesTheClassicSequence)
{
    ClassicSrand(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169};
    for (int value : expected) EXPECT_EQ(ClassicRand(), value);
    ClassicSrand(1);
    EXPECT_EQ(ClassicRand(), 41);
}

TEST(Documents, EnvironmentOverrideWins)
{
    setenv("DUSKREACH_DOCUMENTS", "/tmp/dkr-docs/", 1);
    EXPECT_EQ(DocumentsFolder(), L"/tmp/dkr-docs");
    EXPECT_EQ(GameDocumentsFolder(), L"/tmp/dkr-docs/My Games/Duskreach");
    unsetenv("DUSKREACH_DOCUMENTS");
    EXPECT_FALSE(DocumentsFolder().empty());
}

TEST(Clock, MonotonicDoesNotGoBack)
{
    const uint64_t a = MonotonicMilliseconds();
    const uint64_t b = MonotonicMilliseconds();
    EXPECT_LE(a, b);
    EXPECT_NE(ProcessId(), 0u);
    EXPECT_NE(ThreadId(), 0u);
}
