#include "ingame/ClientWorld.h"
#include "ingame/Decoration.h"
#include "app/Random.h"
#include "objects/TestComponents.h"

#include <gtest/gtest.h>

namespace {

class Decorations : public ::testing::Test, public TestObjects::ObjectFilesFixture {
protected:
    Resource::ResourceHandle Material(const wchar_t* name)
    {
        return Resource::ResourceHandle{manager_.Add(std::make_unique<Resource::LoadedResource>(name, &manager_))};
    }

    Resource::ResourceManager manager_;
    InGame::ClientWorld world_;
    InGame::ClientTileMap* map_ = &world_.CreateTileMap(6, 6);
};

}  // namespace

TEST_F(Decorations, OneMixMaterialDrawsNothingAndAZeroWeightSumChoosesNothing)
{
    Terrain::GroundTypeMaterials one;
    one.mixMaterials = {Material(L"grass")};
    Utility::SetRandomState(1234);
    InGame::ChooseCornerMaterial(2, 3, *map_, one);
    EXPECT_EQ(map_->CornerMaterial(2, 3), one.mixMaterials[0]);
    EXPECT_EQ(Utility::GetRandomState(), 1234u);

    Terrain::GroundTypeMaterials weightless;
    weightless.mixMaterials = {Material(L"a"), Material(L"b")};
    weightless.mixWeights = {0, 0};
    InGame::ChooseCornerMaterial(4, 4, *map_, weightless);
    EXPECT_FALSE(map_->CornerMaterial(4, 4));
    EXPECT_EQ(Utility::GetRandomState(), 1234u);
}

TEST_F(Decorations, MixWeightsGrowForEachNeighbourHoldingTheMaterial)
{
    Terrain::GroundTypeMaterials mix;
    mix.mixMaterials = {Material(L"a"), Material(L"b")};
    mix.mixWeights = {10, 10};
    mix.weightIncrement = 5;
    // Both neighbours hold material 0: weights 20 and 10, one draw of random(30).
    map_->SetCornerMaterial(1, 2, mix.mixMaterials[0], {});
    map_->SetCornerMaterial(2, 1, mix.mixMaterials[0], {});
    int firsts = 0;
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        Utility::SetRandomState(seed);
        const bool expectFirst = Utility::RandomBelow(30) < 20;
        const uint32_t after = Utility::GetRandomState();
        Utility::SetRandomState(seed);
        InGame::ChooseCornerMaterial(2, 2, *map_, mix);
        ASSERT_EQ(Utility::GetRandomState(), after) << seed;
        EXPECT_EQ(map_->CornerMaterial(2, 2), mix.mixMaterials[expectFirst ? 0 : 1]) << seed;
        firsts += expectFirst ? 1 : 0;
    }
    EXPECT_NEAR(firsts / 300.0, 2.0 / 3.0, 0.1);
}

TEST_F(Decorations, SprinklesNeverTouchUnlessAllowed)
{
    Terrain::GroundTypeMaterials record;
    record.mixMaterials = {Material(L"grass")};
    record.sprinkleMaterials = {Material(L"flowers"), Material(L"stones")};
    record.sprinkleDensity = 60;
    for (uint8_t adjacency : {uint8_t(0), uint8_t(1)}) {
        record.sprinkleAdjacency = adjacency;
        Utility::SetRandomState(77);
        bool touching = false;
        int sprinkled = 0;
        for (int32_t y = 0; y <= 6; ++y)
            for (int32_t x = 0; x <= 6; ++x) {
                InGame::ChooseCornerMaterial(x, y, *map_, record);
                const auto isSprinkle = [&](int32_t cx, int32_t cy) {
                    return map_->CornerMaterial(cx, cy) != record.mixMaterials[0];
                };
                if (!isSprinkle(x, y)) continue;
                ++sprinkled;
                touching = touching || (x > 0 && isSprinkle(x - 1, y)) || (y > 0 && isSprinkle(x, y - 1));
            }
        EXPECT_GT(sprinkled, 0);
        EXPECT_EQ(touching, adjacency != 0) << int(adjacency);
    }
}

TEST_F(Decorations, CandidatePointsAreHalfRoundedAndDrawYBeforeX)
{
    Terrain::GenerationParameters parameters;
    Terrain::GenerationContext context(*map_, parameters);
    context.subGraphs.resize(1);
    context.subGraphs[0].width = 10;
    context.subGraphs[0].height = 6;
    parameters.subGraphPlacements.push_back({});
    struct Case {
        float density;
        int points;
    };
    for (const Case& c : {Case{0.25f, 15}, Case{0.24f, 14}, Case{0.0f, 0}}) {
        Utility::SetRandomState(5);
        for (int k = 0; k < c.points; ++k) {
            Utility::RandomBelow(6 * 23);
            Utility::RandomBelow(10 * 23);
        }
        const uint32_t expected = Utility::GetRandomState();
        Utility::SetRandomState(5);
        int used = 0;
        // The map has no tiles: every point is drawn and refused.
        InGame::ForEachDecorationPoint(context, 0, c.density, [&](Utility::Point, const Terrain::GroundTypeHandle&) { ++used; });
        EXPECT_EQ(used, 0);
        EXPECT_EQ(Utility::GetRandomState(), expected) << c.density;
    }
}

namespace {

class FakeObject : public Terrain::TileObject {
public:
    int32_t TileX() const override { return 0; }
    int32_t TileY() const override { return 0; }
    Terrain::BucketKind TileBucket() const override { return Terrain::BucketKind::NotBlocking; }
};

class PoseFactory : public Terrain::MapObjectFactory {
public:
    Terrain::ObjectSide SideOf(const std::wstring&) override { return Terrain::ObjectSide::Both; }
    Terrain::TileObject* CreateObject(const std::wstring& type, const Resource::ResourceHandle&, const std::wstring&,
                                      const Terrain::MapObjectPose& pose, bool exactly) override
    {
        made.push_back({type, pose, exactly});
        return &object;
    }
    void ClearObjects() override {}
    struct Made {
        std::wstring type;
        Terrain::MapObjectPose pose;
        bool exactly;
    };
    std::vector<Made> made;
    FakeObject object;
};

}  // namespace

TEST_F(Decorations, CrittersAreSpawnedOnlyOnTheMapTurnedByLessThanATurn)
{
    // Without an object factory nothing is made anywhere.
    EXPECT_FALSE(map_->SpawnObjectAt(100.0f, 100.0f, L"Metadata/Critter", 0.0f));
    PoseFactory factory;
    map_->objectFactory = &factory;
    struct Case {
        float x, y;
        bool made;
    };
    // The map is 6 tiles (138 world units, 1500 render units) wide: world = render x 0.092.
    for (const Case& c : {Case{-1.0f, 5.0f, false}, Case{1500.0f, 5.0f, false}, Case{5.0f, 1499.0f, true},
                          Case{1499.0f, 0.0f, true}, Case{std::nanf(""), 5.0f, false}})
        EXPECT_EQ(map_->SpawnObjectAt(c.x, c.y, L"Metadata/Critter", 7.0f), c.made) << c.x << " " << c.y;
    map_->objectFactory = nullptr;
    ASSERT_EQ(factory.made.size(), 2u);
    EXPECT_EQ(factory.made[0].type, L"Metadata/Critter");
    EXPECT_TRUE(factory.made[0].exactly);
    EXPECT_FLOAT_EQ(factory.made[0].pose.angle, 7.0f - 6.2831855f);
    EXPECT_EQ(factory.made[0].pose.y, 1499.0f);
    EXPECT_TRUE(factory.made[0].pose.hasHeight);
}
