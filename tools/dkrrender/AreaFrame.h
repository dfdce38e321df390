// An area of the content drawn through the renderer's frame the way the in-game state
// draws it: the client world loads the area (terrain, ground materials, decals,
// critters), takes its environment and becomes the scene's world, and the in-game
// camera looks at the player's start from its default offset. The tools and
// benchmarks have no server to place a player: the start is the walkable world unit
// nearest the middle of the map.
#pragma once

#include "FrameRenderer.h"

#include "data/WorldAreas.h"
#include "ingame/ClientWorld.h"
#include "renderer/Camera.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Scenes {

// The walkable world unit nearest the middle of the map (ties: the first in rows from
// the top); none when no unit is walkable.
std::optional<Utility::Point> FindPlayerStart(const Terrain::TileMap& map);

// A doodad of a file placed at the start moved by `offset` world units, drawn in the tint.
struct ExtraDoodad {
    Utility::Point offset;
    std::array<float, 4> tint{1.0f, 1.0f, 1.0f, 1.0f};
    std::wstring file;
};

class AreaFrame {
public:
    // Loads the area into a client world for the device (object types registered by
    // the caller), places the extra doodads as generation places the area's own, and sets
    // the renderer up with the display settings. Errors: the content's and the
    // generation's exceptions, std::runtime_error for a failed device call, an area
    // without a walkable unit, a doodad outside the map or one whose file shows nothing.
    // The area stats are the server's (a labyrinth, a larger area).
    AreaFrame(Platform::Device& device, const Data::RowRef<Data::WorldAreas_Row>& area, uint32_t seed,
              const Settings::DisplaySettings& settings = {}, const std::vector<ExtraDoodad>& doodads = {},
              const Stats::SortedStatList& areaStats = {});
    ~AreaFrame();
    AreaFrame(const AreaFrame&) = delete;
    AreaFrame& operator=(const AreaFrame&) = delete;

    FrameRenderer& Frame() { return *frame_; }
    InGame::ClientWorld& World() { return *world_; }
    Renderer::PerspectiveCamera& Camera() { return camera_; }
    // World units.
    Utility::Point Start() const { return start_; }

private:
    void AddDoodad(const ExtraDoodad& doodad);

    std::unique_ptr<FrameRenderer> frame_;
    std::unique_ptr<InGame::ClientWorld> world_;
    Renderer::PerspectiveCamera camera_;
    Utility::Point start_;
};

}  // namespace Scenes
