// The crash report record and std::terminate reaching the crash report.
#include "app/CrashInfo.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <exception>
#include <filesystem>

using namespace App;
namespace fs = std::filesystem;

TEST(CrashInfo, KeepsItsFields)
{
    CrashInfo::SetUser(L"someone");
    CrashInfo::SetArea(L"1_1_town");
    CrashInfo::SetSeed(4000000000u);
    EXPECT_EQ(CrashInfo::User(), L"someone");
    EXPECT_EQ(CrashInfo::Area(), L"1_1_town");
    EXPECT_EQ(CrashInfo::Seed(), 4000000000u);
    EXPECT_EQ(CrashInfo::OSBits(), 64u);
}

TEST(CrashInfoDeathTest, TerminateWritesOneReportWithTheRecordAndAborts)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    TestSupport::TempDir temp;
    const fs::path folder = temp / "reports";
    EXPECT_EXIT(
        {
            CrashInfo::SetUser(L"player\u00e9");
            CrashInfo::SetArea(L"");
            CrashInfo::SetSeed(0);
            InstallCrashHandlers(folder.wstring(), L"");
            std::terminate();
        },
        testing::KilledBySignal(SIGABRT), "");
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_EQ(files.size(), 2u);
    // Narrowed unit by unit: U+00E9 becomes the byte 0xE9.
    EXPECT_EQ(TestSupport::ReadFileText(files[1]),
              "User\r\nplayer\xe9\r\nArea\r\n\r\nSeed\r\n0\r\nBuild\r\nbeta tags/0.10.0c\r\nOSBits\r\n64\r\n");
    const std::string dump = TestSupport::ReadFileText(files[0]);
    EXPECT_NE(dump.find("Reason: std::terminate"), std::string::npos);
    // The abort that follows does not write a second report.
    EXPECT_EQ(dump.find("SIGABRT"), std::string::npos);
}
