// The text of a backend error code.
#include "data/BackendErrors.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "data/Tables.h"
#include "file/Exceptions.h"
#include "support/TestSupport.h"
#include "LoadHelpers.h"

namespace Data {
namespace {

using namespace EngineTesting;
using BackendErrorsTest = TableTest;

TableWriter Errors()
{
    TableWriter w(8);
    const wchar_t* texts[] = {L"Invalid password.", L"Account banned.", L"Server full."};
    for (uint32_t i = 0; i < 3; ++i) {
        w.AddRow();
        w.String(i, 0, L"e" + std::to_wstring(i + 1));
        w.String(i, 4, texts[i]);
    }
    return w;
}

// Runs with the current folder set to a fresh one, restored afterwards.
class InFolder {
public:
    InFolder() : saved_(std::filesystem::current_path()) { std::filesystem::current_path(dir_.Path()); }
    ~InFolder() { std::filesystem::current_path(saved_); }
    const TestSupport::TempDir& Dir() const { return dir_; }

private:
    TestSupport::TempDir dir_;
    std::filesystem::path saved_;
};

TEST_F(BackendErrorsTest, CodesNameRowsByNumber)
{
    const TableHandle<BackendErrors_Row> table = Load<BackendErrors_Row>(Errors());
    const struct {
        uint32_t code;
        const wchar_t* text;
    } cases[] = {
        {0, L""},
        {1, L"Invalid password."},
        {3, L"Server full."},
        {256, L""},  // only the low byte counts
        {258, L"Account banned."},
        {4, L"Error code 4"},  // past the rows: no row is read
        {255, L"Error code 255"},
    };
    for (const auto& c : cases) EXPECT_EQ(GetBackendErrorText(c.code), c.text) << c.code;
}

TEST_F(BackendErrorsTest, CodeZeroNeedsNoTable)
{
    InFolder empty;
    EXPECT_EQ(GetBackendErrorText(0), L"");
    EXPECT_EQ(GetBackendErrorText(512), L"");
    EXPECT_THROW(GetBackendErrorText(1), File::FileNotFound);
}

TEST_F(BackendErrorsTest, TableIsLoadedFromDiskOnceAndKeptByItsGeneration)
{
    InFolder folder;
    std::filesystem::create_directories(folder.Dir() / "Data");
    TestSupport::WriteFileBytes(folder.Dir() / "Data" / "BackendErrors.dat", Errors().Bytes());
    // A new generation, above the threshold that the fixture's collection set: released
    // resources are parked again rather than destroyed.
    Resource::StartResourceGeneration();
    EXPECT_EQ(GetBackendErrorText(2), L"Account banned.");
    // The released table is parked, not gone: the second call does not read the file.
    std::filesystem::remove(folder.Dir() / "Data" / "BackendErrors.dat");
    EXPECT_EQ(GetBackendErrorText(1), L"Invalid password.");
    Resource::CollectGarbage(0);
    EXPECT_THROW(GetBackendErrorText(1), File::FileNotFound);
}

}  // namespace
}  // namespace Data
