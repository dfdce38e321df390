// Hand-made tile maps.
#include "terrain/TestMap.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace Terrain {

// Builds small tile maps from code or from text. The builder starts from an open map and Wall
// blocks rectangles into it unit by unit, while ReadTestMap takes both layers as hex digits and
// stores each digit directly as the unit's value. The text path reads both layers whole before it
// creates the map, so the sizes are known and checked first, and its complaints leave through Fail
// with a line number.
TestMapBuilder::TestMapBuilder(int32_t widthTiles, int32_t heightTiles)
    : map_(std::make_unique<TileMap>(widthTiles, heightTiles))
{
}

TestMapBuilder& TestMapBuilder::Wall(const Utility::IntRect& rect, bool walking, bool projectile)
{
    // A wall may be given past the border: the loops run over the clipped rectangle only, and do
    // nothing when that is empty.
    const Utility::IntRect r = map_->ClipToMap(rect);
    for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x) {
            if (walking) map_->BlockUnit(x, y, 0);
            if (projectile) map_->BlockUnit(x, y, 1);
        }
    return *this;
}

namespace {

[[noreturn]] void Fail(size_t line, const std::string& what)
{
    throw std::invalid_argument("line " + std::to_string(line) + ": " + what);
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The rows of one layer, up to a blank line or the end.
std::vector<std::string> ReadLayer(std::istream& in, size_t& lineNumber)
{
    std::vector<std::string> rows;
    std::string line;
    while (std::getline(in, line)) {
        ++lineNumber;
        // Text with CR LF line ends must lose the CR before the test below, or the blank separator
        // would not look empty and both layers would run together.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) break;
        rows.push_back(line);
    }
    return rows;
}

}  // namespace

std::unique_ptr<TileMap> ReadTestMap(std::istream& in)
{
    size_t lineNumber = 0;
    const std::vector<std::string> layer0 = ReadLayer(in, lineNumber);
    const size_t firstLayer1Line = lineNumber + 1;
    const std::vector<std::string> layer1 = ReadLayer(in, lineNumber);
    if (layer0.empty()) Fail(1, "no rows in layer 0");
    const size_t width = layer0.front().size();
    const size_t height = layer0.size();
    if (width % TileUnits != 0) Fail(1, "a row is not a whole number of cells wide");
    if (height % TileUnits != 0) Fail(height, "layer 0 is not a whole number of cells high");
    // Beyond this the map would not be a test map any more.
    if (width / TileUnits > 256 || height / TileUnits > 256) Fail(1, "the map is larger than 256 x 256 cells");
    if (layer1.size() != height) Fail(firstLayer1Line, "layer 1 does not have as many rows as layer 0");
    auto map = std::make_unique<TileMap>(static_cast<int32_t>(width / TileUnits),
                                         static_cast<int32_t>(height / TileUnits));
    for (uint32_t layer = 0; layer < TileMap::LayerCount; ++layer) {
        const std::vector<std::string>& rows = layer == 0 ? layer0 : layer1;
        const size_t first = layer == 0 ? 1 : firstLayer1Line;
        for (size_t y = 0; y < rows.size(); ++y) {
            // Checked before the digits, since the inner loop indexes every row up to the width of
            // the first.
            if (rows[y].size() != width) Fail(first + y, "the row is not as wide as the first");
            for (size_t x = 0; x < width; ++x) {
                const int value = HexValue(rows[y][x]);
                if (value < 0) Fail(first + y, "not a hex digit");
                map->SetGridLayerValue(static_cast<int32_t>(x), static_cast<int32_t>(y), layer,
                                       static_cast<uint8_t>(value));
            }
        }
    }
    return map;
}

}  // namespace Terrain
