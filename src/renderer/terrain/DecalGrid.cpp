// The decal grid's cells, window and batch pool.
#include "renderer/terrain/DecalGrid.h"

#include "Resource/D3DError.h"
#include "app/MathHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Renderer {

using namespace Platform;

// Sorts decals into map cells and, inside a cell, into one group per material, while GPU batches
// go only to groups in a window of cells around the focus. AddDecal works with or without a
// device. Attach and SetFocus hand batches to the groups that need them, and Detach drops them but
// keeps decals and window, so a later Attach can rebuild. Batches from cells leaving the window
// wait in a pool that TakeBatch empties before making new ones. Both sizes are at least 1, so the
// grid has a cell even for an empty map.
DecalGrid::DecalGrid(const Mesh::GroundGeometryProvider& ground, int32_t mapWidth, int32_t mapHeight)
    : ground_(ground), width_(std::max(mapWidth, 0) / 4 + 1), height_(std::max(mapHeight, 0) / 4 + 1),
      cells_(size_t(width_) * size_t(height_))
{
}

DecalGrid::~DecalGrid() { Detach(); }

std::pair<int32_t, uint16_t> DecalGrid::AddDecal(const Mesh::Decal& decal)
{
    const uint16_t id = nextId_++;
    // A position that is no number lies in no cell.
    if (!std::isfinite(decal.x) || !std::isfinite(decal.y)) return {-1, id};
    // Truncated towards zero: -0.5 still lands in cell 0.
    const int32_t cx = Utility::CheckedFloatToInt<int32_t>(double(decal.x * 0.001f));
    const int32_t cy = Utility::CheckedFloatToInt<int32_t>(double(decal.y * 0.001f));
    if (cx < 0 || cy < 0 || cx >= width_ || cy >= height_) return {-1, id};
    // Row by row: with a width of 25, cell (3, 2) is 3 + 2 * 25 = 53.
    const int32_t index = cx + cy * width_;
    std::vector<Mesh::DecalGroup>& groups = cells_[size_t(index)];
    auto group = std::find_if(groups.begin(), groups.end(),
                              [&](const Mesh::DecalGroup& g) { return g.material == decal.material; });
    if (group == groups.end()) {
        groups.emplace_back(decal.material);
        // Taken afresh because emplace_back may move the groups and leave older iterators
        // dangling.
        group = groups.end() - 1;
        // Groups already in the window got their batch from Attach or SetFocus; a new one must get
        // it here. Outside the window it waits for SetFocus.
        if (device_ != nullptr && window_.Contains(cx, cy)) group->Rebuild(timeSource_, tree_, TakeBatch());
    }
    group->AddDecal(decal, id);
    return {index, id};
}

void DecalGrid::Attach(Device& device, const float* timeSource, CullingQuadtree* tree)
{
    // Pooled and held batches were made with the previous device and index buffer, so none may
    // survive into the new attachment.
    Detach();
    const HRESULT result =
        device.CreateIndexBuffer(Mesh::kDecalCapacity * 2, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                 sharedIndices_.Receive());
    if (result != D3D_OK) throw Resource::MakeD3DError(result, L"Renderer\\DecalGrid", __LINE__, L"DecalGrid");
    void* data = nullptr;
    if (sharedIndices_->Lock(0, Mesh::kDecalCapacity * 2, &data, 0) == D3D_OK) {
        // Entry i holds i. The 16-bit counter ends this loop only while kDecalCapacity is at most
        // 65535.
        for (uint16_t i = 0; i < Mesh::kDecalCapacity; ++i) std::memcpy(static_cast<uint8_t*>(data) + i * 2, &i, 2);
        sharedIndices_->Unlock();
    }
    // Set before the loop below, since GiveBatches and TakeBatch read these members.
    device_ = &device;
    timeSource_ = timeSource;
    tree_ = tree;
    for (int32_t y = window_.y0; y < window_.y1; ++y)
        for (int32_t x = window_.x0; x < window_.x1; ++x) GiveBatches(x, y);
}

void DecalGrid::Detach()
{
    pool_.clear();
    for (std::vector<Mesh::DecalGroup>& groups : cells_)
        for (Mesh::DecalGroup& group : groups) group.batch.reset();
    device_ = nullptr;
    timeSource_ = nullptr;
    tree_ = nullptr;
    sharedIndices_.Reset();
}

void DecalGrid::SetFocus(int32_t tileX, int32_t tileY)
{
    CellWindow next;
    // Tile 50 lies in cell 12 and gives cells 10 to 14; tile 0 gives only 0 to 2 after clamping.
    next.x0 = std::clamp(tileX / 4 - 2, 0, width_);
    next.x1 = std::clamp(tileX / 4 + 3, 0, width_);
    next.y0 = std::clamp(tileY / 4 - 2, 0, height_);
    next.y1 = std::clamp(tileY / 4 + 3, 0, height_);
    if (next == window_) return;
    if (device_ != nullptr) {
        // Cells leaving the window give up their batches first, so the cells entering it can reuse
        // them. Cells in both windows keep theirs.
        for (int32_t y = window_.y0; y < window_.y1; ++y)
            for (int32_t x = window_.x0; x < window_.x1; ++x)
                if (!next.Contains(x, y)) ReturnBatches(x, y);
        for (int32_t y = next.y0; y < next.y1; ++y)
            for (int32_t x = next.x0; x < next.x1; ++x)
                if (!window_.Contains(x, y)) GiveBatches(x, y);
    }
    // Replaced last, because both loops compare the old window with the new one.
    window_ = next;
}

// Needs an attached device when the pool is empty.
std::unique_ptr<Mesh::DecalBatch> DecalGrid::TakeBatch()
{
    if (!pool_.empty()) {
        std::unique_ptr<Mesh::DecalBatch> batch = std::move(pool_.back());
        pool_.pop_back();
        return batch;
    }
    return std::make_unique<Mesh::DecalBatch>(*device_, ground_, sharedIndices_.Get());
}

void DecalGrid::GiveBatches(int32_t cellX, int32_t cellY)
{
    for (Mesh::DecalGroup& group : cells_[size_t(cellX + cellY * width_)])
        group.Rebuild(timeSource_, tree_, TakeBatch());
}

void DecalGrid::ReturnBatches(int32_t cellX, int32_t cellY)
{
    for (Mesh::DecalGroup& group : cells_[size_t(cellX + cellY * width_)])
        if (auto batch = group.TakeBatch()) pool_.push_back(std::move(batch));
}

}  // namespace Renderer
