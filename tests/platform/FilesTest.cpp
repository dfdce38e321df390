/*
 * Exercises the file helpers on real files, each test in a TempDir of its own, so no test relies
 * on what another one wrote. Files are prepared, and written files are read back, through
 * TestSupport or std::filesystem rather than through the helper under test. The rule that ties the
 * tests together is that a path is looked up by its exact spelling first and with ASCII case
 * folded second, and that stat, read and replace all go by that lookup. The writing tests look at
 * both outcomes: the new content after success, and the unchanged old files after a failure or a
 * dropped writer.
 */
#include "platform/Files.h"
#include "platform/Text.h"

#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace Platform;
using TestSupport::TempDir;

namespace {

// The helpers take wide strings, while TempDir and the standard library work with path objects.
std::wstring Wide(const std::filesystem::path& path)
{
    return path.wstring();
}

}  // namespace

TEST(Files, FindPathFoldsAsciiCasePerComponent)
{
    TempDir dir;
    TestSupport::WriteFileText(dir / "Data" / "Stats.dat", "x");
    // The name is given as UTF-8 bytes: C3 89 is U+00C9 and C3 A9 is U+00E9. The lookups below ask
    // for it in wide units, so the conversion between the two is tested as well.
    TestSupport::WriteFileText(dir / "Data" / "\xC3\x89t\xC3\xA9.txt", "y");   // Été.txt
    const std::wstring root = Wide(dir.Path());
    // An empty optional in found means that no path matches.
    struct Case {
        std::wstring asked;
        std::optional<std::wstring> found;
    };
    // The answer carries the spelling on disk, not the one asked for: backslashes come back as
    // slashes, and a trailing slash is kept. One component without a match, in the middle or at
    // the end, fails the whole path, and a mere prefix such as "Stats.da" is no match.
    const Case cases[] = {
        {root + L"/Data/Stats.dat", root + L"/Data/Stats.dat"},
        {root + L"/data/stats.DAT", root + L"/Data/Stats.dat"},
        {root + L"\\DATA\\STATS.dat", root + L"/Data/Stats.dat"},
        {root + L"/data/", root + L"/Data/"},
        // Only the 26 ASCII letters fold: É and é are different names.
        {root + L"/Data/\u00C9t\u00E9.txt", root + L"/Data/\u00C9t\u00E9.txt"},
        {root + L"/data/\u00C9T\u00C9.TXT", std::nullopt},
        {root + L"/Data/Stats.da", std::nullopt},
        {root + L"/Missing/Stats.dat", std::nullopt},
        {L"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(FindPathFoldingCase(c.asked), c.found) << Utf8FromWide(c.asked);
}

TEST(Files, ExactNameWinsOverFoldedOne)
{
    TempDir dir;
    // The two names can only stand side by side on a file system that tells case apart; elsewhere
    // the second write would land in the first file.
    TestSupport::WriteFileText(dir / "a.txt", "lower");
    TestSupport::WriteFileText(dir / "A.txt", "upper");
    const std::wstring root = Wide(dir.Path());
    EXPECT_EQ(FindPathFoldingCase(root + L"/A.txt"), root + L"/A.txt");
    EXPECT_EQ(FindPathFoldingCase(root + L"/a.txt"), root + L"/a.txt");
    // Neither spelling exists: the first in code-unit order ("A.txt") is taken.
    EXPECT_EQ(FindPathFoldingCase(root + L"/a.TXT"), root + L"/A.txt");
}

TEST(Files, StatPathTellsFilesFoldersAndHiddenNames)
{
    TempDir dir;
    TestSupport::WriteFileText(dir / "sub" / "five.bin", "12345");
    TestSupport::WriteFileText(dir / ".hidden", "");
    const std::wstring root = Wide(dir.Path());

    // Both components differ in case from the disk, so this passes only if StatPath folds case as
    // the lookup does.
    const auto file = StatPath(root + L"/SUB/Five.bin");
    ASSERT_TRUE(file.has_value());
    EXPECT_FALSE(file->isDirectory);
    EXPECT_FALSE(file->isHidden);
    EXPECT_EQ(file->size, 5u);

    const auto folder = StatPath(root + L"/sub/");
    ASSERT_TRUE(folder.has_value());
    EXPECT_TRUE(folder->isDirectory);

    // A leading dot is what makes a name hidden here; the file is otherwise an ordinary empty one.
    const auto hidden = StatPath(root + L"/.hidden");
    ASSERT_TRUE(hidden.has_value());
    EXPECT_TRUE(hidden->isHidden);

    EXPECT_FALSE(StatPath(root + L"/nothing").has_value());
    // Inode numbers are unique within one file system, so two different entries of the same folder
    // tree must differ.
    EXPECT_NE(file->inode, folder->inode);
}

TEST(Files, ReadDirectoryIsSortedAndSkipsDotEntries)
{
    TempDir dir;
    TestSupport::WriteFileText(dir / "b.txt", "");
    TestSupport::WriteFileText(dir / "a.txt", "");
    // This makes a folder C with a file in it. Only C may be listed, since the listing does not go
    // down into folders.
    TestSupport::WriteFileText(dir / "C" / "x", "");
    TestSupport::WriteFileText(dir / ".h", "");
    const std::vector<DirectoryEntry> entries = ReadDirectory(Wide(dir.Path()));
    ASSERT_EQ(entries.size(), 4u);
    // The order is by code unit: '.' is 0x2E, 'C' is 0x43 and 'a' is 0x61. A sort that ignored
    // case would put C last.
    const std::wstring names[] = {L".h", L"C", L"a.txt", L"b.txt"};
    const bool folders[] = {false, true, false, false};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(entries[i].name, names[i]);
        EXPECT_EQ(entries[i].isDirectory, folders[i]) << i;
        EXPECT_EQ(entries[i].isHidden, i == 0) << i;
    }
    // A missing folder gives an empty list, so a caller cannot tell it from an empty folder by the
    // result alone.
    EXPECT_TRUE(ReadDirectory(Wide(dir / "none")).empty());
}

TEST(Files, ReadWholeFileGivesEveryByte)
{
    TempDir dir;
    std::vector<uint8_t> bytes(70000);
    // Since 7 is odd, the low byte runs through 256 different values before it repeats (index 36
    // gives 252, index 37 gives 3), so a block that is off by a few bytes shows up.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
    TestSupport::WriteFileBytes(dir / "big.bin", bytes);
    EXPECT_EQ(ReadWholeFile(Wide(dir / "BIG.bin")), bytes);
    EXPECT_FALSE(ReadWholeFile(Wide(dir / "missing.bin")).has_value());
    EXPECT_FALSE(ReadWholeFile(Wide(dir.Path())).has_value());   // a folder is not a file
}

TEST(Files, ReplaceFileSwapsWholeFileAndLeavesNoTemporary)
{
    TempDir dir;
    const auto target = dir / "settings.ini";
    TestSupport::WriteFileText(target, "old contents");
    // The mode is set explicitly so that the check below does not hang on the umask of whoever
    // runs the test.
    std::filesystem::permissions(target, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const std::vector<uint8_t> fresh = {'n', 'e', 'w'};

    ASSERT_TRUE(ReplaceFile(Wide(target), fresh));
    EXPECT_EQ(TestSupport::ReadFileBytes(target), fresh);
    EXPECT_EQ(std::filesystem::status(target).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // Counting the entries finds a leftover temporary file whatever its name is.
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path())) ++files;
    EXPECT_EQ(files, 1u);
}

TEST(Files, ReplaceFileFailureKeepsOldFile)
{
    TempDir dir;
    const auto target = dir / "keep.ini";
    TestSupport::WriteFileText(target, "precious");
    // A folder where the file should go, and a folder that does not exist.
    std::filesystem::create_directories(dir / "folder.ini");
    EXPECT_FALSE(ReplaceFile(Wide(dir / "folder.ini"), std::vector<uint8_t>{1}));
    // ReplaceFile does not make missing folders, unlike FileWriterBeneath::Create further down.
    EXPECT_FALSE(ReplaceFile(Wide(dir / "no" / "such" / "x.ini"), std::vector<uint8_t>{1}));
    EXPECT_EQ(TestSupport::ReadFileText(target), "precious");
}

TEST(Files, ReplaceFileReplacesTheFileThatReadsFind)
{
    TempDir dir;
    TestSupport::WriteFileText(dir / "Config.ini", "old");
    ASSERT_TRUE(ReplaceFile(Wide(dir / "config.ini"), std::vector<uint8_t>{'n'}));
    EXPECT_EQ(TestSupport::ReadFileText(dir / "Config.ini"), "n");
    // Where case matters, config.ini must not exist as a second file. Where it does not, the name
    // does exist but is the same file as Config.ini, which is fine too.
    EXPECT_FALSE(std::filesystem::exists(dir / "config.ini") &&
                 !std::filesystem::equivalent(dir / "config.ini", dir / "Config.ini"));
}

TEST(Files, MakeDirectoryAndCurrentDirectory)
{
    TempDir dir;
    EXPECT_TRUE(MakeDirectory(Wide(dir / "new")));
    EXPECT_FALSE(MakeDirectory(Wide(dir / "new")));   // exists already
    EXPECT_FALSE(MakeDirectory(Wide(dir / "a" / "b")));   // parent missing
    EXPECT_TRUE(std::filesystem::is_directory(dir / "new"));

    // The working folder belongs to the whole process, so it is put back before the TempDir goes
    // and other tests run.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir / "new");
    // The system reports the working folder with symbolic links resolved, so the expected path has
    // to be made canonical as well.
    EXPECT_EQ(CurrentDirectory(), Wide(std::filesystem::canonical(dir / "new")));
    std::filesystem::current_path(previous);
}

TEST(Files, FileWriterBeneathReplacesOnlyOnCommit)
{
    TempDir dir;
    TestSupport::WriteFileText(dir / "old.bin", "old content");
    std::filesystem::permissions(dir / "old.bin", std::filesystem::perms(0600));
    const std::wstring root = Wide(dir.Path());
    // The span does not own its bytes; that works here because the string literals it is given
    // last as long as the program.
    const auto bytes = [](std::string_view text) { return std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()); };

    // A retry writes from the start again over a longer first attempt; the commit cuts the tail.
    {
        auto writer = FileWriterBeneath::Create(root, L"old.bin");
        ASSERT_TRUE(writer);
        EXPECT_TRUE(writer->WriteAt(0, bytes("first attempt, longer")));
        EXPECT_EQ(TestSupport::ReadFileText(dir / "old.bin"), "old content");   // until the commit
        EXPECT_TRUE(std::filesystem::exists(dir / "old.bin.part"));
        EXPECT_TRUE(writer->WriteAt(0, bytes("new")));
        EXPECT_TRUE(writer->WriteAt(3, bytes("!")));
        // The part file now reads "new!t attempt, longer", and Commit(4) keeps just its first four
        // bytes.
        EXPECT_TRUE(writer->Commit(4));
    }
    EXPECT_EQ(TestSupport::ReadFileText(dir / "old.bin"), "new!");
    EXPECT_FALSE(std::filesystem::exists(dir / "old.bin.part"));
    EXPECT_EQ(std::filesystem::status(dir / "old.bin").permissions(), std::filesystem::perms(0600));

    // Dropped uncommitted: the old file stays, the part file goes.
    {
        auto writer = FileWriterBeneath::Create(root, L"old.bin");
        ASSERT_TRUE(writer);
        EXPECT_TRUE(writer->WriteAt(0, bytes("broken")));
    }
    EXPECT_EQ(TestSupport::ReadFileText(dir / "old.bin"), "new!");
    EXPECT_FALSE(std::filesystem::exists(dir / "old.bin.part"));

    // Folders on the way are made; a new file may be a program.
    {
        auto writer = FileWriterBeneath::Create(root, L"bin/x64/tool.exe", true);
        ASSERT_TRUE(writer);
        EXPECT_TRUE(writer->WriteAt(0, bytes("MZ")));
        EXPECT_TRUE(writer->Commit(2));
    }
    EXPECT_EQ(TestSupport::ReadFileText(dir / "bin" / "x64" / "tool.exe"), "MZ");
    EXPECT_TRUE((std::filesystem::status(dir / "bin" / "x64" / "tool.exe").permissions() & std::filesystem::perms::owner_exec) !=
                std::filesystem::perms::none);
}

TEST(Files, FileWriterBeneathStaysBeneathTheFolder)
{
    TempDir dir;
    std::filesystem::create_directories(dir / "inside");
    std::filesystem::create_directories(dir / "elsewhere");
    // The link lies inside the folder but leads out of it, so checking the text of the path alone
    // would not catch "link/escape.txt".
    std::filesystem::create_directory_symlink(dir / "elsewhere", dir / "inside" / "link");
    const std::wstring inside = Wide(dir / "inside");
    for (const wchar_t* relative : {L"../escape.txt", L"a/../../escape.txt", L"link/escape.txt", L"/tmp/escape.txt",
                                    L"", L"a//b.txt", L"a/", L"./x.txt"}) {
        EXPECT_FALSE(FileWriterBeneath::Create(inside, relative)) << Platform::Utf8FromWide(relative);
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "escape.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere" / "escape.txt"));
    // Several refused paths begin with "a", so a refusal must come before any folder on the way is
    // made.
    EXPECT_FALSE(std::filesystem::exists(dir / "inside" / "a"));
}
