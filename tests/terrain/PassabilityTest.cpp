// The passability layers: their packing, line tests, saving and restoring rectangles,
// hull stamping, and maps read from text.
#include "terrain/TestMap.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using Terrain::TileMap;
using Utility::Point;

TEST(Passability, TwoUnitsPerByteLowNibbleFirstAndZeroOutside)
{
    TileMap narrow(1, 1);
    // 23 units: 12 bytes a row, the last high nibble holds no unit.
    EXPECT_EQ(narrow.CopyPassabilityRect({0, 0, 23, 1}).size(), 24u);
    narrow.SetGridLayerValue(21, 0, 0, 3);
    narrow.SetGridLayerValue(22, 0, 0, 9);
    // The odd left edge widens to the byte that holds units 20 and 21: the low nibble is the
    // untouched 5 and the high one the 3, so 0x35. Unit 22 gives 0x59 with the spare nibble. The
    // last two bytes are the same span in layer 1, which follows layer 0.
    EXPECT_EQ(narrow.CopyPassabilityRect({21, 0, 23, 1}), (std::vector<uint8_t>{0x35, 0x59, 0x55, 0x55}));
    // Unit 23 would fall in the spare nibble, which holds 5, so reading 0 there shows that the
    // bounds go by units and not by bytes.
    for (const Point p : {Point{-1, 0}, Point{23, 0}, Point{0, -1}, Point{0, 23}})
        EXPECT_EQ(narrow.GetGridLayerValue(p.x, p.y, 0), 0) << p.x << "," << p.y;
}

TEST(Passability, CopyAndBlitGiveBackExactlyTheRectangle)
{
    TileMap map(2, 2);
    // The two layers get different patterns, so a copy that mixed up layers, rows or nibbles would
    // be noticed.
    for (int32_t y = 0; y < 46; ++y)
        for (int32_t x = 0; x < 46; ++x) {
            map.SetGridLayerValue(x, y, 0, static_cast<uint8_t>((x * 7 + y) % 16));
            map.SetGridLayerValue(x, y, 1, static_cast<uint8_t>((x + y * 3) % 16));
        }
    // Restored after each rectangle, so the second starts from the same pattern as the first.
    const std::vector<uint8_t> everything = map.CopyPassabilityRect({0, 0, 46, 46});
    // Odd edges, and a rectangle reaching past the map (clipped alike both ways).
    for (const Utility::IntRect rect : {Utility::IntRect{3, 5, 10, 9}, Utility::IntRect{-4, 40, 7, 60}}) {
        const std::vector<uint8_t> saved = map.CopyPassabilityRect(rect);
        // Overwrites the whole map between saving and restoring, so that the values read below can
        // only come from the saved bytes.
        for (int32_t y = 0; y < 46; ++y)
            for (int32_t x = 0; x < 46; ++x) map.BlockUnit(x, y, x % 2);
        EXPECT_TRUE(map.BlitPassabilityRect(rect, saved));
        // The second rectangle is clipped to (0, 40) up to (7, 46), and the expected values are
        // worked out from these corners.
        const Utility::IntRect r = map.ClipToMap(rect);
        EXPECT_EQ(map.GetGridLayerValue(r.left, r.top, 0), (r.left * 7 + r.top) % 16);
        EXPECT_EQ(map.GetGridLayerValue(r.right - 1, r.bottom - 1, 1), (r.right - 1 + (r.bottom - 1) * 3) % 16);
        // The first unit past the bytes written (odd x is blocked only in layer 1).
        EXPECT_EQ(map.GetGridLayerValue(r.right + 2 - r.right % 2, r.top, 0), 0);
        map.BlitPassabilityRect({0, 0, 46, 46}, everything);
    }
    EXPECT_TRUE(map.CopyPassabilityRect({50, 0, 60, 10}).empty());
    // Four units are 2 bytes a row, so 4 rows in 2 layers need 16 bytes. Three are refused, and
    // the comparison below shows that nothing was written before the refusal.
    EXPECT_FALSE(map.BlitPassabilityRect({0, 0, 4, 4}, {1, 2, 3}));
    EXPECT_EQ(map.CopyPassabilityRect({0, 0, 46, 46}), everything);
}

TEST(Passability, LineTests)
{
    auto map = Terrain::TestMapBuilder(2, 2).Wall({20, 10, 21, 11}, false, true).Build();
    // The wall's layer-1 unit and its neighbours (value 1).
    EXPECT_TRUE(map->IsLineUnobstructed(1, 1, {10, 10}, {30, 10}));
    EXPECT_FALSE(map->IsLineUnobstructed(1, 0, {10, 10}, {30, 10}));
    EXPECT_FALSE(map->IsLineUnobstructed(1, 1, {10, 12}, {30, 12}));
    EXPECT_TRUE(map->IsLineUnobstructed(2, 1, {10, 11}, {30, 11}));
    EXPECT_TRUE(map->PassesLine(1, 5, {10, 30}, {30, 40}));
    // One point: that point alone.
    EXPECT_TRUE(map->IsLineUnobstructed(1, 1, {20, 10}, {20, 10}));
    EXPECT_FALSE(map->IsLineUnobstructed(1, 1, {21, 10}, {21, 10}));
    // Lines leaving the map are blocked where they leave.
    EXPECT_TRUE(map->IsLineUnobstructed(1, 0, {10, 10}, {-5, 10}));
    // Each difference is about two billion, which just fits in 32 bits, while twice that or a
    // product of the two does not. The line test has to cope with such ends without overflowing.
    EXPECT_FALSE(map->IsLineUnobstructed(0, 0, {10, 10}, {-2000000000, 2000000000}));

    // Both directions stop five units from the wall at (20, 10), the distance at which a unit has
    // its full value of 5 again.
    EXPECT_EQ(map->FindLastOpenPointOnLine({10, 10}, {30, 10}), (Point{15, 10}));
    EXPECT_EQ(map->FindLastOpenPointOnLine({30, 10}, {10, 10}), (Point{25, 10}));
    // When the line starts right beside the wall, the start itself is returned, so a caller gets a
    // point in any case. With nothing in the way, as below, it is the end.
    EXPECT_EQ(map->FindLastOpenPointOnLine({21, 10}, {30, 10}), (Point{21, 10}));
    EXPECT_EQ(map->FindLastOpenPointOnLine({10, 30}, {12, 40}), (Point{12, 40}));
}

TEST(Passability, StampingACoveredPointLowersItsSquare)
{
    // A sliver of a triangle around (0, 0) covers that one unit.
    const std::vector<Terrain::HullTriangle> point{{-0.2f, -0.2f, -0.2f, 0.3f, 0.3f, -0.2f}};
    struct Case {
        bool walk;
        uint8_t layer0, layer1;
    };
    // A walk hull blocks layer 0 alone and leaves layer 1 at 5, while a projectile hull blocks
    // both layers.
    for (const Case c : {Case{true, 0, 5}, Case{false, 0, 0}}) {
        TileMap map(2, 2);
        Terrain::HullStamp stamp;
        (c.walk ? stamp.walk : stamp.projectile) = &point;
        stamp.position = {10, 10};
        map.StampObjectHull(stamp);
        EXPECT_EQ(map.GetGridLayerValue(10, 10, 0), c.layer0);
        EXPECT_EQ(map.GetGridLayerValue(10, 10, 1), c.layer1);
        EXPECT_EQ(map.GetGridLayerValue(9, 9, 0), 1);
        EXPECT_EQ(map.GetGridLayerValue(11, 10, 0), 1);
        // The value is the larger of the two axis distances, up to 5: (14, 6) is 4 away on both
        // axes and gets 4, not the 5.6 of a straight line. This is what makes the lowered area a
        // square.
        EXPECT_EQ(map.GetGridLayerValue(14, 6, 0), 4);
        EXPECT_EQ(map.GetGridLayerValue(15, 10, 0), 5);
        EXPECT_EQ(map.GetGridLayerValue(10, 11, 0), 1);
    }
    // Turned a quarter and mirrored, a hull of the right winding still covers units.
    const std::vector<Terrain::HullTriangle> wedge{{0, 0, 0, 4, 4, 0}};
    // Mirroring reverses the order in which the triangle's corners run, so the fill must cover
    // units in both cases and not just for one winding.
    for (const bool mirrored : {false, true}) {
        TileMap map(2, 2);
        Terrain::HullStamp stamp;
        stamp.walk = &wedge;
        stamp.position = {20, 20};
        stamp.angle = 1.5707964f;
        stamp.mirrored = mirrored;
        map.StampObjectHull(stamp);
        // (0, 4) turns to (-4, 0), and (4, 0) to (0, 4), or to (0, -4) when mirrored.
        EXPECT_EQ(map.GetGridLayerValue(19, mirrored ? 18 : 21, 0), 0) << mirrored;
        // The unit on the opposite side lies outside the triangle. Being near it lowers its value,
        // so the check asks for more than 0 and not for 5.
        EXPECT_GT(map.GetGridLayerValue(19, mirrored ? 21 : 18, 0), 0) << mirrored;
        EXPECT_GT(map.GetGridLayerValue(21, 20, 0), 0) << mirrored;
    }
}

TEST(TestMaps, ReadFromHexRows)
{
    // One cell is 23 units wide and 23 high, so these rows make a 1 x 1 map. Layer 0 is open
    // except for column 3, and layer 1 holds 15 everywhere.
    std::string row0(23, '5'), row1(23, 'f');
    row0[3] = '0';
    std::string text;
    // Layer 0 ends its rows with a carriage return and layer 1 does not, so both line endings have
    // to be accepted.
    for (int i = 0; i < 23; ++i) text += row0 + "\r\n";
    text += "\n";
    for (int i = 0; i < 23; ++i) text += row1 + "\n";
    text += "\nrest\n";
    std::istringstream in(text);
    const auto map = Terrain::ReadTestMap(in);
    EXPECT_EQ(map->Width(), 1);
    EXPECT_EQ(map->GetGridLayerValue(3, 22, 0), 0);
    EXPECT_EQ(map->GetGridLayerValue(4, 22, 0), 5);
    EXPECT_EQ(map->GetGridLayerValue(4, 22, 1), 15);
    std::string rest;
    // The reader takes the blank line that ends layer 1 and nothing more, so the caller can go on
    // reading from the same stream.
    EXPECT_TRUE(std::getline(in, rest));
    EXPECT_EQ(rest, "rest");

    // No rows at all, a row of 22 units, and a single row of the right width where 23 are needed,
    // each with its own message.
    const std::pair<std::string, std::string> bad[] = {
        {"", "line 1: no rows in layer 0"},
        {std::string(22, '5') + "\n", "line 1: a row is not a whole number of cells wide"},
        {row0 + "\n", "line 1: layer 0 is not a whole number of cells high"},
    };
    for (const auto& [input, message] : bad) {
        std::istringstream badIn(input);
        try {
            Terrain::ReadTestMap(badIn);
            // Reached only if the text was accepted, since a thrown error skips it.
            ADD_FAILURE() << message;
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(std::string(error.what()), message);
        }
    }
    std::string wrong = text;
    // Position 5 lies in the first row and g is not a hex digit, so one bad character rejects a
    // map that is otherwise well formed.
    wrong[5] = 'g';
    std::istringstream wrongIn(wrong);
    EXPECT_THROW(Terrain::ReadTestMap(wrongIn), std::invalid_argument);
}

}  // namespace
