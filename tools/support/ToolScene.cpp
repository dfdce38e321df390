// Hand-made scenes for the tools.
#include "support/ToolScene.h"

#include "terrain/TestMap.h"

#include <charconv>
#include <climits>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace Tools {

// The whole text must be the number: "12x", " 12", "+12" and an empty text all give none, as does
// a value too large for 64 bits.
std::optional<int64_t> ParseInteger(const std::string& text, int64_t low, int64_t high)
{
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) return std::nullopt;
    return value;
}

Scene ReadScene(const std::string& path, const std::function<bool(const std::string&)>& acceptWord)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::invalid_argument("cannot open the file");
    Scene scene;
    scene.map = Terrain::ReadTestMap(in);
    std::string line;
    // The count starts where ReadTestMap left the stream and includes blank lines, so the number
    // in a message is not the line of the file.
    for (size_t number = 1; std::getline(in, line); ++number) {
        // The file is opened in binary, so a Windows line end can leave its '\r' here.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        std::istringstream fields(line);
        std::string id, x, y, size, team;
        fields >> id >> x >> y >> size >> team;
        // A missing field stays an empty string, which ParseInteger refuses, so a short line fails
        // with the same message as a malformed one. The ranges also keep the narrowing casts below
        // from changing a value.
        const auto pid = ParseInteger(id, 0, UINT32_MAX);
        const auto px = ParseInteger(x, INT32_MIN, INT32_MAX), py = ParseInteger(y, INT32_MIN, INT32_MAX);
        const auto ps = ParseInteger(size, -1, 15), pt = ParseInteger(team, 0, 255);
        const std::string where = "object line " + std::to_string(number) + ": ";
        if (!pid || !px || !py || !ps || !pt) throw std::invalid_argument(where + "expected ID X Y SIZE TEAM");
        std::vector<std::string> words;
        for (std::string word; fields >> word;) {
            if (!acceptWord) throw std::invalid_argument(where + "expected ID X Y SIZE TEAM");
            if (!acceptWord(word)) throw std::invalid_argument(where + "unknown word \"" + word + "\"");
            words.push_back(word);
        }
        const Utility::Point p{int32_t(*px), int32_t(*py)};
        // Checked before the object is built, so none is ever placed on a tile outside the map.
        if (!scene.map->Contains(p.x, p.y)) throw std::invalid_argument(where + "outside the map");
        // The object is built on the map itself, not on the Scene; the map sits behind a
        // unique_ptr, so its address holds when the Scene is returned.
        scene.objects.push_back(
            std::make_unique<SceneObject>(*scene.map, uint32_t(*pid), p, int32_t(*ps), uint8_t(*pt)));
        scene.objects.back()->words = std::move(words);
    }
    return scene;
}

}  // namespace Tools
