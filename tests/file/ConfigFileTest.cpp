#include "file/ConfigFile.h"

#include "support/TestSupport.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

using TestSupport::TempDir;

TEST(ConfigFile, AMissingFileIsCreatedEmptyAndNothingIsWrittenUntilSomethingChanges)
{
    TempDir dir;
    const auto path = dir / "sub" / "config.ini";
    bool loaded = false;
    File::ConfigFile config(path.wstring(), loaded);
    EXPECT_TRUE(loaded);
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_TRUE(TestSupport::ReadFileBytes(path).empty());
    EXPECT_FALSE(config.Changed());
    EXPECT_TRUE(config.GetCategoryNames().empty());

    int saves = 0;
    config.saved.AddFixed([&] { ++saves; });
    std::filesystem::remove(path);
    EXPECT_TRUE(config.Save());   // unchanged: answers true, writes nothing
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(saves, 0);

    // Every kind of change marks the file; one save writes it and tells once.
    struct Case {
        const char* name;
        std::function<void(File::ConfigFile&)> change;
    };
    const Case cases[] = {
        {"add", [](File::ConfigFile& c) { c.SetInt(L"Display", L"width", 800); }},
        {"change", [](File::ConfigFile& c) { c.SetInt(L"Display", L"width", 1024); }},
        {"remove", [](File::ConfigFile& c) { c.Remove(L"Display", L"width"); }},
    };
    for (const Case& c : cases) {
        c.change(config);
        EXPECT_TRUE(config.Changed()) << c.name;
        EXPECT_TRUE(config.Save()) << c.name;
        EXPECT_FALSE(config.Changed()) << c.name;
        EXPECT_TRUE(config.Save()) << c.name;
    }
    EXPECT_EQ(saves, 3);
    // A setter that changes nothing leaves the file alone.
    config.SetInt(L"Display", L"height", 600);
    ASSERT_TRUE(config.Save());
    config.SetInt(L"Display", L"height", 600);
    EXPECT_FALSE(config.Changed());

    bool again = false;
    File::ConfigFile reread(path.wstring(), again);
    EXPECT_TRUE(again);
    int32_t height = 0;
    EXPECT_EQ(reread.GetInt(L"Display", L"height", height), File::SettingsFile::kFound);
    EXPECT_EQ(height, 600);
}

// A bad line costs only itself: the rest loads and the problem is kept for the owner to
// report. A file that cannot be read at all leaves the object empty and the file untouched.
TEST(ConfigFile, ABadLineCostsOnlyItselfAndAnUnreadableFileIsLeftAlone)
{
    TempDir dir;
    const auto path = dir / "config.ini";
    TestSupport::WriteFileText(path, "[Good]\na=1\nnot a setting line\nb=2\n");
    bool loaded = false;
    File::ConfigFile config(path.wstring(), loaded);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(config.LastLoad(), File::SettingsFile::kParseFailed);
    EXPECT_EQ(config.LoadErrors(), "Line 3: Failed to parse setting\n");
    std::wstring value;
    EXPECT_EQ(config.GetString(L"Good", L"b", value), File::SettingsFile::kFound);
    EXPECT_EQ(value, L"2");

    TestSupport::WriteFileText(path, "[Good]\na=1\n;" + std::string(File::SettingsFile::kMaxFileBytes, 'x'));
    const auto before = TestSupport::ReadFileBytes(path);
    File::ConfigFile huge(path.wstring(), loaded);
    EXPECT_FALSE(loaded);
    EXPECT_EQ(huge.LastLoad(), File::SettingsFile::kTooLarge);
    EXPECT_TRUE(huge.GetCategoryNames().empty());
    EXPECT_TRUE(huge.Save());
    EXPECT_EQ(TestSupport::ReadFileBytes(path), before);
}

TEST(ConfigFile, AWriteThatFailsKeepsTheChange)
{
    TempDir dir;
    const auto path = dir / "config.ini";
    bool loaded = false;
    File::ConfigFile config(path.wstring(), loaded);
    int saves = 0;
    config.saved.AddFixed([&] { ++saves; });
    config.SetString(L"A", L"k", L"v");
    // The path becomes a folder: the write fails.
    std::filesystem::remove(path);
    std::filesystem::create_directories(path);
    EXPECT_FALSE(config.Save());
    EXPECT_TRUE(config.Changed());
    EXPECT_EQ(saves, 0);
}
