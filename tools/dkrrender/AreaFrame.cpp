// An area drawn through the renderer's frame.
#include "AreaFrame.h"

#include "objects/Animated.h"
#include "objects/Positioned.h"
#include "objects/WorldObjectFactory.h"
#include "platform/Text.h"
#include "terrain/Doodads.h"
#include "terrain/TileMap.h"

#include <algorithm>

#include <limits>
#include <stdexcept>

namespace Scenes {

// Tests each world unit of the map in turn and remembers the closest one that passes, so the
// result does not depend on how walkable ground is connected. A map with no rows or columns gives
// none.
std::optional<Utility::Point> FindPlayerStart(const Terrain::TileMap& map)
{
    // Widened to 64 bits before multiplying, as the doubled offsets are squared further down.
    const int64_t width = int64_t(map.Width()) * Terrain::TileUnits, height = int64_t(map.Height()) * Terrain::TileUnits;
    std::optional<Utility::Point> best;
    int64_t bestDistance = std::numeric_limits<int64_t>::max();
    for (int64_t y = 0; y < height; ++y) {
        for (int64_t x = 0; x < width; ++x) {
            // Twice the offset from the middle, so that odd sizes stay whole.
            const int64_t dx = 2 * x + 1 - width, dy = 2 * y + 1 - height;
            // Squared distance orders units as the true distance would, without a root. With width
            // 4, x = 1 gives dx = -1 and x = 2 gives dx = 1, so both middle columns are equally
            // near.
            const int64_t distance = dx * dx + dy * dy;
            // Using >= keeps the first unit found among equals. Layer 0 is read only for a unit
            // that would improve on the best, and a value of 0 there rules it out.
            if (distance >= bestDistance || map.GetGridLayerValue(int32_t(x), int32_t(y), 0) == 0) continue;
            bestDistance = distance;
            best = Utility::Point{int32_t(x), int32_t(y)};
        }
    }
    return best;
}

AreaFrame::AreaFrame(Platform::Device& device, const Data::RowRef<Data::WorldAreas_Row>& area, uint32_t seed,
                     const Settings::DisplaySettings& settings, const std::vector<ExtraDoodad>& doodads,
                     const Stats::SortedStatList& areaStats)
    : camera_(InGame::kDefaultCameraOffset)
{
    frame_ = std::make_unique<FrameRenderer>(device, settings, 0xFF000000u);
    world_ = std::make_unique<InGame::ClientWorld>();
    world_->SetDevice(&device);
    world_->LoadArea(area, seed, areaStats);
    InGame::ClientTileMap* map = world_->GetClientTileMap();
    const std::optional<Utility::Point> start = map != nullptr ? FindPlayerStart(*map) : std::nullopt;
    // A world without a tile map ends here too, so map can be dereferenced from now on.
    if (!start) throw std::runtime_error("the area has no walkable place to start at");
    start_ = *start;
    // AddDoodad counts offsets from start_, so the start has to be known first; the active window
    // is updated afterwards so that it takes in the extra doodads as well.
    for (const ExtraDoodad& doodad : doodads) AddDoodad(doodad);
    // The objects in the window around the start wake and join the scene with the world.
    map->UpdateActiveWindow(start_.x, start_.y);
    world_->ChooseAreaEnvironment(InGame::ClientWorld::kNoEnvironment);

    // As the in-game state enters the area: the camera takes the environment's planes,
    // the scene the camera and the world, and the camera is placed on the start at once.
    const Renderer::CameraSettings& planes = world_->Environment().camera;
    camera_.nearPlane = planes.nearClip;
    camera_.farPlane = planes.farClip;
    const Platform::SurfaceDescription back = device.BackBuffer();
    camera_.SetViewport(back.width, back.height);
    Renderer::Scene& scene = frame_->Renderer().GetScene();
    scene.SetCamera(&camera_);
    scene.SetWorld(world_.get());
    const Utility::PointF at = Game::CentredDrawnPosition(start_);
    const float ground = map->GetHeightAt(at.x, at.y);
    // Up is -z in render space, so a ground height of 50 becomes a target z of -50.
    camera_.Update({at.x, at.y, -ground}, InGame::kDefaultCameraOffset, 0);
}

void AreaFrame::AddDoodad(const ExtraDoodad& doodad)
{
    InGame::ClientTileMap& map = *world_->GetClientTileMap();
    const Utility::Point at{start_.x + doodad.offset.x, start_.y + doodad.offset.y};
    if (!map.Contains(at.x, at.y)) throw std::runtime_error("the doodad's place lies outside the map");
    Terrain::DoodadPlacement placement =
        Terrain::MakeDoodadPlacement(doodad.file, Terrain::DoodadObjectTypePath, at.x, at.y, 0, 0.0f, 1.0f);
    std::copy(doodad.tint.begin(), doodad.tint.end(), placement.tint);
    Game::WorldObjectFactory objects(*world_);
    // The map gets a plain pointer to a factory on this stack frame, so it has to be cleared on
    // the normal path and the throwing one alike before the factory goes.
    map.objectFactory = &objects;
    Terrain::TileObject* made = nullptr;
    try {
        made = map.SpawnTileObject(placement, true);
    } catch (...) {
        map.objectFactory = nullptr;
        throw;
    }
    map.objectFactory = nullptr;
    // A null object, one that is not Positioned and one without an animated object all end in the
    // same error.
    const auto* positioned = dynamic_cast<const Game::Positioned*>(made);
    const Game::Animated* animated = positioned != nullptr ? Game::GetAnimatedComponent(positioned->Object()) : nullptr;
    if (animated == nullptr || animated->GetAnimatedObject() == nullptr)
        throw std::runtime_error("the doodad " + Platform::Utf8FromWide(doodad.file) + " shows nothing");
}

// The scene holds plain pointers to the world and the camera, so both are detached first. The
// explicit resets then destroy the renderer before the world; the members' own reverse order would
// do the opposite.
AreaFrame::~AreaFrame()
{
    Renderer::Scene& scene = frame_->Renderer().GetScene();
    scene.SetWorld(nullptr);
    scene.SetCamera(nullptr);
    frame_.reset();
    world_.reset();
}

}  // namespace Scenes
