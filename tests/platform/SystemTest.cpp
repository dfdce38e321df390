/*
 * Tests the random sequence, the documents and cache folders, the clock and the process and thread
 * ids. The folder functions read environment variables at the time of the call, so their tests set
 * the variables, call, and then clean up after themselves.
 */
#include "platform/System.h"
#include "platform/CacheFolder.h"

#include <cstdlib>
#include <gtest/gtest.h>

using namespace Platform;

TEST(ClassicRand, MatchesTheClassicSequence)
{
    ClassicSrand(1);
    // These are the values of seed * 214013 + 2531011 with bits 16 to 30 taken: seed 1 gives
    // 2745024, and 2745024 >> 16 is 41.
    const int expected[] = {41, 18467, 6334, 26500, 19169};
    for (int value : expected) EXPECT_EQ(ClassicRand(), value);
    ClassicSrand(1);
    EXPECT_EQ(ClassicRand(), 41);
}

TEST(Documents, EnvironmentOverrideWins)
{
    setenv("DUSKREACH_DOCUMENTS", "/tmp/dkr-docs/", 1);
    // The trailing slash of the variable is dropped, so joining further names gives no double
    // slash.
    EXPECT_EQ(DocumentsFolder(), L"/tmp/dkr-docs");
    EXPECT_EQ(GameDocumentsFolder(), L"/tmp/dkr-docs/My Games/Duskreach");
    unsetenv("DUSKREACH_DOCUMENTS");
    EXPECT_FALSE(DocumentsFolder().empty());
}

// The cache folder follows the environment, and never falls back on the working folder.
TEST(CacheFolder, IsTheUsersCacheFolder)
{
    // The flag tells an unset variable from an empty one, and the string is a copy because a later
    // setenv may invalidate what getenv returned.
    const auto keep = [](const char* name) {
        const char* value = std::getenv(name);
        return std::pair<std::string, bool>(value ? value : "", value != nullptr);
    };
    const auto put = [](const char* name, const char* value) {
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    };
    const auto cache = keep("XDG_CACHE_HOME"), home = keep("HOME"), temporary = keep("TMPDIR");
    // A null pointer means unset. A cache or home path that is empty or relative is passed over:
    // XDG_CACHE_HOME comes first, then HOME, then TMPDIR, and /tmp is the last resort.
    const struct {
        const char* cache;
        const char* home;
        const char* temporary;
        const wchar_t* folder;
    } cases[] = {
        {"/c/cache/", "/h", nullptr, L"/c/cache/duskreach"},
        {"relative", "/h", nullptr, L"/h/.cache/duskreach"},
        {"", "/h/", nullptr, L"/h/.cache/duskreach"},
        {nullptr, "/h", nullptr, L"/h/.cache/duskreach"},
        {nullptr, nullptr, "/t", L"/t/duskreach-cache"},
        {nullptr, "h", nullptr, L"/tmp/duskreach-cache"},
        {nullptr, nullptr, nullptr, L"/tmp/duskreach-cache"},
    };
    for (const auto& c : cases) {
        put("XDG_CACHE_HOME", c.cache);
        put("HOME", c.home);
        put("TMPDIR", c.temporary);
        EXPECT_EQ(CacheFolder(), c.folder) << (c.cache ? c.cache : "-") << " " << (c.home ? c.home : "-");
    }
    put("XDG_CACHE_HOME", cache.second ? cache.first.c_str() : nullptr);
    put("HOME", home.second ? home.first.c_str() : nullptr);
    put("TMPDIR", temporary.second ? temporary.first.c_str() : nullptr);
}

TEST(Clock, MonotonicDoesNotGoBack)
{
    // Two readings may fall within the same millisecond, so equal values are allowed.
    const uint64_t a = MonotonicMilliseconds();
    const uint64_t b = MonotonicMilliseconds();
    EXPECT_LE(a, b);
    EXPECT_NE(ProcessId(), 0u);
    EXPECT_NE(ThreadId(), 0u);
}
