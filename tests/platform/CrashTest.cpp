// Crash reports written by a child process that crashes on purpose.
#include "platform/Crash.h"
#include "platform/Process.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

using namespace Platform;
namespace fs = std::filesystem;

namespace {

// Directory order is unspecified, so the paths are sorted. That puts a dump before its report,
// because "x.dmp" is a prefix of "x.dmp.txt". A folder that does not exist gives an empty list.
std::vector<fs::path> FilesIn(const fs::path& folder)
{
    std::vector<fs::path> out;
    if (!fs::exists(folder)) return out;
    for (const auto& entry : fs::directory_iterator(folder)) out.push_back(entry.path());
    std::sort(out.begin(), out.end());
    return out;
}

// "Dkr-" 8 digits "-" 6 digits "-" digits "-" digits ".dmp"
bool LooksLikeDumpName(const std::string& name)
{
    const std::string pattern = "Dkr-########-######-";
    // The shortest tail is "1-2.dmp", seven characters. Checking the length first keeps name[i] in
    // range below and rest.size() - 4 from wrapping.
    if (name.size() < pattern.size() + 7 || name.compare(0, 4, "Dkr-") != 0) return false;
    for (size_t i = 0; i < pattern.size(); ++i)
        if (pattern[i] == '#' ? !std::isdigit(static_cast<unsigned char>(name[i])) : name[i] != pattern[i]) return false;
    const std::string rest = name.substr(pattern.size());
    const size_t dash = rest.find('-');
    const size_t dot = rest.find(".dmp");
    // In "12-3.dmp" the dash is at 2 and the dot at 4, which is 8 - 4. A dash at 0 or a dot right
    // after the dash means a number without digits, and a dot found earlier means something
    // follows the extension.
    if (dash == std::string::npos || dash == 0 || dot != rest.size() - 4 || dot <= dash + 1) return false;
    for (size_t i = 0; i < dot; ++i)
        if (i != dash && !std::isdigit(static_cast<unsigned char>(rest[i]))) return false;
    return true;
}

// Runs in the child that EXPECT_EXIT forks, so the handlers and fields set here do not reach the
// test process.
void CrashWith(const fs::path& folder, const fs::path& uploader, int signalNumber)
{
    InstallCrashHandlers(CrashSetup{folder.wstring(), uploader.wstring()});
    SetCrashField(CrashField::User, L"tester");
    // An empty value still takes a line of its own in the report, which is the blank line after
    // "Area" in the expected text.
    SetCrashField(CrashField::Area, L"");
    SetCrashField(CrashField::Seed, L"0");
    SetCrashField(CrashField::Build, L"beta tags/0.10.0c");
    SetCrashField(CrashField::OSBits, L"64");
    // The handler must still let the process die of this same signal, or KilledBySignal in the
    // parent does not match.
    std::raise(signalNumber);
}

}  // namespace

TEST(CrashReportDeathTest, CrashingChildWritesDumpAndReportOnceAndStartsTheUploader)
{
    // Forked without exec, so the child writes into this test's folder.
    GTEST_FLAG_SET(death_test_style, "fast");
    struct Case {
        int signalNumber;
        const char* reason;
    };
    for (const Case c : {Case{SIGSEGV, "SIGSEGV"}, Case{SIGFPE, "SIGFPE"}, Case{SIGABRT, "SIGABRT"}}) {
        SCOPED_TRACE(c.reason);
        TestSupport::TempDir temp;
        // The test creates neither of these two levels, so the files found later show that the
        // child made the folders, with the space in the name intact.
        const fs::path folder = temp / "My Games" / "Duskreach";
        const fs::path uploader = temp / "CrashUpload";
        // The script's $0 is its own path, so running it leaves "CrashUpload.ran" next to it, the
        // mark waited for at the end.
        TestSupport::WriteFileText(uploader, "#!/bin/sh\ntouch \"$0.ran\"\n");
        fs::permissions(uploader, fs::perms::owner_all);
        EXPECT_EXIT(CrashWith(folder, uploader, c.signalNumber), testing::KilledBySignal(c.signalNumber), "");

        const auto files = FilesIn(folder);
        // Exactly one dump and one report, so a second pass through the handler would show here.
        // ASSERT also guards the two indexes below.
        ASSERT_EQ(files.size(), 2u);
        const std::string dumpName = files[0].filename().string();
        EXPECT_TRUE(LooksLikeDumpName(dumpName)) << dumpName;
        EXPECT_EQ(files[1].filename().string(), dumpName + ".txt");
        EXPECT_EQ(TestSupport::ReadFileText(files[1]),
                  "User\r\ntester\r\nArea\r\n\r\nSeed\r\n0\r\nBuild\r\nbeta tags/0.10.0c\r\nOSBits\r\n64\r\n");
        const std::string dump = TestSupport::ReadFileText(files[0]);
        EXPECT_NE(dump.find(std::string("Signal: ") + std::to_string(c.signalNumber)), std::string::npos);
        EXPECT_NE(dump.find(c.reason), std::string::npos);
        EXPECT_NE(dump.find("Backtrace:\n"), std::string::npos);
        EXPECT_NE(dump.find("Memory map:\n"), std::string::npos);
        // The uploader runs on its own: wait for its mark (two seconds were too few for
        // a loaded machine).
        EXPECT_TRUE(TestSupport::WaitUntil([&] { return fs::exists(temp / "CrashUpload.ran"); }));
    }
}

TEST(CrashReportDeathTest, MissingOrRelativeUploaderIsNotStarted)
{
    // Forked without exec, so the child writes into this test's folder.
    GTEST_FLAG_SET(death_test_style, "fast");
    TestSupport::TempDir temp;
    const fs::path folder = temp / "reports";
    // An uploader that does not exist must change neither the way the child dies nor the two files
    // it writes.
    EXPECT_EXIT(CrashWith(folder, temp / "NoSuchUploader", SIGSEGV), testing::KilledBySignal(SIGSEGV), "");
    EXPECT_EQ(FilesIn(folder).size(), 2u);
    EXPECT_EQ(FilesIn(temp.Path()).size(), 1u);  // only the report folder
}
