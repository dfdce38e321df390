// The table dumper, run as a person runs it: the real program, files on disk and in a
// pack, its exit status and both output streams.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "data/TableWriter.h"
#include "data/Tables.h"
#include "file/PackFile.h"
#include "support/TestSupport.h"

namespace Data {
namespace {

using Result = TestSupport::ProgramRun;

// Runs dkrdata in `folder` (its current directory) with the arguments.
Result Dkrdata(const std::filesystem::path& folder, const std::vector<std::string>& args)
{
    // The path is built on the first call and kept. It comes from the build directory, not from
    // `folder`, so relative names in `args` can be resolved against the test's own folder while
    // the program is found elsewhere.
    static const std::filesystem::path program = TestSupport::BuildDir() / "tools" / "dkrdata" / "dkrdata";
    return TestSupport::RunProgram(program, args, folder);
}

TableWriter Chests()
{
    // The row is packed: the i32 values at 5, 19 and 25 are unaligned, and the last one ends at 25
    // + 4 = 29, the row size. The single bytes at 17, 18, 23 and 24 are not written and are
    // expected in the dump as 0.
    TableWriter w(29);
    w.AddRow();
    w.String(0, 0, L"Metadata/Chests/Barrel");
    w.U8(0, 4, 1);
    w.I32(0, 5, -3);
    w.String(0, 9, L"Barrel \u00e9");
    w.String(0, 13, L"barrel.ao");
    w.I32(0, 19, 2);
    w.I32(0, 25, 100);
    return w;
}

TableWriter Music()
{
    // Three rows make 0 to 2 the only row indexes that a reference to this table can resolve to.
    // Environments() relies on that count.
    TableWriter w(8);
    for (uint32_t i = 0; i < 3; ++i) {
        w.AddRow();
        w.String(i, 0, L"m" + std::to_wstring(i));
        w.String(i, 4, L"");
    }
    return w;
}

TableWriter Environments()
{
    TableWriter w(36);
    w.AddRow();
    // Each text carries its own offset, so a column read from the wrong place shows up in the
    // dump: AltEnvironmentFile must print e20. The gaps at 8 and 24 are the two eight-byte list
    // columns.
    for (uint32_t offset : {0u, 4u, 16u, 20u, 32u}) w.String(0, offset, L"e" + std::to_wstring(offset));
    // With the three rows of Music(), 2 and 0 are real rows, NoRowIndex is an explicit none and 9
    // is past the end. The last two both print as none, which gives [2,none,none,0].
    const std::vector<uint32_t> music = {2, NoRowIndex, 9, 0};
    w.RefList(0, 8, music);
    w.RefList(0, 24, {});
    return w;
}

TEST(Dkrdata, TablesListsEveryDeclaredTableWithItsRowSize)
{
    TestSupport::TempDir dir;
    const Result r = Dkrdata(dir.Path(), {"tables"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Data/Chests.dat\tChests_Row\t29\n"), std::string::npos);
    EXPECT_NE(r.out.find("Data/BuffDefinitions.dat\tBuffDefinitions_Row\t75\n"), std::string::npos);
    EXPECT_NE(r.out.find("Data/WorldAreas.dat\tWorldAreas_Row\t128\n"), std::string::npos);
    // One line a table and no heading, so the count equals the number of declared tables and
    // changes whenever one is added.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 58);
}

TEST(Dkrdata, DumpsAFileOnDiskOneRowPerLine)
{
    TestSupport::TempDir dir;
    TestSupport::WriteFileBytes(dir / "Chests.dat", Chests().Bytes());
    const Result r = Dkrdata(dir.Path(), {"dump", "Chests.dat"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "Id=Metadata/Chests/Barrel\tOpeningDestroys=1\tObjectSize=-3\tName=Barrel \xc3\xa9\t"
              "AnimatedObjectFile=barrel.ao\tStompable=0\tLarge=0\tDropSlots=2\tAxisAligned=0\tOpenOnDamage=0\t"
              "Scale=100\n");
    EXPECT_EQ(r.err, "");
}

TEST(Dkrdata, DumpsFromAPackWithReferencesAsRowIndexes)
{
    TestSupport::TempDir dir;
    {
        // The inner scope destroys the PackFile before the program, a separate process, opens the
        // same file.
        const std::unique_ptr<File::PackFile> pack = File::PackFile::Open((dir / "Content.dskp").wstring(), true);
        pack->WriteFile(L"Data/Music.dat", Music().Bytes());
        pack->WriteFile(L"Data/Environments.dat", Environments().Bytes());
    }
    // The folder holds no loose Data/Music.dat: the reference is resolved from the pack.
    const Result r = Dkrdata(dir.Path(), {"dump", "Content.dskp", "Data/Environments.dat"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Id=e0\tAmbientSound=e4\tMusic=[2,none,none,0]\tEnvironmentFile=e16\tAltEnvironmentFile=e20\t"
                     "AltMusic=[]\tAltAmbientSound=e32\n");
}

TEST(Dkrdata, DumpsRowPointersAndBytes)
{
    TestSupport::TempDir dir;
    TableWriter w(28);
    w.AddRow();
    w.AddRow();
    for (uint32_t i = 0; i < 2; ++i) {
        w.String(i, 0, L"s" + std::to_wstring(i));
        w.String(i, 12, L"");
        // The rows point at each other: row 0 holds 1 and row 1 holds 0. Row 0 therefore refers to
        // a row that comes after it in its own table.
        w.U32(i, 19, 1 - i);
        // None has to be written out, because a cell left at zero would be a pointer to row 0.
        w.U32(i, 23, NoRowIndex);
    }
    // 200 is above 127, so the dump shows that these bytes are printed unsigned.
    w.U8(0, 5, 200);
    TestSupport::WriteFileBytes(dir / "Stats.dat", w.Bytes());
    const Result r = Dkrdata(dir.Path(), {"dump", "Stats.dat"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "Id=s0\tFlagged=0\tBytes5=[200,0,0,0,0,0,0]\tText=\tBytes16=[0,0,0]\tPrimaryLinkedStat=1\t"
              "SecondaryLinkedStat=none\tByte27=0\n"
              "Id=s1\tFlagged=0\tBytes5=[0,0,0,0,0,0,0]\tText=\tBytes16=[0,0,0]\tPrimaryLinkedStat=0\t"
              "SecondaryLinkedStat=none\tByte27=0\n");
}

TEST(Dkrdata, FailuresPrintTheLoadersMessageAndExitNonZero)
{
    TestSupport::TempDir dir;
    TableWriter bad = Chests();
    // This overwrites the Name cell, which holds the position of its text, with one far beyond the
    // end of the file.
    bad.U32(0, 9, 0x7FFFFFFF);
    TestSupport::WriteFileBytes(dir / "Chests.dat", bad.Bytes());
    TestSupport::WriteFileBytes(dir / "Music.dat", {1, 0, 0});
    // The content is a well-formed table, so the file name alone makes this case fail.
    TestSupport::WriteFileBytes(dir / "Unknown.dat", Music().Bytes());
    TestSupport::WriteFileBytes(dir / "Content" / "Data" / "Environments.dat", Environments().Bytes());
    // Status 1 is for a command that was understood but could not be carried out, 2 for a command
    // line that was not. All cases share the one folder prepared above.
    const struct {
        std::vector<std::string> args;
        int status;
        const char* message;
    } cases[] = {
        {{"dump", "Chests.dat"}, 1, "\"Chests_Row\": string starts past the end"},
        {{"dump", "Music.dat"}, 1, "\"Data/Music.dat\": Data file too small"},
        {{"dump", "Unknown.dat"}, 1, "no declared table"},
        {{"dump", "Missing.dat"}, 1, "cannot open Missing.dat"},
        // In a content folder, its music table is looked for beside it, where there is none.
        {{"dump", "Content/Data/Environments.dat"}, 1, "Data/Music.dat"},
        {{"dump", "NoPack.dskp", "Data/Music.dat"}, 1, "no pack at NoPack.dskp"},
        {{"dump"}, 2, "usage: dkrdata"},
        {{"frobnicate"}, 2, "usage: dkrdata"},
    };
    for (const auto& c : cases) {
        const Result r = Dkrdata(dir.Path(), c.args);
        EXPECT_EQ(r.status, c.status) << c.args[0];
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // Nothing may reach the output stream on failure, not even rows or column names printed
        // before the error.
        EXPECT_EQ(r.out, "");
        // A failure is one line: the loader's report is not printed twice. Bad usage
        // prints the usage, a line a verb.
        if (c.status == 1) EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

}  // namespace
}  // namespace Data
