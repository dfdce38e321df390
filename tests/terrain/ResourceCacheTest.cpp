/*
 * Checks the getters that load terrain files by path and share the result through counted handles.
 * The tests put file texts into a PackedFiles object before the first get, since the getters read
 * from it. Tests that expect an error also create a ReportedErrors object beforehand, then compare
 * its collected texts with the exception that reaches the caller.
 */
#include "terrain/ResourceCache.h"

#include <gtest/gtest.h>

#include "app/MovedFiles.h"
#include "file/Exceptions.h"
#include "terrain/EdgeType.h"
#include "terrain/GroundType.h"
#include "terrain/TerrainFixture.h"

using namespace Terrain;
using TerrainTest::PackedFiles;
using TerrainTest::ReportedErrors;

namespace {

// The index and its switch are global state. The destructor resets both, even when a failed ASSERT
// leaves the test early, so no path leaks into the next test.
class MovedFileIndex {
public:
    MovedFileIndex() { Utility::SetMovedFileIndexEnabled(true); }
    ~MovedFileIndex()
    {
        Utility::SetMovedFileIndexEnabled(false);
        Utility::ClearMovedFileIndex();
    }
};

}  // namespace

TEST(ResourceCache, TwoRequestsShareOneResourceAndAParkedOneRevivesWithoutRereading)
{
    PackedFiles files;
    files.Add(L"Metadata/floor.gt", L"Floor");
    Resource::StartResourceGeneration();
    {
        // Both handles die with this block, so nothing holds the resource when the file text
        // changes below.
        const GroundTypeHandle a = GetGroundTypeResource(L"Metadata/floor.gt");
        const GroundTypeHandle b = GetGroundTypeResource(L"Metadata/floor.gt");
        EXPECT_EQ(a.Get(), b.Get());
        EXPECT_EQ(a->References(), 2);
    }
    // Same path, new text: a second read would give "Changed", so "Floor" below shows that the
    // parked resource came back.
    files.Add(L"Metadata/floor.gt", L"Changed");
    const GroundTypeHandle revived = GetGroundTypeResource(L"Metadata/floor.gt");
    EXPECT_EQ(revived->data.name, L"Floor");
    EXPECT_EQ(revived->References(), 1);
}

TEST(ResourceCache, AMissingFileIsReportedOnceAndThrownOn)
{
    PackedFiles files;
    files.Add(L"Metadata/edge.et", L"Edge Metadata/gone.gt wildcard");
    const ReportedErrors reported;
    EXPECT_THROW(GetGroundTypeResource(L"Metadata/none.gt"), File::FileNotFound);
    ASSERT_EQ(ReportedErrors::texts().size(), 1u);
    EXPECT_EQ(ReportedErrors::texts()[0], "Error opening file: Metadata/none.gt");
    // A nested load's failure passes through the outer getter without a second report.
    EXPECT_THROW(GetEdgeTypeResource(L"Metadata/edge.et"), File::FileNotFound);
    // One report for none.gt and one for gone.gt; a third would come from the edge getter
    // reporting again.
    EXPECT_EQ(ReportedErrors::texts().size(), 2u);
    EXPECT_EQ(Resource::GetDefaultResourceManager().Find(L"Metadata/edge.et"), nullptr);
}

TEST(ResourceCache, AMissingFileLoadsFromItsMovedPathWhileTheIndexIsOn)
{
    PackedFiles files;
    files.Add(L"Metadata/New/floor.gt", L"Moved");
    const MovedFileIndex index;
    Utility::AddToMovedFileIndex(L"Metadata/New/floor.gt");
    const ReportedErrors reported;
    const GroundTypeHandle moved = GetGroundTypeResource(L"Metadata/Old/floor.gt");
    EXPECT_EQ(moved->data.name, L"Moved");
    EXPECT_EQ(moved->Name(), L"Metadata/New/floor.gt");
    // The old path is still reported as missing, although the load succeeds.
    EXPECT_EQ(ReportedErrors::texts().size(), 1u);
    // Two candidates of one name are no replacement.
    Utility::AddToMovedFileIndex(L"Metadata/Other/floor.gt");
    EXPECT_THROW(GetGroundTypeResource(L"Metadata/Gone/floor.gt"), File::FileNotFound);
    // With the switch off nothing is looked up.
    Utility::SetMovedFileIndexEnabled(false);
    EXPECT_EQ(Utility::ResolveMovedPath(L"Metadata/Old/other.gt"), L"");
}

TEST(ResourceCache, FormatErrorsAreReportedAndThrownOn)
{
    PackedFiles files;
    files.Add(L"Metadata/empty.gt", L"");
    const ReportedErrors reported;
    EXPECT_THROW(GetGroundTypeResource(L"Metadata/empty.gt"), Resource::Exception);
    ASSERT_EQ(ReportedErrors::texts().size(), 1u);
    EXPECT_EQ(ReportedErrors::texts()[0], "\"Metadata/empty.gt\": Unable to read ground type name");
}

TEST(ResourceCache, AssignResourceHandleCountsTheCopy)
{
    PackedFiles files;
    files.Add(L"Metadata/floor.gt", L"Floor");
    GroundTypeHandle a = GetGroundTypeResource(L"Metadata/floor.gt");
    GroundTypeHandle b;
    AssignResourceHandle(b, a);
    EXPECT_EQ(a->References(), 2);
    // Assigning a handle to itself must leave the count at 2.
    AssignResourceHandle(b, b);
    EXPECT_EQ(a->References(), 2);
    AssignResourceHandle(b, GroundTypeHandle());
    EXPECT_FALSE(b);
    EXPECT_EQ(a->References(), 1);
}
