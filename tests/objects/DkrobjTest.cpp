#include "file/PackFile.h"
#include "platform/Text.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>


namespace {

std::vector<uint8_t> TextFile(const std::wstring& text)
{
    std::vector<uint8_t> bytes{0xFF, 0xFE};
    Platform::AppendUtf16Le(bytes, text);
    return bytes;
}

// Runs the real program in the folder; what it writes to either stream is its output.
struct RunResult {
    int exitCode;
    std::string output;
};
RunResult RunDkrobj(const std::filesystem::path& folder, const std::vector<std::string>& args)
{
    const auto program = TestSupport::BuildDir() / "tools" / "dkrobj" / "dkrobj";
    const TestSupport::ProgramRun run = TestSupport::RunProgram(program, args, folder);
    return {run.status, run.out + run.err};
}

class Dkrobj : public ::testing::Test {
protected:
    Dkrobj()
    {
        auto pack = File::PackFile::Open((dir_.Path() / "Content.dskp").wstring(), true);
        const std::pair<const wchar_t*, std::wstring> files[] = {
            {L"Metadata/Base.ot", L"version 2\r\nextends \"nothing\"\r\n\r\nLife\r\n{\r\n\tlife = 40\r\n"
                                  L"\ton_death = \"Delete ( ) ;\"\r\n}\r\nBaseEvents { no_serialise = true }\r\n"},
            {L"Metadata/Base.otc", L"version 2 extends \"nothing\" Look { colour = \"dark  red\" }"},
            {L"Metadata/Door.ot", L"version 2 extends \"Metadata/Base\" Life { life = 55 scale = 1.5 } Door { }"},
            {L"Metadata/Door.otc", L"version 2 extends \"Metadata/Base\""},
            {L"Metadata/Bad.ot", L"version 2 extends \"Metadata/Worse\""},
            {L"Metadata/Worse.ot", L"version 3"},
        };
        for (const auto& [path, text] : files) pack->WriteFile(path, TextFile(text));
        TestSupport::WriteFileBytes(dir_ / "Metadata" / "Disk.ot", TextFile(L"version 2 extends \"Metadata/Base\""));
        TestSupport::WriteFileBytes(dir_ / "Metadata" / "Disk.otc", TextFile(L"version 2 extends \"nothing\""));
    }

    TestSupport::TempDir dir_;
};

}  // namespace

TEST_F(Dkrobj, ShowsInheritedSettingsAsTextBlocks)
{
    const RunResult run = RunDkrobj(dir_.Path(), {"show", "Content.dskp", "Metadata/Door"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output, "Life\r\n{\r\n\tlife = \"55\"\r\n\ton_death = \"Delete ( ) ;\"\r\n\tscale = \"1.5\"\r\n}\r\n"
                          "BaseEvents\r\n{\r\n\tno_serialise = \"true\"\r\n}\r\n"
                          "Door\r\n{\r\n}\r\n"
                          "Look\r\n{\r\n\tcolour = \"dark red\"\r\n}\r\n");
}

TEST_F(Dkrobj, FallsBackToTheDiskBelowTheCurrentFolder)
{
    const RunResult run = RunDkrobj(dir_.Path(), {"show", "Content.dskp", "Metadata/Disk"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.rfind("Life\r\n{\r\n\tlife = \"40\"\r\n", 0), 0u) << run.output;
}

TEST_F(Dkrobj, ReaderErrorsAreReportedWithAFailingExit)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string output;
    };
    const Case cases[] = {
        {{"show", "Content.dskp", "Metadata/Bad"},
         "\"Metadata/Bad\": Error: Wrong version number\n\nAbove errors are from base class: Metadata/Worse\n"},
        {{"show", "Content.dskp", "Metadata/None"},
         "\"Metadata/None\": Error: Metadata/None.ot is non-virtual and does not have a physical file\n"},
        {{"show", "Missing.dskp", "Metadata/Door"}, "dkrobj: no pack at Missing.dskp\n"},
    };
    for (const auto& c : cases) {
        const RunResult run = RunDkrobj(dir_.Path(), c.arguments);
        EXPECT_EQ(run.exitCode, 1) << c.arguments[2];
        EXPECT_EQ(run.output, c.output) << c.arguments[2];
    }
    EXPECT_EQ(RunDkrobj(dir_.Path(), {"list"}).exitCode, 2);
}
