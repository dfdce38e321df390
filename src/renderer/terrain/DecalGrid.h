// The decal grid: every ground decal of an area in square cells of 1000 render units,
// with draw data (batches, pooled and reused) only for the 5 x 5 cells around the focus.
#pragma once

#include "Mesh/DecalBatch.h"
#include "platform/Device.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Renderer {

// Cells [x0, x1) x [y0, y1).
struct CellWindow {
    int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    bool Contains(int32_t x, int32_t y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
    friend bool operator==(const CellWindow&, const CellWindow&) = default;
};

class DecalGrid {
public:
    // Map size in tiles; a cell is four tiles.
    DecalGrid(const Mesh::GroundGeometryProvider& ground, int32_t mapWidth, int32_t mapHeight);
    ~DecalGrid();
    DecalGrid(const DecalGrid&) = delete;
    DecalGrid& operator=(const DecalGrid&) = delete;

    // (cell index, decal id); cell -1 for a position off the grid (the id is used up).
    std::pair<int32_t, uint16_t> AddDecal(const Mesh::Decal& decal);
    // Makes the shared index buffer and gives every group in the window a batch, whose
    // draw call goes into `tree` (none without one).
    void Attach(Platform::Device& device, const float* timeSource, CullingQuadtree* tree = nullptr);
    void Detach();
    // The window follows a tile: cells [x/4 - 2, x/4 + 3) x [y/4 - 2, y/4 + 3), clamped.
    void SetFocus(int32_t tileX, int32_t tileY);

    const CellWindow& Window() const { return window_; }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    const std::vector<Mesh::DecalGroup>& Cell(int32_t index) const { return cells_[size_t(index)]; }
    size_t PooledBatches() const { return pool_.size(); }
    Platform::IDirect3DIndexBuffer9* SharedIndices() const { return sharedIndices_.Get(); }

private:
    std::unique_ptr<Mesh::DecalBatch> TakeBatch();
    void GiveBatches(int32_t cellX, int32_t cellY);
    void ReturnBatches(int32_t cellX, int32_t cellY);

    const Mesh::GroundGeometryProvider& ground_;
    Platform::ComPtr<Platform::IDirect3DIndexBuffer9> sharedIndices_;
    CellWindow window_;
    int32_t width_;
    int32_t height_;
    std::vector<std::vector<Mesh::DecalGroup>> cells_;
    std::vector<std::unique_ptr<Mesh::DecalBatch>> pool_;
    Platform::Device* device_ = nullptr;
    const float* timeSource_ = nullptr;
    CullingQuadtree* tree_ = nullptr;
    uint16_t nextId_ = 1;
};

}  // namespace Renderer
