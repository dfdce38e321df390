// Render's segment choice at creation and the hide counters of item bodies, over an
// object showing a skinned body with the segments a, b and c.
#include "ClientObjectFixture.h"

#include "animation/SkinMesh.h"
#include "app/Random.h"
#include "scripting/Render.h"

#include <stdexcept>

namespace {

class RenderSegments : public TestSupport::ClientObjectFixture {
protected:
    RenderSegments()
    {
        WriteSkeleton(Narrow(Path("rig.ast")));
        MeshTest::SkinnedRawFile raw;
        raw.triangles = 6;
        raw.segments = {{L"a", 0}, {L"b", 1}, {L"c", 3}};
        WriteFileBytes(Dir() / Narrow(Path("skin.sm.raw")), raw.Write());
        Write(Narrow(Path("skin.sm")), L"version 3 SkinnedMeshData \"" + Path("skin.sm.raw") +
                                           L"\" Materials 3 MaterialFile \"plain.mat\" MaterialFile \"plain.mat\" "
                                           L"MaterialFile \"plain.mat\"");
        body_ = WriteAo("skinned", BodyMetadata, L"", L"AttachedAnimatedObject { }\r\n");
        WriteAoc("skinned", L"AnimatedRender { } ClientAnimationController { skeleton = \"" + Path("rig.ast") +
                                L"\" } SkinMesh { skin = \"" + Path("skin.sm") + L"\" }");
    }

    Game::Render& Made(const std::wstring& renderKeys)
    {
        auto& object = Make(Type("thing" + std::to_string(++count_), L"", L"Render { " + renderKeys + L" }\r\n"));
        Game::Render* render = Game::GetRenderComponent(object);
        if (render == nullptr) throw std::logic_error("no Render");
        return *render;
    }
    static Animation::SkinMesh& Skin(const Game::Render& render)
    {
        const Game::Animated* animated = Game::GetAnimatedComponent(render.Owner());
        if (animated == nullptr || animated->GetAnimatedObject() == nullptr) throw std::logic_error("nothing shown");
        return Get<Animation::SkinMesh>(*animated->GetAnimatedObject(), Animation::ComponentNames::SkinMesh);
    }
    static std::vector<bool> Visible(const Game::Render& render)
    {
        // Bits not yet given are visible (the runs grow them so).
        std::vector<bool> bits = Skin(render).States().front().visibleSegments;
        bits.resize(3, true);
        return bits;
    }

    int count_ = 0;
};

TEST_F(RenderSegments, OneOfAOrBAndCAreShown)
{
    bool sawA = false;
    bool sawB = false;
    for (uint32_t seed = 3; seed < 13; ++seed) {
        Utility::SetRandomState(seed);
        const std::vector<bool> visible = Visible(Made(L"segments = \" a , , b ! c !\""));
        ASSERT_EQ(visible.size(), 3u);
        EXPECT_NE(visible[0], visible[1]) << seed;
        EXPECT_TRUE(visible[2]);
        sawA = sawA || visible[0];
        sawB = sawB || visible[1];
    }
    EXPECT_TRUE(sawA && sawB);
    // Without groups every segment shows and nothing is drawn.
    const uint32_t before = Utility::GetRandomState();
    EXPECT_EQ(Visible(Made(L"")), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(Utility::GetRandomState(), before);
}

TEST_F(RenderSegments, ItemBodiesHideUntilEveryItemIsGone)
{
    Game::Render& render = Made(L"");
    ASSERT_EQ(render.HideCounters().Size(), 3u);
    render.ApplyItemBody(L"", L"b,,a,b", true);
    EXPECT_EQ(render.HideCounters().Count(1), 2);
    EXPECT_EQ(Visible(render), (std::vector<bool>{false, false, true}));
    render.ApplyItemBody(L"", L"b", true);
    render.ApplyItemBody(L"", L"b,,a,b", false);
    EXPECT_EQ(Visible(render), (std::vector<bool>{true, false, true}));
    render.ApplyItemBody(L"", L"b", false);
    EXPECT_EQ(Visible(render), (std::vector<bool>{true, true, true}));
    // An item naming a segment the body lacks changes nothing.
    EXPECT_THROW(render.ApplyItemBody(L"", L"c,z", true), std::runtime_error);
    EXPECT_EQ(render.HideCounters().Count(2), 0);
    // An item mesh is added and taken away again.
    const Animation::SkinMesh::MeshState* body = &Skin(render).States().front();
    render.ApplyItemBody(Path("skin.sm"), L"c", true);
    EXPECT_EQ(Skin(render).States().size(), 2u);
    EXPECT_EQ(Visible(render), (std::vector<bool>{true, true, false}));
    render.ApplyItemBody(Path("skin.sm"), L"c", false);
    ASSERT_EQ(Skin(render).States().size(), 1u);
    EXPECT_EQ(&Skin(render).States().front(), body);
    EXPECT_EQ(Visible(render), (std::vector<bool>{true, true, true}));
}

TEST_F(RenderSegments, HidingByNameShowsTheMeshesOtherSegments)
{
    Game::Render& render = Made(L"segments = \"a\"");
    EXPECT_EQ(Visible(render), (std::vector<bool>{true, false, false}));
    EXPECT_TRUE(render.HideSegmentByName(L"b"));
    EXPECT_EQ(Visible(render), (std::vector<bool>{true, false, true}));
    EXPECT_FALSE(render.HideSegmentByName(L"B"));
    EXPECT_EQ(Visible(render), (std::vector<bool>{true, false, true}));
}

}  // namespace
