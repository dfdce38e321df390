/*
 * Checks how a positioned object is placed, walks, is filed in the map's buckets and travels in
 * messages. The fixture makes objects of freshly written types on a 92 by 92 map, and the tests
 * then change map values, teleport, walk or tick them. A recorder notes the listener calls, so the
 * order of started, stopped, blocked and arrived is checked along with the final position. The
 * message tests write bytes by hand and read them, or compare written bytes with expected ones,
 * which fixes the byte order of each field. Plain rotation and drawing arithmetic is checked at
 * the end without a map.
 */
#include "support/MemoryStream.h"
#include "objects/Positioned.h"
#include "WorldFixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace TestObjects;
using Game::Positioned;
using Utility::Point;

namespace {

// Turns each call into a short text with its coordinates, so one comparison covers kind, order and
// values. For a walk the point is the destination; for a changed position it is the one that was
// left.
class PositionRecorder : public Game::PositionListener {
public:
    void OnWalkStarted(Game::GameObject&, Point q) override { Add("started " + Text(q)); }
    void OnWalkArrived(Game::GameObject&) override { Add("arrived"); }
    void OnWalkBlocked(Game::GameObject&) override { Add("blocked"); }
    void OnWalkStopped(Game::GameObject&) override { Add("stopped"); }
    void OnPositionChanged(Game::GameObject&, int32_t x, int32_t y) override { Add("moved " + Text({x, y})); }

    std::vector<std::string> calls;

private:
    static std::string Text(Point p) { return std::to_string(p.x) + "," + std::to_string(p.y); }
    void Add(std::string call) { calls.push_back(std::move(call)); }
};

class Placement : public ::testing::Test, public WorldFixture {
protected:
    // Makes an object of a new type for every call, since the settings belong to the type. An x of
    // Unplaced skips the teleport and leaves the object off the map and out of its buckets.
    Positioned& Place(const std::wstring& settings, Point at, uint8_t team = 0)
    {
        const std::string path = "Metadata/P" + std::to_string(count_++);
        Game::GameObject& object = Make(Type(path, L"Positioned { " + settings + L" }"));
        object.SetTeam(team);
        auto& positioned = static_cast<Positioned&>(object.GetPositioned());
        if (at.x != Game::Unplaced) {
            EXPECT_TRUE(positioned.Teleport(at));
        }
        return positioned;
    }
    // Gives an object that has no position yet, for tests in which the first placement is itself
    // the thing being tried.
    Positioned& Mover(const std::wstring& settings = L"blocking = true")
    {
        return Place(settings, {Game::Unplaced, Game::Unplaced});
    }

    int count_ = 0;
};

std::vector<uint8_t> Bytes(const Network::SocketStream& out)
{
    return TestSupport::Written(out);
}

}  // namespace

TEST_F(Placement, NewInstancesTakeTheirTypesSettings)
{
    Positioned& blocking = Mover(L"blocking = true object_size = 3 scale = 150");
    Positioned& plain = Mover(L"");
    // The two flag words differ in 0x04 alone, the bit for blocking.
    EXPECT_EQ(blocking.Flags(), 0x15u);
    EXPECT_EQ(plain.Flags(), 0x11u);
    ASSERT_TRUE(blocking.Teleport({10, 10}));
    ASSERT_TRUE(plain.Teleport({20, 20}));
    // The size is kept less one, so 3 is stored as 2 and the default size as 0. The scale setting
    // is a percentage: 150 becomes 1.5.
    EXPECT_EQ(blocking.SizeLessOne(), 2);
    EXPECT_FLOAT_EQ(blocking.Type().Scale(), 1.5f);
    EXPECT_EQ(plain.SizeLessOne(), 0);
    // A bucket cell is 23 units wide, so 10 and 20 both fall in cell 0. The two objects are
    // counted apart because one blocks and the other does not.
    EXPECT_EQ(map_.BucketSize(0, 0, Terrain::BucketKind::Blocking), 1u);
    EXPECT_EQ(map_.BucketSize(0, 0, Terrain::BucketKind::NotBlocking), 1u);
}

TEST_F(Placement, SpaceTestFollowsSizeModeAndBlocking)
{
    struct Case {
        bool moverBlocks;
        int32_t mode;
        bool otherBlocks;
        int32_t distance;
        bool placed;
    };
    // The other object has size 3 (size less one 2); the mover size 3.
    const Case cases[] = {
        {true, 0, true, 4, false},   // 4 - 2 < 3
        {true, 0, true, 5, true},    // 5 - 2 = 3
        {false, 0, true, 1, true},   // mode 0 of a non-blocking mover tests nothing
        {false, 1, true, 4, false},  // mode 1 tests blocking objects
        {false, 1, false, 1, true},  // ... but not non-blocking ones
        {false, 2, false, 4, false}, // mode 2 also counts them
        {false, 2, false, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.moverBlocks << " mode " << c.mode << " other " << c.otherBlocks << " at "
                                        << c.distance);
        Positioned& other = Place(std::wstring(c.otherBlocks ? L"blocking = true " : L"") + L"object_size = 3", {40, 40});
        Positioned& mover = Mover(std::wstring(c.moverBlocks ? L"blocking = true " : L"") + L"object_size = 3");
        // The mover is also shifted by half the distance in y. The longer axis decides, so the
        // distances in the notes above are those along x.
        EXPECT_EQ(mover.SetPositionCentred({40 + c.distance, 40 - c.distance / 2}, c.mode), c.placed);
        // A refused placement leaves the mover unplaced, so the position matches exactly when the
        // placement was allowed.
        EXPECT_EQ(mover.Position() == (Point{40 + c.distance, 40 - c.distance / 2}), c.placed);
        // Both objects have to leave the map, or they would stand in the way of the next row,
        // which uses the same spot.
        other.Object().RequestRemoval();
        mover.Object().RequestRemoval();
    }
}

TEST_F(Placement, PassabilityBelowTheSizeBlocksAndOutsideIsRefused)
{
    Positioned& mover = Mover(L"blocking = true object_size = 2");
    // Layer 0 holds the largest size that may stand on a unit: 1 is too little for size 2, while 2
    // is just enough.
    map_.SetGridLayerValue(30, 30, 0, 1);
    EXPECT_FALSE(mover.SetPositionCentred({30, 30}, 0));
    map_.SetGridLayerValue(30, 30, 0, 2);
    EXPECT_TRUE(mover.SetPositionCentred({30, 30}, 0));
    // Valid coordinates run from 0 to 91. The refusals on all four sides keep the earlier
    // position.
    for (const Point outside : {Point{-1, 5}, Point{92, 5}, Point{5, 92}, Point{5, -1}}) {
        EXPECT_FALSE(mover.SetPositionCentred(outside, 0));
        EXPECT_FALSE(mover.Teleport(outside));
        EXPECT_EQ(mover.Position(), (Point{30, 30}));
    }
}

TEST_F(Placement, SetPositionStopsAWalkAndReportsTheOldPosition)
{
    Positioned& mover = Place(L"", {10, 10});
    PositionRecorder recorder;
    mover.AddListener(&recorder);
    // The walk has begun but no tick follows, so the object is still at 10,10 when it is set
    // elsewhere.
    mover.MoveTo({20, 10}, Game::NoHeight, 10.0f, 0, Game::NeverBlocks);
    ASSERT_TRUE(mover.SetPositionCentred({50, 50}, 0));
    // The walk is ended before the change of position is reported, and that report carries the
    // position left behind.
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"started 20,10", "stopped", "moved 10,10"}));
    EXPECT_FALSE(mover.Walking());
    EXPECT_NE(mover.Flags() & Positioned::PositionChanged, 0u);
    // 50 / 23 gives cell 2. The old cell must be empty at the same time, or the object would be
    // found in two places.
    EXPECT_EQ(mover.Link().cellX, 2);
    EXPECT_EQ(map_.BucketSize(0, 0, Terrain::BucketKind::NotBlocking), 0u);
}

TEST_F(Placement, RingSearchTriesCentreThenRowsOfEachRing)
{
    struct Case {
        std::vector<Point> free;  // offsets from the centre
        Point chosen;
    };
    // The rows fix the search order: the centre, then ring by ring outwards, within a ring from
    // the lowest y up, and within a row from the lowest x up. So 1,-1 comes before -1,0 because
    // its row is earlier, and 1,1 comes before 2,-2 because its ring is nearer.
    const Case cases[] = {
        {{{0, 0}, {-1, -1}}, {0, 0}},
        {{{1, -1}, {-1, 0}}, {1, -1}},
        {{{-1, 0}, {1, 0}}, {-1, 0}},
        {{{1, 0}, {-1, 1}}, {1, 0}},
        {{{2, -2}, {-2, -1}, {1, 1}}, {1, 1}},
        {{{-2, -1}, {2, -1}}, {-2, -1}},
        {{{2, -1}, {-2, 0}}, {2, -1}},
        {{{10, 10}}, {10, 10}},
    };
    const Point centre{45, 45};
    for (const Case& c : cases) {
        // Closes the whole map, so the offsets of this row are the sole places where the mover can
        // stand.
        for (int32_t y = 0; y < 92; ++y)
            for (int32_t x = 0; x < 92; ++x) map_.SetGridLayerValue(x, y, 0, 0);
        for (const Point offset : c.free) map_.SetGridLayerValue(centre.x + offset.x, centre.y + offset.y, 0, 15);
        Positioned& mover = Mover();
        ASSERT_TRUE(mover.PlaceNear(centre));
        EXPECT_EQ(mover.Position(), (Point{centre.x + c.chosen.x, centre.y + c.chosen.y}));
        // The mover blocks, so if it stayed it would take up the place that a later row expects to
        // be free.
        mover.Object().RequestRemoval();
    }
    // Ring 10 is the last one searched. The unit opened here is 11 away, and the one left open by
    // the last row is closed again, so the search finds nothing.
    map_.SetGridLayerValue(centre.x + 11, centre.y, 0, 15);
    for (const Point offset : {Point{0, 0}, Point{10, 10}}) map_.SetGridLayerValue(centre.x + offset.x, centre.y + offset.y, 0, 0);
    EXPECT_FALSE(Mover().PlaceNear(centre));
}

TEST_F(Placement, WalkStepsAtItsSpeedAndArrives)
{
    Positioned& mover = Place(L"", {10, 10});
    PositionRecorder recorder;
    mover.AddListener(&recorder);
    mover.MoveTo({15, 10}, Game::NoHeight, 10.0f, 0, Game::NeverBlocks);
    // Speed 10 means ten units a second, so one step takes 0.1 seconds.
    EXPECT_FLOAT_EQ(mover.Walk().StepInterval(), 0.1f);
    EXPECT_NEAR(mover.Rotation(), Game::ReduceRotation(Game::FacingAngle({10, 10}, {15, 10})), 1e-6f);
    // In 0.25 seconds two whole steps fit, and half a step is left over. The position moves to 12,
    // while the drawn place is at 12.5 plus the half unit to the middle, that is 13.
    mover.Object().GetWorldComponent(0).Tick(0.25f);
    EXPECT_EQ(mover.Position(), (Point{12, 10}));
    const float halfway = (10.5f + 2.5f) * Game::SpaceUnitsPerWorldUnit;
    EXPECT_NEAR(mover.Drawn().x, halfway, 1e-3f);
    // The total of 0.55 seconds is more than the 0.5 that five steps need. The surplus is dropped:
    // the object rests on the destination and is drawn at its middle.
    mover.Object().GetWorldComponent(0).Tick(0.3f);
    EXPECT_EQ(mover.Position(), (Point{15, 10}));
    EXPECT_FALSE(mover.Walking());
    EXPECT_EQ(mover.InterpolationRate(), 0.0f);
    EXPECT_NEAR(mover.Drawn().x, 15.5f * Game::SpaceUnitsPerWorldUnit, 1e-3f);
    // Steps of a walk are not reported as position changes; those calls belong to outright
    // placements.
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"started 15,10", "arrived"}));
}

TEST_F(Placement, WalkOutcomes)
{
    struct Case {
        const char* name;
        Point destination;
        float speed;
        bool blockerInWay;
        bool neverBlocks;
        std::vector<std::string> calls;
        Point end;
    };
    // A walk to the place where the object stands arrives without having started. The blocker at x
    // 20 ends the walk at 19, the last unit before it, and the edge of the map ends one at 0 in
    // the same way.
    const Case cases[] = {
        {"same place", {10, 10}, 10.0f, false, false, {"arrived"}, {10, 10}},
        {"into a blocker", {30, 10}, 100.0f, true, false, {"started 30,10", "blocked"}, {19, 10}},
        {"through it when nothing blocks", {30, 10}, 100.0f, true, true, {"started 30,10", "arrived"}, {30, 10}},
        {"out of the area", {-5, 10}, 100.0f, false, false, {"started -5,10", "blocked"}, {0, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Positioned* blocker = c.blockerInWay ? &Place(L"blocking = true", {20, 10}) : nullptr;
        Positioned& mover = Place(L"", {10, 10});
        PositionRecorder recorder;
        mover.AddListener(&recorder);
        // The predicate is asked about objects in the way, so the choice made here is all that
        // separates walking through the blocker from stopping at it.
        mover.MoveTo(c.destination, Game::NoHeight, c.speed,
                     0, c.neverBlocks ? Game::StepPredicate(Game::NeverBlocks) : Game::BlocksUnlessTeamPasses(mover));
        // Two seconds at speed 100 are enough for 200 steps, so the 20 units are long done and any
        // later ticks must add no calls.
        for (int i = 0; i < 20; ++i) mover.Tick(0.1f);
        EXPECT_EQ(recorder.calls, c.calls);
        EXPECT_EQ(mover.Position(), c.end);
        EXPECT_FALSE(mover.Walking());
        // Clears the starting place and the blocker's unit for the next row.
        mover.Object().RequestRemoval();
        if (blocker) blocker->Object().RequestRemoval();
    }
}

TEST_F(Placement, SpeedZeroStopsAWalkWithoutArrival)
{
    Positioned& mover = Place(L"", {10, 10});
    PositionRecorder recorder;
    mover.AddListener(&recorder);
    mover.MoveTo({40, 10}, Game::NoHeight, 10.0f, 0, Game::NeverBlocks);
    mover.Tick(0.25f);
    // The order names the same destination, but at speed 0 it cannot be reached. The walk ends
    // where the object is, at 12 after two steps, and is reported as stopped, not as arrived.
    mover.MoveTo({40, 10}, Game::NoHeight, 0.0f, 0, Game::NeverBlocks);
    mover.Tick(1.0f);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"started 40,10", "stopped"}));
    EXPECT_EQ(mover.Position(), (Point{12, 10}));
    EXPECT_FALSE(mover.Walking());
}

TEST_F(Placement, TeamPredicate)
{
    struct Case {
        uint8_t mine, theirs;
        bool blocks;
    };
    // An object lets the mover pass in one row: the team is the same below the bit 0x80, the other
    // has that bit and the mover does not. A different team, the bit on both sides, or the bit on
    // the mover alone all block.
    const Case cases[] = {{0x01, 0x01, true}, {0x01, 0x81, false}, {0x01, 0x82, true}, {0x81, 0x81, true},
                          {0x81, 0x01, true}};
    for (const Case& c : cases) {
        Positioned& mover = Place(L"", {10, 10}, c.mine);
        Positioned& other = Place(L"", {12, 10}, c.theirs);
        const Game::StepPredicate predicate = Game::BlocksUnlessTeamPasses(mover);
        EXPECT_EQ(predicate(other), c.blocks) << int(c.mine) << " " << int(c.theirs);
        // The walker itself is on the map too and must not count as an obstacle to its own steps.
        EXPECT_FALSE(predicate(mover));
    }
}

TEST_F(Placement, FullStateGoldenBytesWithLittleEndianFlagWord)
{
    Positioned& object = Place(L"", {10, 20});
    object.SetRotation(1.5f);
    auto out = TestSupport::WriteStream();
    object.WriteFull(*out);
    // x, y, rotation 1.5 big-endian, flags 0x02 (attached) little-endian, scale 1.0.
    EXPECT_EQ(Bytes(*out), (std::vector<uint8_t>{0, 0, 0, 10, 0, 0, 0, 20, 0x3f, 0xc0, 0, 0, 2, 0, 0, 0, 0x3f, 0x80,
                                                0, 0}));
}

TEST_F(Placement, FullStateReadReducesRotationAndReadsFlipFromTheLowByte)
{
    struct Case {
        std::vector<uint8_t> flags;
        bool flipped;
    };
    // The flag word is the one little-endian field here, so flipped is bit 0 of the first byte.
    // The second row puts the 1 in the last byte, where a big-endian read would wrongly see a
    // flip.
    for (const Case& c : {Case{{1, 0, 0, 0}, true}, Case{{0, 0, 0, 1}, false}}) {
        Positioned& object = Mover(L"");
        auto out = TestSupport::WriteStream();
        out->WriteI32(30);
        out->WriteI32(40);
        out->WriteF32(7.0f);
        for (uint8_t b : c.flags) out->WriteU8(b);
        out->WriteF32(2.0f);
        auto in = TestSupport::StreamOf(TestSupport::Written(*out));
        object.ReadFull(*in);
        EXPECT_FALSE(in->Underflow());
        EXPECT_EQ(object.Position(), (Point{30, 40}));
        // A full state takes whole turns off the rotation: 7.0 becomes about 0.717.
        EXPECT_FLOAT_EQ(object.Rotation(), 7.0f - Game::TwoPi);
        EXPECT_EQ((object.Flags() & Positioned::Flipped) != 0, c.flipped);
        EXPECT_FLOAT_EQ(object.Scale(), 2.0f);
        EXPECT_TRUE(object.Link().Filed());
        // Without flag 4 no height was sent, so the object has none.
        EXPECT_EQ(object.Height(), Game::NoHeight);
    }
}

TEST_F(Placement, FullStateWithHeightRoundTrips)
{
    Positioned& source = Place(L"", {5, 6});
    auto first = TestSupport::WriteStream();
    {
        auto state = TestSupport::WriteStream();
        state->WriteI32(5);
        state->WriteI32(6);
        state->WriteF32(0.5f);
        // 4 says that a height and a z follow the scale, and 1 marks the object as flipped. If 4
        // were missing, the two last values would stay unread.
        state->WriteU32LittleEndian(4 | 1);
        state->WriteF32(1.0f);
        state->WriteI32(12);
        state->WriteF32(-93.75f);
        auto in = TestSupport::StreamOf(TestSupport::Written(*state));
        source.ReadFull(*in);
    }
    EXPECT_EQ(source.Height(), 12);
    EXPECT_FLOAT_EQ(source.Z(), -93.75f);
    source.WriteFull(*first);
    Positioned& copy = Mover(L"");
    auto in = TestSupport::StreamOf(TestSupport::Written(*first));
    copy.ReadFull(*in);
    // Nothing is left over, so the writer sends height and z exactly when the reader takes them.
    EXPECT_EQ(in->Remaining(), 0u);
    EXPECT_EQ(copy.Height(), 12);
    EXPECT_FLOAT_EQ(copy.Z(), -93.75f);
    EXPECT_FLOAT_EQ(copy.GetZ(), -93.75f);
    EXPECT_NE(copy.Flags() & Positioned::Flipped, 0u);
}

TEST_F(Placement, ServerPositionOutsideTheAreaIsNotFiled)
{
    Positioned& object = Mover(L"");
    auto out = TestSupport::WriteStream();
    // 5000 is far outside the map. Filing an object there would need a cell that does not exist,
    // so the object stays unplaced.
    out->WriteI32(5000);
    out->WriteI32(3);
    out->WriteF32(0.0f);
    out->WriteU32LittleEndian(0);
    out->WriteF32(1.0f);
    auto in = TestSupport::StreamOf(TestSupport::Written(*out));
    object.ReadFull(*in);
    EXPECT_FALSE(object.Link().Filed());
    EXPECT_EQ(object.Position(), (Point{Game::Unplaced, Game::Unplaced}));

    Positioned& placed = Place(L"", {10, 10});
    auto delta = TestSupport::WriteStream();
    // 0x10 announces a position with height and z, and 0x08 a rotation. The position at x -1 is
    // turned down, but the rest of the delta still counts, as the new rotation shows.
    delta->WriteU32LittleEndian(0x10 | 0x08);
    delta->WriteI32(-1);
    delta->WriteI32(10);
    delta->WriteI32(Game::NoHeight);
    delta->WriteF32(Game::NoZ);
    delta->WriteF32(1.0f);
    auto deltaIn = TestSupport::StreamOf(TestSupport::Written(*delta));
    placed.ReadDelta(*deltaIn);
    EXPECT_EQ(placed.Position(), (Point{10, 10}));
    EXPECT_FLOAT_EQ(placed.Rotation(), 1.0f);
}

TEST_F(Placement, DeltaRotationIsNotReducedAndWalksTakeTheirDuration)
{
    Positioned& object = Place(L"", {10, 10});
    auto out = TestSupport::WriteStream();
    // 0x20 announces a walk: destination, duration and layer. The message gives a time instead of
    // a speed, so the speed has to follow from the way to go.
    out->WriteU32LittleEndian(0x08 | 0x20);
    out->WriteF32(7.0f);
    out->WriteI32(13);
    out->WriteI32(14);
    out->WriteF32(2.0f);
    out->WriteU8(1);
    auto in = TestSupport::StreamOf(TestSupport::Written(*out));
    object.ReadDelta(*in);
    EXPECT_EQ(in->Remaining(), 0u);
    EXPECT_TRUE(object.Walking());
    EXPECT_NEAR(object.Walk().TotalTime(), 2.0, 1e-5);
    EXPECT_EQ(object.WalkLayer(), 1u);
    // The walk faces its direction, replacing the rotation sent with it.
    EXPECT_NEAR(object.Rotation(), Game::ReduceRotation(Game::FacingAngle({10, 10}, {13, 14})), 1e-6f);

    Positioned& still = Place(L"", {10, 10});
    auto rotation = TestSupport::WriteStream();
    rotation->WriteU32LittleEndian(0x08);
    rotation->WriteF32(7.0f);
    auto rotationIn = TestSupport::StreamOf(TestSupport::Written(*rotation));
    // With no walk to replace it the rotation stays at 7.0 as sent, although a full state would
    // have reduced it.
    still.ReadDelta(*rotationIn);
    EXPECT_FLOAT_EQ(still.Rotation(), 7.0f);
}

TEST_F(Placement, DeltaWalkWithoutTimeIsAPlacement)
{
    // No speed can be worked out from a time that is zero, negative or not a number, so the object
    // is put at the destination at once. NaN needs its own care, since a test for zero or less is
    // false for it.
    for (const float duration : {0.0f, -1.0f, std::nanf("")}) {
        Positioned& object = Place(L"", {10, 10});
        auto out = TestSupport::WriteStream();
        out->WriteU32LittleEndian(0x20);
        out->WriteI32(30);
        out->WriteI32(31);
        out->WriteF32(duration);
        out->WriteU8(0);
        auto in = TestSupport::StreamOf(TestSupport::Written(*out));
        object.ReadDelta(*in);
        EXPECT_EQ(object.Position(), (Point{30, 31}));
        EXPECT_FALSE(object.Walking());
    }
}

TEST_F(Placement, ShortDeltaChangesNothing)
{
    Positioned& object = Place(L"", {10, 10});
    auto out = TestSupport::WriteStream();
    // The mask promises a position and a rotation, but the bytes end after the position. The
    // position is complete and still not taken, so all the fields have to be read before any is
    // applied.
    out->WriteU32LittleEndian(0x10 | 0x08);
    out->WriteI32(20);
    out->WriteI32(20);
    out->WriteI32(0);
    out->WriteF32(0.0f);
    auto in = TestSupport::StreamOf(TestSupport::Written(*out));
    object.ReadDelta(*in);
    EXPECT_TRUE(in->Underflow());
    EXPECT_EQ(object.Position(), (Point{10, 10}));
    EXPECT_EQ(object.Rotation(), 0.0f);
}

TEST_F(Placement, DeltaWriterSendsWhatChanged)
{
    Positioned& object = Place(L"", {10, 10});
    object.MoveTo({20, 10}, Game::NoHeight, 5.0f, 1, Game::NeverBlocks);
    // Marks the walk and the rotation for sending. The teleport inside Place has already marked
    // the position.
    object.SetFlags(object.Flags() | Positioned::WalkChanged | Positioned::RotationChanged);
    auto out = TestSupport::WriteStream();
    object.WriteDelta(*out);
    auto expected = TestSupport::WriteStream();
    // The fields do not follow the order of their bits: the position, 0x10, comes before the
    // rotation, 0x08. The position is still the start, as no tick has passed, and the walk's 10
    // units at speed 5 are sent as 2.0 seconds.
    expected->WriteU32LittleEndian(0x10 | 0x08 | 0x20);
    expected->WriteI32(10);
    expected->WriteI32(10);
    expected->WriteI32(Game::NoHeight);
    expected->WriteF32(Game::NoZ);
    expected->WriteF32(object.Rotation());
    expected->WriteI32(20);
    expected->WriteI32(10);
    expected->WriteF32(2.0f);
    expected->WriteU8(1);
    EXPECT_EQ(TestSupport::Written(*out), TestSupport::Written(*expected));
    EXPECT_EQ(TestSupport::Written(*out)[0], 0x38);  // the mask travels little-endian

    object.ClearDirty();
    auto clean = TestSupport::WriteStream();
    object.WriteDelta(*clean);
    // With nothing changed the delta is still a whole mask word of four zero bytes, so the reader
    // has something to read.
    EXPECT_EQ(TestSupport::Written(*clean), (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(object.Flags() & 0xe1u, 0u);
}

TEST_F(Placement, ClearBlockingMovesTheObjectToTheOtherBucket)
{
    Positioned& object = Place(L"blocking = true", {30, 30});
    EXPECT_EQ(map_.BucketSize(1, 1, Terrain::BucketKind::Blocking), 1u);
    // The bucket kind follows the blocking flag, so the object must be refiled when the flag
    // changes. The removal below then has to take it out of the new bucket, not the one it started
    // in.
    object.ClearBlocking();
    EXPECT_EQ(map_.BucketSize(1, 1, Terrain::BucketKind::Blocking), 0u);
    EXPECT_EQ(map_.BucketSize(1, 1, Terrain::BucketKind::NotBlocking), 1u);
    object.Object().RequestRemoval();
    EXPECT_EQ(map_.BucketSize(1, 1, Terrain::BucketKind::NotBlocking), 0u);
}

TEST(PositionedMath, RotationsAndDrawnPositions)
{
    EXPECT_FLOAT_EQ(Game::ReduceRotation(7.0f), 7.0f - Game::TwoPi);
    // An angle within one turn is left alone, even a negative one.
    EXPECT_FLOAT_EQ(Game::ReduceRotation(-1.0f), -1.0f);
    // Near 1e30 a float cannot show a change as small as one turn, so taking turns off one at a
    // time would never end.
    EXPECT_LT(Game::ReduceRotation(1e30f), Game::TwoPi);
    // A rotation that is not a number becomes 0, so it cannot spread into later angles.
    EXPECT_EQ(Game::ReduceRotation(std::nanf("")), 0.0f);
    // 23 map units span 250 drawn ones, and the half puts the point in the middle of its unit: 0.5
    // x 250 / 23 is about 5.43.
    EXPECT_FLOAT_EQ(Game::CentredDrawnPosition({0, 0}).x, 0.5f * 250.0f / 23.0f);
    EXPECT_FLOAT_EQ(Game::CentredDrawnPosition({23, 46}).y, 46.5f * 250.0f / 23.0f);
    // Facing: towards +y from the origin is 2 pi - atan2(0, -1) = pi.
    EXPECT_NEAR(Game::FacingAngle({0, 0}, {0, 5}), 3.14159265f, 1e-6f);
    // The angle can exceed a full turn: towards +x it is 5 pi / 2, about 7.85. That is why the
    // walk tests reduce it before they compare it with an object's rotation.
    EXPECT_NEAR(Game::FacingAngle({0, 0}, {5, 0}), Game::TwoPi + 3.14159265f / 2.0f, 1e-5f);
}
