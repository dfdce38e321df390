// Skeletons as shared resources of the graphics manager: loaded once by path, failures
// reported and raised again, nothing left registered after one.
#include "animation/GraphicsResources.h"
#include "animation/SkeletonWriter.h"
#include "file/Exceptions.h"

#include "support/ReportedErrors.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace Animation;

// Loads skeletons by relative path from a temporary working directory. Two requests for one path
// must share a single object, and a missing or malformed file must be reported, thrown and left
// unregistered.
TEST(GraphicsResources, SkeletonsLoadOnceAndFailuresAreReportedAndRaised)
{
    TestSupport::TempDir dir;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    TestSupport::WriteFileBytes(dir / "rig.ast", TestSupport::Rig().Write());
    TestSupport::WriteFileBytes(dir / "bad.ast", std::vector<uint8_t>(7, 3));
    Resource::GraphicsResourceManager& manager = Resource::GetGraphicsResourceManager();
    {
        auto skeleton = GetAnimatedSkeleton(L"rig.ast");
        // The path comes from a separate temporary string, so the match has to be made on its text
        // and not on its address.
        auto again = GetAnimatedSkeleton(std::wstring(L"rig.ast").c_str());
        EXPECT_EQ(skeleton.Get(), again.Get());
        EXPECT_EQ(skeleton->References(), 2);
        EXPECT_EQ(skeleton->FindBone("R_Weapon"), 1u);

        // Created after the successful loads and before the two failing ones, so exactly two texts
        // are expected.
        TestSupport::ReportedErrors errors;
        EXPECT_THROW(GetAnimatedSkeleton(L"missing.ast"), File::FileNotFound);
        try {
            GetAnimatedSkeleton(L"bad.ast");
            ADD_FAILURE() << "a 7-byte skeleton loaded";
        } catch (const Resource::Exception& error) {
            EXPECT_EQ(error.Details(), L"File is too small.");
        }
        ASSERT_EQ(errors.texts().size(), 2u);
        EXPECT_NE(errors.texts()[1].find("File is too small."), std::string::npos);
        EXPECT_EQ(manager.Find(L"missing.ast"), nullptr);
        EXPECT_EQ(manager.Find(L"bad.ast"), nullptr);
    }
    // Both handles went out of scope with the block above, so they no longer hold the skeleton
    // when garbage is collected.
    Resource::CollectGarbage(0);
    // Restored before dir goes out of scope, so the process is no longer working inside the
    // temporary directory by then.
    std::filesystem::current_path(previous);
}
