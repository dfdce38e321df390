// The digest cache of loose files: loading, looking up by last-write time, saving once.
#include <gtest/gtest.h>

#include "app/Sha256.h"
#include "patching/HashCache.h"
#include "platform/Bytes.h"
#include "support/TestSupport.h"

#include <chrono>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using Patching::HashCache;

HashCache::Digest DigestOf(const std::string& text)
{
    return Utility::Sha256(text.data(), static_cast<uint32_t>(text.size()));
}

std::wstring Folder(const TestSupport::TempDir& dir)
{
    return dir.Path().wstring();
}

// Sets the file's last-write time to a fixed second, so that a test can restore it.
void SetTime(const fs::path& path, int seconds)
{
    fs::last_write_time(path, fs::file_time_type(std::chrono::seconds(1700000000 + seconds)));
}

}  // namespace

TEST(HashCache, ALookupDigestsOnceAndTheCacheFileKeepsIt)
{
    TestSupport::TempDir dir;
    TestSupport::WriteFileText(dir / "duskreach", "program");
    fs::create_directories(dir / "bin");
    TestSupport::WriteFileText(dir / "bin" / "x.dll", "library");
    {
        HashCache cache(Folder(dir), L"HashCache.dat");
        const auto program = cache.Lookup(L"duskreach");
        ASSERT_TRUE(program);
        EXPECT_EQ(program->size, 7u);
        EXPECT_EQ(program->digest, DigestOf("program"));
        ASSERT_TRUE(cache.Lookup(L"bin/x.dll"));
        EXPECT_TRUE(cache.Dirty());
    }
    HashCache again(Folder(dir), L"HashCache.dat");
    ASSERT_EQ(again.Map().size(), 2u);
    EXPECT_EQ(again.Map().at(L"bin/x.dll").digest, DigestOf("library"));
    // A FILETIME: 100 ns units since 1601.
    const auto written = std::chrono::file_clock::to_sys(fs::last_write_time(dir / "bin" / "x.dll"));
    const auto units = std::chrono::duration_cast<std::chrono::nanoseconds>(written.time_since_epoch()).count() / 100;
    EXPECT_EQ(again.Map().at(L"bin/x.dll").lastWriteTime, uint64_t(units) + 116444736000000000ull);
    EXPECT_FALSE(again.Dirty());
}

TEST(HashCache, TheLastWriteTimeDecidesWhetherAFileIsDigestedAgain)
{
    TestSupport::TempDir dir;
    const fs::path file = dir / "game.exe";
    TestSupport::WriteFileText(file, "old bytes");
    SetTime(file, 0);
    HashCache cache(Folder(dir), L"HashCache.dat");
    ASSERT_TRUE(cache.Lookup(L"game.exe"));
    cache.Save();
    ASSERT_FALSE(cache.Dirty());

    // Same time, new bytes: the cached digest stands.
    TestSupport::WriteFileText(file, "new bytes");
    SetTime(file, 0);
    EXPECT_EQ(cache.Lookup(L"game.exe")->digest, DigestOf("old bytes"));
    EXPECT_FALSE(cache.Dirty());

    // Touched: digested again, and the cache must be saved.
    SetTime(file, 5);
    EXPECT_EQ(cache.Lookup(L"game.exe")->digest, DigestOf("new bytes"));
    EXPECT_TRUE(cache.Dirty());
}

TEST(HashCache, PathsDifferingInLetterCaseAreDifferentKeys)
{
    TestSupport::TempDir dir;
    TestSupport::WriteFileText(dir / "a.dll", "lower");
    TestSupport::WriteFileText(dir / "A.dll", "upper");
    HashCache cache(Folder(dir), L"HashCache.dat");
    EXPECT_EQ(cache.Lookup(L"a.dll")->digest, DigestOf("lower"));
    EXPECT_EQ(cache.Lookup(L"A.dll")->digest, DigestOf("upper"));
    EXPECT_EQ(cache.Map().size(), 2u);
}

TEST(HashCache, SavingTwiceWritesOnce)
{
    TestSupport::TempDir dir;
    TestSupport::WriteFileText(dir / "x.exe", "x");
    HashCache cache(Folder(dir), L"HashCache.dat");
    cache.Save();
    EXPECT_FALSE(fs::exists(dir / "HashCache.dat"));   // nothing changed yet
    cache.Lookup(L"x.exe");
    cache.Save();
    ASSERT_TRUE(fs::exists(dir / "HashCache.dat"));
    fs::remove(dir / "HashCache.dat");
    cache.Save();
    cache.Lookup(L"x.exe");   // unchanged: still not dirty
    cache.Save();
    EXPECT_FALSE(fs::exists(dir / "HashCache.dat"));
}

TEST(HashCache, DamagedCacheFilesLoadAsAnEmptyCache)
{
    HashCache::Entries two;
    two[L"a.dll"] = {1, 2, DigestOf("a")};
    two[L"b.dll"] = {3, 4, DigestOf("b")};
    const std::vector<uint8_t> whole = HashCache::Serialise(two);
    std::vector<uint8_t> countThree = whole;
    countThree[0] = 3;
    std::vector<uint8_t> hugeName = whole;
    hugeName[4] = 0xFF, hugeName[5] = 0xFF, hugeName[6] = 0xFF, hugeName[7] = 0x7F;
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        bool loads;
    } cases[] = {
        {"whole", whole, true},
        {"count 3 with two entries", countThree, false},
        {"cut inside the last digest", std::vector<uint8_t>(whole.begin(), whole.end() - 1), false},
        {"cut inside the count", {2, 0}, false},
        {"a name longer than the file", hugeName, false},
        {"count 0xFFFFFFFF", {0xFF, 0xFF, 0xFF, 0xFF}, false},
    };
    for (const auto& c : cases) {
        TestSupport::TempDir dir;
        TestSupport::WriteFileBytes(dir / "HashCache.dat", c.bytes);
        HashCache cache(Folder(dir), L"HashCache.dat");
        EXPECT_EQ(cache.Map(), c.loads ? two : HashCache::Entries{}) << c.name;
    }
}

TEST(HashCache, NothingOutsideTheFolderOrBehindALinkIsOpened)
{
    TestSupport::TempDir outside;
    TestSupport::WriteFileText(outside / "secret.exe", "secret");
    TestSupport::TempDir dir;
    fs::create_directories(dir / "sub");
    fs::create_symlink(outside / "secret.exe", dir / "link.exe");
    fs::create_directory_symlink(outside.Path(), dir / "linked");
    const std::wstring relativeOutside = L"../" + outside.Path().filename().wstring() + L"/secret.exe";
    HashCache cache(Folder(dir), L"HashCache.dat");
    for (const std::wstring& path : {relativeOutside, std::wstring(L"sub/../../x.exe"), std::wstring(L"link.exe"),
                                     std::wstring(L"linked/secret.exe"), (outside / "secret.exe").wstring(),
                                     std::wstring(L"missing.exe"), std::wstring(L"sub")})
        EXPECT_FALSE(cache.Lookup(path)) << std::string(path.begin(), path.end());
    EXPECT_TRUE(cache.Map().empty());
}
