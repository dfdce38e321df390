/*
 * Drives the streamer that keeps doodad groups placed around a focus cell, and the grass
 * disturbances tied to those groups. A group is 3 x 3 cells with 4 x 4 corners; for each layer on
 * its corners the streamer calls the placer, here a recorder that also makes a draw call. Attach
 * has to come before SetFocus for anything to be placed. Objects whose group leaves the window
 * wait idle for reuse by the same layer, while disturbances end by decay or with their group.
 */
#include "renderer/terrain/DoodadStreamer.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>

using namespace Renderer;

namespace {

struct View : GroundLayoutView {
    std::function<Resource::Handle<DoodadLayer>(int32_t, int32_t)> at;
    Resource::Handle<DoodadLayer> DoodadLayerAt(int32_t x, int32_t y) const override { return at(x, y); }
};

struct Placement {
    const DoodadGroupDrawObject* object;
    int32_t x, y;
    std::array<uint8_t, 16> corners;
};

struct DoodadWorld {
    Platform::Device device;
    Resource::ResourceManager manager;
    Resource::Handle<DoodadLayer> grass{manager.Add(std::make_unique<DoodadLayer>(L"grass", &manager))};
    Resource::Handle<DoodadLayer> stones{manager.Add(std::make_unique<DoodadLayer>(L"stones", &manager))};
    CullingQuadtree tree{750, 0, 0, 20000, 20000};
    View view;
    std::vector<Placement> placements;
    // The lambda captures this, so a DoodadWorld has to stay where it was built. The draw call is
    // needed because the tests read its tree and its features.
    DoodadPlacer place = [this](DoodadGroupDrawObject& object, int32_t x, int32_t y,
                                const std::array<uint8_t, 16>& corners, CullingQuadtree& into) {
        placements.push_back({&object, x, y, corners});
        BoundingBox box;
        box.values = {x * 250.0f, y * 250.0f, 0, x * 250.0f + 750, y * 250.0f + 750, 10};
        object.CreateDrawCall(box, into);
        return true;
    };
};

bool HasFeature(const DrawCall& d, const EffectFeature* f)
{
    return std::find(d.Features().begin(), d.Features().end(), f) != d.Features().end();
}

}  // namespace

TEST(DoodadStreaming, WindowsPlaceGroupsAndReuseTheirObjects)
{
    DoodadWorld f;
    // Grass on corners x <= 12; stones on the first corner row as well.
    f.view.at = [&f](int32_t x, int32_t y) {
        if (x > 12) return Resource::Handle<DoodadLayer>();
        return y == 0 ? f.stones : f.grass;
    };
    DoodadStreamer streamer(f.view, 30, 30, f.place);
    EXPECT_EQ(streamer.GroupsWide(), 10);
    streamer.SetFocus(0, 0);  // not attached: nothing
    EXPECT_EQ(streamer.Window(), CellWindow{});
    EXPECT_TRUE(f.placements.empty());

    streamer.Attach(nullptr, f.tree, f.device);
    streamer.SetFocus(0, 0);
    EXPECT_EQ(streamer.Window(), (CellWindow{0, 4, 0, 4}));
    // 16 groups; the first row's groups have two layers.
    EXPECT_EQ(f.placements.size(), 20u);
    // Groups 0 to 3 span corners 0 to 12, so all have grass; only the four groups on corner row 0
    // have stones too: 4 x 2 + 12 = 20.
    EXPECT_EQ(streamer.Placed().size(), 20u);
    const Placement& first = f.placements[0];
    EXPECT_EQ(first.x, 0);
    EXPECT_EQ(first.y, 0);
    EXPECT_EQ(first.object->layer, f.stones);
    EXPECT_EQ(first.corners, (std::array<uint8_t, 16>{1, 1, 1, 1}));
    EXPECT_EQ(f.placements[1].object->layer, f.grass);
    // Corner flags run row by row, index 4 x y + x, so grass misses just the first row.
    EXPECT_EQ(f.placements[1].corners, (std::array<uint8_t, 16>{0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
    for (const auto& [group, object] : streamer.Placed()) EXPECT_EQ(object->drawCall->tree, &f.tree);

    streamer.SetFocus(2, 2);  // the same group
    EXPECT_EQ(f.placements.size(), 20u);

    // Far away: the groups there use no layer, so every object waits idle.
    streamer.SetFocus(29, 0);
    EXPECT_EQ(streamer.Window(), (CellWindow{6, 10, 0, 4}));
    EXPECT_EQ(f.placements.size(), 20u);
    EXPECT_TRUE(streamer.Placed().empty());
    EXPECT_EQ(streamer.IdleObjects(), 20u);
    // Group 7 lies inside the window, so it is the lack of a placed object, not distance, that
    // makes this do nothing.
    streamer.DisturbGrass(7 * 750 + 100, 100);  // a group without doodads takes no disturbance
    EXPECT_TRUE(streamer.Disturbances().empty());

    // Back again: the idle objects of each layer are taken, none made.
    streamer.SetFocus(0, 0);
    EXPECT_EQ(streamer.IdleObjects(), 0u);
    // There are 40 records by now; only 20 distinct addresses show that the second visit reused
    // the objects.
    std::set<const DoodadGroupDrawObject*> objects;
    for (const Placement& p : f.placements) objects.insert(p.object);
    EXPECT_EQ(objects.size(), 20u);

    streamer.Detach();
    EXPECT_TRUE(streamer.Placed().empty());
    EXPECT_EQ(streamer.IdleObjects(), 0u);
    EXPECT_EQ(streamer.Window(), CellWindow{});
}

TEST(DoodadStreaming, DisturbancesReachTheGroupsWithinEightyUnitsAndDecay)
{
    DoodadWorld f;
    f.view.at = [&f](int32_t, int32_t) { return f.grass; };
    DoodadStreamer streamer(f.view, 60, 60, f.place);
    streamer.Attach(nullptr, f.tree, f.device);
    streamer.SetFocus(27, 0);
    ASSERT_EQ(streamer.Window(), (CellWindow{6, 13, 0, 4}));
    using Groups = std::vector<DoodadStreamer::Group>;
    const auto groups = [&] {
        Groups out;
        for (const auto& entry : streamer.Disturbances()) out.push_back(entry.first);
        return out;
    };
    // A group is 69 steps of 750 / 69 = 10.87 units, and the reach is 7 steps each way. At 6700
    // the range 609 to 623 crosses 621, where group 9 starts, so groups 8 and 9 are both
    // disturbed.
    streamer.DisturbGrass(6300, 100);  // game 579: [572 / 69, 586 / 69 + 1)
    EXPECT_EQ(groups(), (Groups{{8, 0}}));
    streamer.DisturbGrass(6700, 100);  // game 616: [609 / 69, 623 / 69 + 1)
    EXPECT_EQ(groups(), (Groups{{8, 0}, {9, 0}}));
    streamer.DisturbGrass(-5000, 100);  // misses the window
    EXPECT_EQ(groups().size(), 2u);

    // A raw pointer to what the map owns: it must not be read once the entry of group 8 is gone.
    const auto* feature8 = streamer.Disturbances().at({8, 0}).get();
    EXPECT_EQ(feature8->Force(1), 0.8f);  // the second disturbance took the next slot
    const DrawCall& call8 = *streamer.Placed().find({8, 0})->second->drawCall;
    EXPECT_TRUE(HasFeature(call8, feature8));

    // Forces of 0.8 outlast half a second and are spent after another 0.31.
    streamer.Update(0.5f);
    EXPECT_EQ(groups().size(), 2u);
    // Age grows by 20 a second while force falls by 1 a second, so 0.8 is down to 0.3 here.
    EXPECT_NEAR(feature8->Age(0), 10.0f, 1e-4);
    streamer.Update(0.31f);
    EXPECT_TRUE(groups().empty());
    EXPECT_TRUE(call8.Features().empty());

    // A group leaving the window takes its disturbance along.
    streamer.DisturbGrass(6300, 100);
    streamer.SetFocus(59, 59);
    EXPECT_TRUE(groups().empty());
}

TEST(DoodadStreaming, ANewDisturbanceTakesTheWeakestSlot)
{
    DrawCalls::GrassDisturbanceFeature grass;
    struct Step {
        float decay;  // before the disturbance
        int slot;
    } steps[] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 0}, {0.1f, 0}, {0, 1}};
    float x = 1;
    // A tie goes to the lowest slot, so x = 5 overwrites slot 0. After the decay all four stand at
    // 0.7: x = 6 takes slot 0, now the strongest, and x = 7 takes slot 1, leaving 3 and 4 in the
    // others.
    for (const Step& s : steps) {
        if (s.decay > 0) grass.Decay(s.decay);
        grass.Add(x, -x);
        EXPECT_EQ(grass.Force(s.slot), 0.8f) << x;
        EXPECT_EQ(grass.Age(s.slot), 0.0f) << x;
        EXPECT_EQ(grass.Location(s.slot).x, x);
        EXPECT_EQ(grass.Location(s.slot).y, -x);
        x += 1;
    }
    EXPECT_NEAR(grass.Force(2), 0.7f, 1e-6);
    EXPECT_NEAR(grass.Age(2), 2.0f, 1e-6);
    // The vectors the shader reads: locations a (slots 0, 1) and b (2, 3), forces, ages.
    EXPECT_EQ(grass.locationA.value.value.x, 6.0f);
    EXPECT_EQ(grass.locationA.value.value.z, 7.0f);
    EXPECT_EQ(grass.locationB.value.value.x, 3.0f);
    // Decay returns true only when all slots are spent: 0.75 finishes slots 2 and 3 but leaves
    // 0.05 in slots 0 and 1.
    EXPECT_FALSE(grass.Decay(0.75f));
    EXPECT_TRUE(grass.Decay(0.1f));
}
