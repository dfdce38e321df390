// The client animation controller on objects of a written rig: following the object's
// animation controller with cross-fades over three tracks, the pose and its palette,
// lights and auxiliary outputs, and the nearest bone.
#include "animation/AnimatedTypeFixture.h"
#include "animation/ClientAnimationController.h"
#include "objects/AnimationController.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace TestSupport;
using Animation::ClientAnimationController;
using Platform::D3DXMATRIX;
using Platform::D3DXVECTOR3;

namespace {

class ClientController : public ::testing::Test, public AnimatedTypeFixture {
protected:
    // An object of a type over `file`, playing "Idle" from its creation when `idle`.
    std::unique_ptr<Game::AnimatedObject> Make(const SkeletonFile& file = Rig(), bool idle = true,
                                               const std::wstring& metadata = Metadata)
    {
        const std::string name = "thing" + std::to_string(made_++);
        WriteSkeleton(Narrow(Path(name)) + ".ast", file);
        const std::wstring ao = WriteAo(name, metadata, idle ? L"default_animation = \"Idle\"" : L"");
        WriteAoc(name, L"ClientAnimationController { skeleton = \"" + Path(name) + L".ast\" }");
        type_ = Load(ao);
        return std::make_unique<Game::AnimatedObject>(AsObjectType(type_));
    }
    static ClientAnimationController& Client(const Game::AnimatedObject& object)
    {
        return *dynamic_cast<ClientAnimationController*>(
            object.GetComponent(Animation::ClientAnimationControllerType::ComponentName));
    }
    static Game::AnimationController& Source(const Game::AnimatedObject& object)
    {
        return *Game::GetAnimationControllerComponent(object);
    }
    static Platform::D3DXTRACK_DESC Track(const ClientAnimationController& client, uint32_t track)
    {
        Platform::D3DXTRACK_DESC desc;
        EXPECT_EQ(client.Controller().GetTrackDesc(track, &desc), Platform::D3D_OK);
        return desc;
    }
    static D3DXVECTOR3 Translation(const D3DXMATRIX& m) { return {m.m[3][0], m.m[3][1], m.m[3][2]}; }
    static void ExpectNear(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
    {
        EXPECT_NEAR(a.x, b.x, 1e-4f);
        EXPECT_NEAR(a.y, b.y, 1e-4f);
        EXPECT_NEAR(a.z, b.z, 1e-4f);
    }

    Game::AnimatedObjectTypeHandle type_;
    int made_ = 0;
};

TEST_F(ClientController, PosesTheBonesFromThePlayingAnimation)
{
    const auto object = Make();
    ClientAnimationController& client = Client(*object);
    // Posed at creation: "Idle" at 0 puts the weapon at its first key.
    ExpectNear(Translation(client.GetBoneTransform(1)), {0, 0, 0});
    client.Advance(0.5f);
    ExpectNear(Translation(client.GetBoneTransform(1)), {0, 5, 0});
    ExpectNear(Translation(client.GetBoneTransform(0)), {0, 0, 0});
    // The palette takes the bind pose (weapon at x = 1) back off.
    ExpectNear(Translation(client.SkinPalette()[1]), {-1, 5, 0});
    // The loop wraps after one second.
    client.Advance(1.0f);
    ExpectNear(Translation(client.GetBoneTransform(1)), {0, 5, 0});

    // "Attack" moves the root; once it has run out it holds its last key. Unblended
    // here: the previous animation was stopped first.
    Source(*object).Stop();
    Source(*object).Play(1.0f, false, 1);
    client.Advance(1.0f);
    ExpectNear(Translation(client.GetBoneTransform(0)), {0, 0, 2});
    client.Advance(5.0f);
    ExpectNear(Translation(client.GetBoneTransform(0)), {0, 0, 4});

    // The track runs at the controller's speed times its rate.
    Source(*object).SetRate(0.5f);
    Source(*object).NotifySpeedRestored();
    EXPECT_FLOAT_EQ(Track(client, client.CurrentTrack()).Speed, 0.5f);
    Source(*object).SetTime(0.5f);
    EXPECT_DOUBLE_EQ(Track(client, client.CurrentTrack()).Position, 0.5);
}

TEST_F(ClientController, BlendingMovesThroughTheThreeTracksFadingEachOldOneOut)
{
    const auto object = Make();
    ClientAnimationController& client = Client(*object);
    EXPECT_EQ(client.CurrentTrack(), 0u);
    for (const uint32_t expected : {1u, 2u, 0u}) {
        const uint32_t old = client.CurrentTrack();
        Source(*object).Play(1.0f, true, expected % 2);
        EXPECT_EQ(client.CurrentTrack(), expected);
        client.Advance(0.05f);
        EXPECT_NEAR(Track(client, old).Weight, 0.5f, 1e-4f);
        EXPECT_TRUE(Track(client, old).Enable);
        EXPECT_TRUE(Track(client, expected).Enable);
        client.Advance(0.06f);
        EXPECT_FLOAT_EQ(Track(client, old).Weight, 0.0f);
        EXPECT_FALSE(Track(client, old).Enable);
        EXPECT_FLOAT_EQ(Track(client, expected).Weight, 1.0f);
        EXPECT_EQ(client.Controller().GetTrackAnimationSet(expected),
                  client.Skeleton().AnimationSets()[expected % 2].Get());
    }
}

TEST_F(ClientController, LightsAndAuxiliaryTracksReachTheirOutputs)
{
    const auto object = Make(Rig(), false);
    ClientAnimationController& client = Client(*object);
    ASSERT_EQ(client.LightStates().size(), 1u);
    const Animation::LightState& lamp = client.LightStates()[0];
    // From the file until an animation moves it: colour bytes over 255, the writer's
    // position 0 1 2, direction 3 4 5 and parameters 6 7 8.
    ExpectNear(lamp.colour, {1, 128.0f / 255.0f, 0});
    ExpectNear(lamp.position, {0, 1, 2});
    ExpectNear(lamp.direction, {3, 4, 5});
    ExpectNear(lamp.parameters, {6, 7, 8});
    EXPECT_EQ(lamp.type, 1);
    // The lamp's "_aux" keys animate its parameters; they carry no colour keys, so the
    // colour channel comes back as the identity scale.
    Source(*object).Play(1.0f, false, 0);
    client.Advance(0.1f);
    ExpectNear(lamp.parameters, {4, 5, 6});
    ExpectNear(lamp.colour, {1, 1, 1});
    // The weapon's "_aux" keys animate its auxiliary vector; the root's keeps (0, 0, 1, 0).
    ASSERT_NE(client.AuxiliaryParameter(), nullptr);
    EXPECT_EQ(client.AuxiliaryParameter()->vectors, client.AuxiliaryVectors().data());
    const auto& aux = client.AuxiliaryVectors();
    ExpectNear({aux[1].x, aux[1].y, aux[1].z}, {1, 2, 3});
    ExpectNear({aux[0].x, aux[0].y, aux[0].z}, {0, 0, 1});
    EXPECT_FLOAT_EQ(aux[0].w, 0);
    EXPECT_EQ(client.PaletteParameter().matrices, client.SkinPalette().data());
    EXPECT_EQ(client.PaletteParameter().count, 2u);
}

TEST_F(ClientController, PaletteCountsOnlySkinningBonesAndNoAuxiliaryWithoutTracks)
{
    SkeletonFile big;
    big.nonSkinning = 10;
    for (int b = 0; b < 60; ++b)
        big.bones.push_back({"b" + std::to_string(b), static_cast<uint8_t>(b + 1 < 60 ? b + 1 : 255), 255,
                             static_cast<float>(b), 0, 0});
    big.lights = {{"lamp", 0, 0x00FFFFFF}};
    const auto object = Make(big, false);
    const ClientAnimationController& client = Client(*object);
    EXPECT_EQ(client.SkinPalette().size(), 60u);
    EXPECT_EQ(client.PaletteParameter().count, 50u);
    EXPECT_EQ(client.AuxiliaryParameter(), nullptr);
    // Siblings of the root share its identity parent: each sits at its own file place.
    ExpectNear(Translation(client.GetBoneTransform(59)), {59, 0, 0});
}

TEST_F(ClientController, NearestBoneTakesTheLowerIndexOfEqualDistances)
{
    SkeletonFile file;
    file.bones = {{"root", 255, 1, 0, 0, 0}, {"tip", 255, 255, 2, 0, 0}};
    const auto object = Make(file, false);
    const ClientAnimationController& client = Client(*object);
    D3DXMATRIX world;
    Platform::D3DXMatrixTranslation(&world, 10, 0, 0);
    const std::pair<D3DXVECTOR3, int32_t> cases[] = {
        {{11, 0, 0}, 0}, {{11.01f, 0, 0}, 1}, {{9, 5, 0}, 0}, {{20, 0, 0}, 1}, {{12, 0, -3}, 1},
    };
    for (const auto& [point, bone] : cases)
        EXPECT_EQ(client.FindNearestBone(point, world), bone) << point.x << " " << point.y << " " << point.z;
}

TEST_F(ClientController, AnAnimationTheSkeletonLacksKeepsThePose)
{
    const auto object =
        Make(Rig(), true, L"version 1 3\r\n\"Idle\" loop 1000 0\r\n\"Attack\" once 2000 0\r\n\"Extra\" loop 500 0\r\n");
    ClientAnimationController& client = Client(*object);
    client.Advance(0.5f);
    Source(*object).Play(1.0f, true, 2);
    EXPECT_EQ(client.CurrentTrack(), 0u);
    client.Advance(0.25f);
    ExpectNear(Translation(client.GetBoneTransform(1)), {0, 7.5f, 0});
}

TEST_F(ClientController, ADestroyedControllerIsToldNothingMore)
{
    const auto object = Make();
    const auto& type = static_cast<Animation::ClientAnimationControllerType&>(
        object->Type().GetComponentType(static_cast<uint32_t>(
            object->Type().FindComponent(Animation::ClientAnimationControllerType::ComponentName))));
    {
        // A second instance on the same object registers and, when it goes, unregisters.
        auto extra = const_cast<Animation::ClientAnimationControllerType&>(type).CreateInstance(*object);
        Source(*object).Play(1.0f, true, 1);
        EXPECT_EQ(static_cast<ClientAnimationController&>(*extra).CurrentTrack(), 1u);
    }
    // Under the address sanitiser a call into the freed instance would stop the test.
    Source(*object).Play(1.0f, true, 0);
    Source(*object).SetTime(0.25f);
    EXPECT_EQ(Client(*object).CurrentTrack(), 2u);
}

}  // namespace
