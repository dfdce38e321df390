/*
 * Checks the path helpers: pure text functions that clean, split, compare and match paths, and
 * functions that create or list folders on disk. The text ones are driven by tables of inputs and
 * expected results and need no files. The disk ones build a tree in a temporary folder and usually
 * step into it, so that relative paths start there.
 */
#include "file/FileAccess.h"

#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace File;
using TestSupport::TempDir;

namespace {

// Cuts each wide character down to a char, so it is fit only for failure messages, never for
// comparing.
std::string Narrow(std::wstring_view text)
{
    return std::string(text.begin(), text.end());
}

// Runs a test body inside a folder and comes back afterwards.
class InFolder {
public:
    // The old folder is stored by the initialiser, before the body switches away from it.
    explicit InFolder(const std::filesystem::path& folder) : previous_(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    // Runs on any way out of the scope. Declared after the TempDir in the tests, the object is
    // destroyed first, so the process has left the folder by then.
    ~InFolder() { std::filesystem::current_path(previous_); }

private:
    std::filesystem::path previous_;
};

}  // namespace

TEST(FilePaths, NormalisePathCollapsesSeparatorRuns)
{
    struct Case {
        std::wstring path;
        wchar_t separator;
        std::wstring expected;
    };
    // A run may mix both separators and becomes a single one of the requested kind: "a/\/b" with a
    // backslash gives "a\b". Runs at the start and end shrink to one but don't vanish.
    const Case cases[] = {
        {L"a//b\\\\c", L'/', L"a/b/c"},
        {L"//a//", L'/', L"/a/"},
        {L"a/\\/b", L'\\', L"a\\b"},
        {L"plain", L'/', L"plain"},
        {L"", L'/', L""},
        {L"\\", L'/', L"/"},
    };
    for (const Case& c : cases) EXPECT_EQ(NormalisePath(c.path, c.separator), c.expected) << Narrow(c.path);
    // Long paths are kept whole: cut short they would name another file.
    const std::wstring longPath = std::wstring(600, L'x') + L"//y";
    EXPECT_EQ(NormalisePath(longPath, L'/'), std::wstring(600, L'x') + L"/y");
}

TEST(FilePaths, DirectoryPartAndBackslashes)
{
    // The cut is at the last separator of either kind, and earlier ones keep their form. "/c.txt"
    // gives an empty result, the same as a name with no folder.
    EXPECT_EQ(GetDirectoryPart(L"a/b/c.txt"), L"a/b");
    EXPECT_EQ(GetDirectoryPart(L"a\\b/c\\d.txt"), L"a\\b/c");
    EXPECT_EQ(GetDirectoryPart(L"c.txt"), L"");
    EXPECT_EQ(GetDirectoryPart(L"/c.txt"), L"");
    EXPECT_EQ(ToBackslashes(L"a/b\\c/"), L"a\\b\\c\\");
}

TEST(FilePaths, MakeRelativePathIgnoresAsciiCaseOfTheBase)
{
    struct Case {
        std::wstring base, path, expected;
    };
    // The base is compared as plain text, not by component: taking "C:/Game" off "C:/Gamer/x"
    // leaves "r/x". A path that doesn't start with the base comes back unchanged, so the result
    // alone doesn't show that it lay inside.
    const Case cases[] = {
        {L"C:/Game", L"c:/game/Data/x.dat", L"Data/x.dat"},
        {L"C:/Game", L"C:/Gamer/x", L"r/x"},
        {L"C:/Game", L"D:/Game/x", L"D:/Game/x"},
        {L"C:/Game/Data", L"C:/Game", L"C:/Game"},
        {L"/base", L"/base\\file", L"file"},
    };
    for (const Case& c : cases) EXPECT_EQ(MakeRelativePath(c.base, c.path), c.expected) << Narrow(c.path);
}

TEST(FilePaths, IsPathWithinNeedsASeparatorAtTheBoundary)
{
    struct Case {
        std::wstring path, base;
        bool within;
    };
    // Dot steps are resolved before comparing: "/game/../etc/passwd" becomes "/etc/passwd" and is
    // outside, while "/game/a/../b" becomes "/game/b" and is inside. The boundary rule keeps
    // "/gamex/y" out of "/game".
    const Case cases[] = {
        {L"/game/x", L"/game", true},
        {L"/game", L"/game", true},
        {L"/game/", L"/game", true},
        {L"/GAME\\Data\\x.dat", L"/game/", true},
        {L"/game/x", L"/gam", false},
        {L"/gamex/y", L"/game", false},
        {L"/game/../etc/passwd", L"/game", false},
        {L"/game/a/../b", L"/game", true},
        {L"/game/./b", L"/game", true},
        {L"/other", L"/game", false},
        {L"game/x", L"/game", false},
        {L"/anything", L"/", true},
        {L"data/x", L"data", true},
        {L"../data/x", L"data", false},
        {L"x", L"..", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsPathWithin(c.path, c.base), c.within) << Narrow(c.path) << " in " << Narrow(c.base);
}

TEST(FilePaths, ContentPathsStayBelowTheCurrentFolder)
{
    struct Case {
        std::wstring path;
        bool accepted;
    };
    // Stricter than IsPathWithin: a ".." component is refused even where it would not leave the
    // folder, as in "Data/..". Dots inside a name, as in "a..b", are fine.
    const Case cases[] = {
        {L"Data/Stats.dat", true},   {L"Data\\Stats.dat", true},   {L"a/./b", true},
        {L"a..b/c", true},           {L"/etc/passwd", false},      {L"\\etc\\passwd", false},
        {L"../secret", false},       {L"Data/../../x", false},     {L"Data\\..\\x", false},
        {L"Data/..", false},         {L"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsContentRelativePath(c.path), c.accepted) << Narrow(c.path);
}

TEST(FilePaths, WildcardMatchingTable)
{
    struct Case {
        std::wstring name, pattern;
        bool matches;
    };
    // A star may match nothing, but "a*a" still needs two letters, so "a" fails. In "mississippi"
    // the search for "sip" must go on after the false start "sis". Case folding is ASCII only, so
    // the accented pair stays different.
    const Case cases[] = {
        {L"anything", L"*", true},       {L"", L"*", true},
        {L"Tex.DDS", L"*.dds", true},    {L"tex.dds.bak", L"*.dds", false},
        {L"screenshot-0001.png", L"screenshot-*.png", true},
        {L"screenshot-.png", L"screenshot-*.png", true},
        {L"shot-1.png", L"screenshot-*.png", false},
        {L"a", L"a*a", false},           {L"aba", L"a*a", true},
        {L"abc", L"a?c", true},          {L"ac", L"a?c", false},
        {L"mississippi", L"*sip*", true}, {L"abc", L"abc", true},
        {L"abcd", L"abc", false},        {L"\u00C9", L"\u00E9", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesWildcard(c.name, c.pattern), c.matches) << Narrow(c.name) << " ~ " << Narrow(c.pattern);
}

TEST(FilePaths, CreateDirectoriesMakesEveryLevel)
{
    TempDir dir;
    {
        // The inner scope returns to the old folder before the results are checked through full
        // paths.
        InFolder inside(dir.Path());
        EXPECT_TRUE(CreateDirectories(L"x\\y//z"));
        EXPECT_TRUE(CreateDirectories(L"x/y"));   // existing levels are fine
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir / "x" / "y" / "z"));

    // An absolute path is created where it points, not below the current folder.
    const std::wstring absolute = (dir / "abs" / "deep").wstring() + L"/";
    EXPECT_TRUE(CreateDirectories(absolute));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "abs" / "deep"));
}

TEST(FilePaths, ListFilesOwnFilesFirstThenSubfolders)
{
    TempDir dir;
    TestSupport::WriteFileText(dir / "root" / "b.txt", "");
    TestSupport::WriteFileText(dir / "root" / "a.txt", "");
    TestSupport::WriteFileText(dir / "root" / "a.bin", "");
    TestSupport::WriteFileText(dir / "root" / ".secret.txt", "");
    TestSupport::WriteFileText(dir / "root" / "sub" / "c.txt", "");
    TestSupport::WriteFileText(dir / "root" / ".hid" / "d.txt", "");
    InFolder inside(dir.Path());

    std::vector<std::wstring> all;
    // The flags name what to leave out. Subfolders are not listed themselves but are still
    // searched, while the hidden ".hid" is not entered. Spaces around the folder and its trailing
    // slash are dropped.
    ListFiles(L"  root/ ", L"*", kAttributeDirectory | kAttributeHidden, true, all);
    EXPECT_EQ(all, (std::vector<std::wstring>{L"root/a.bin", L"root/a.txt", L"root/b.txt", L"root/sub/c.txt"}));

    std::vector<std::wstring> texts;
    // Without the hidden flag the dot file is listed, and the pattern ignores case.
    ListFiles(L"root", L"*.TXT", kAttributeDirectory, false, texts);
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"root/.secret.txt", L"root/a.txt", L"root/b.txt"}));

    std::vector<std::wstring> withFolders;
    ListFiles(L"root", L"*", 0, false, withFolders);
    // With nothing left out: four files, "sub" and ".hid".
    EXPECT_EQ(withFolders.size(), 6u);

    std::vector<std::wstring> folders;
    ListSubdirectories(L"root\\", L"*", folders);
    EXPECT_EQ(folders, (std::vector<std::wstring>{L"root/sub"}));

    std::vector<std::wstring> none;
    ListFiles(L"   ", L"*", 0, true, none);
    ListFiles(L"missing", L"*", 0, true, none);
    EXPECT_TRUE(none.empty());
}

TEST(FilePaths, ListFilesSurvivesALinkCycle)
{
    TempDir dir;
    TestSupport::WriteFileText(dir / "loop" / "f.txt", "");
    // The link leads back to its own parent, so following it blindly would never end. The file has
    // to be listed exactly once.
    std::filesystem::create_directory_symlink(dir / "loop", dir / "loop" / "again");
    InFolder inside(dir.Path());
    std::vector<std::wstring> out;
    ListFiles(L"loop", L"*", kAttributeDirectory | kAttributeHidden, true, out);
    EXPECT_EQ(out, (std::vector<std::wstring>{L"loop/f.txt"}));
}

TEST(FilePaths, WellKnownFolders)
{
    TempDir dir;
    InFolder inside(dir.Path());
    // The system may report the current folder with links resolved, so the expected path is
    // resolved as well.
    EXPECT_EQ(GetCurrentDirectoryPath(), std::filesystem::canonical(dir.Path()).wstring());
    // The folder differs between machines, so only its presence can be checked.
    EXPECT_FALSE(GetDocumentsFolder().empty());
    EXPECT_TRUE(PathExists(std::filesystem::canonical(dir.Path()).wstring()));
    EXPECT_FALSE(PathExists((dir / "nope").wstring()));
}
