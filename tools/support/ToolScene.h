// Hand-made scenes for the tools: a tile map in the test-map text form, then a blank
// line and one object per line, "ID X Y SIZE TEAM" followed by words that the tool
// gives meaning to.
#pragma once

#include "objects/pathing/Occupancy.h"
#include "terrain/TileMap.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Tools {

// A whole number of the text in [low, high], or none.
std::optional<int64_t> ParseInteger(const std::string& text, int64_t low, int64_t high);

class SceneObject : public Game::StandingOccupant {
public:
    SceneObject(Terrain::TileMap& map, uint32_t id, Utility::Point position, int32_t size, uint8_t team)
        : StandingOccupant(map, position, size, team), id(id)
    {
    }
    uint32_t id;
    std::vector<std::string> words;
};

struct Scene {
    std::unique_ptr<Terrain::TileMap> map;
    std::vector<std::unique_ptr<SceneObject>> objects;
};

// std::invalid_argument for anything unreadable, naming the object line. A word is
// refused ("unknown word") unless `acceptWord` takes it; without one no words are
// taken.
Scene ReadScene(const std::string& path, const std::function<bool(const std::string&)>& acceptWord = {});

}  // namespace Tools
