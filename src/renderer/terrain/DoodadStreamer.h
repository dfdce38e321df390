// Ground doodad streaming: the doodads of the doodad layers are placed per group of
// 3 x 3 tiles, only for the 7 x 7 groups around the player; the draw objects of groups
// that leave are kept per layer and reused for groups that enter. Each placed group may
// carry a grass disturbance that bends its grass where characters move.
#pragma once

#include "platform/Device.h"
#include "renderer/DrawCalls.h"
#include "renderer/terrain/DecalGrid.h"
#include "renderer/terrain/DoodadLayer.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace Terrain {
struct SubTile;
}

namespace Renderer {

// Tiles along a side of a doodad group.
inline constexpr int32_t kDoodadGroupTiles = 3;

class Scene;

// A tile as the doodad placement sees it: its sub-tile (flag and height grids; null where
// there is no tile), orientation 0-7 and storey.
struct DoodadTile {
    const Terrain::SubTile* subTile = nullptr;
    uint32_t orientation = 0;
    int32_t storey = 0;
};

// What the client tile map tells the streamer: the doodad layer of a tile corner (null
// for none), and the tile of a cell for the placement (a view without tiles answers none
// everywhere, and the placement then places nothing).
class GroundLayoutView {
public:
    virtual Resource::Handle<DoodadLayer> DoodadLayerAt(int32_t x, int32_t y) const = 0;
    virtual DoodadTile DoodadTileAt(int32_t /*x*/, int32_t /*y*/) const { return {}; }

protected:
    ~GroundLayoutView() = default;
};

// The doodads of one layer in one group: a dynamic vertex buffer of the layer's copies,
// the range of the layer's shared index buffer and the draw call.
class DoodadGroupDrawObject {
public:
    // Room for every copy of the layer; Resource::D3DError when the device refuses it.
    DoodadGroupDrawObject(Resource::Handle<DoodadLayer> layer, Platform::Device& device);
    ~DoodadGroupDrawObject();
    DoodadGroupDrawObject(const DoodadGroupDrawObject&) = delete;
    DoodadGroupDrawObject& operator=(const DoodadGroupDrawObject&) = delete;

    // Replaces the draw call by a "doodad" one over the range and vertices, with the
    // layer's material and its effective blend mode, boxed by `box`, in the tree.
    void CreateDrawCall(const BoundingBox& box, CullingQuadtree& tree);
    void ReleaseDrawCall() { drawCall.reset(); }

    Resource::Handle<DoodadLayer> layer;
    Platform::ComPtr<Platform::IDirect3DVertexBuffer9> vertexBuffer;
    IndexBufferParameter range;
    VertexBufferParameter vertices;
    MatrixParameter world;
    std::unique_ptr<DrawCalls::StaticMeshDrawCall> drawCall;
};

// Fills a draw object for the group whose first tile is (tileX, tileY), from the 4 x 4
// corners (row-major) that use its layer, and makes its draw call in the tree; true
// when anything was placed.
using DoodadPlacer = std::function<bool(DoodadGroupDrawObject& object, int32_t tileX, int32_t tileY,
                                        const std::array<uint8_t, 16>& corners, CullingQuadtree& tree)>;

class DoodadStreamer {
public:
    using Group = std::pair<int32_t, int32_t>;

    // Map size in tiles; a group is 3 x 3 tiles.
    DoodadStreamer(const GroundLayoutView& view, int32_t mapWidth, int32_t mapHeight, DoodadPlacer place);
    ~DoodadStreamer();
    DoodadStreamer(const DoodadStreamer&) = delete;
    DoodadStreamer& operator=(const DoodadStreamer&) = delete;

    void Attach(Scene* scene, CullingQuadtree& tree, Platform::Device& device);
    // Drops every draw object and disturbance and clears the window.
    void Detach();
    // Only while attached: the groups [g - 3, g + 4) around the tile's group, clamped.
    void SetFocus(int32_t tileX, int32_t tileY);
    // Disturbances weaken and age; one whose forces are all spent leaves its group.
    void Update(float dt);
    // A disturbance at a point in render units reaches the groups within 80 units.
    void DisturbGrass(float x, float y);
    // The group's disturbance, made and added to its draw calls when it has any.
    DrawCalls::GrassDisturbanceFeature* GetOrCreateDisturbance(const Group& group);

    Scene* GetScene() const { return scene_; }
    const CellWindow& Window() const { return window_; }
    int32_t GroupsWide() const { return groupsWide_; }
    int32_t GroupsHigh() const { return groupsHigh_; }
    const std::multimap<Group, std::unique_ptr<DoodadGroupDrawObject>>& Placed() const { return placed_; }
    const std::map<Group, std::unique_ptr<DrawCalls::GrassDisturbanceFeature>>& Disturbances() const
    {
        return disturbances_;
    }
    size_t IdleObjects() const { return idle_.size(); }

private:
    void Leave(const Group& group);
    void Enter(const Group& group);
    void RemoveDisturbance(const Group& group);

    const GroundLayoutView& view_;
    int32_t groupsWide_;
    int32_t groupsHigh_;
    DoodadPlacer place_;
    Scene* scene_ = nullptr;
    CullingQuadtree* tree_ = nullptr;
    Platform::Device* device_ = nullptr;
    CellWindow window_;
    std::map<Group, std::unique_ptr<DrawCalls::GrassDisturbanceFeature>> disturbances_;
    std::multimap<Group, std::unique_ptr<DoodadGroupDrawObject>> placed_;
    std::multimap<const DoodadLayer*, std::unique_ptr<DoodadGroupDrawObject>> idle_;
};

}  // namespace Renderer
