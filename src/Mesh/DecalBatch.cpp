// Decal geometry: the ground triangles under a decal's square, clipped by edge and
// centre tests and written with the decal's texture coordinates.
#include "Mesh/DecalBatch.h"

#include "Mesh/MeshFiles.h"
#include "Resource/D3DError.h"
#include "app/MathHelpers.h"
#include "app/Random.h"
#include "platform/Bytes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace Mesh {

using namespace Platform;

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();

Renderer::BoundingBox EmptyBox()
{
    Renderer::BoundingBox box;
    box.values = {kInfinity, kInfinity, kInfinity, -kInfinity, -kInfinity, -kInfinity};
    return box;
}

float Clamp01(float v) { return std::min(std::max(v, 0.0f), 1.0f); }

void PutFloats(uint8_t*& out, std::initializer_list<float> values)
{
    for (float v : values) {
        std::memcpy(out, &v, 4);
        out += 4;
    }
}

// What stays the same for every triangle of one decal.
struct Projection {
    float x, y, size, sn, cs, f;
    D3DXVECTOR3 tangent;
    DecalRectangle rect;
    float buildTime, fadeInTime;

    D3DXVECTOR2 Project(const D3DXVECTOR3& p) const
    {
        const float dx = x - p.x;
        const float dy = y - p.y;
        return {(cs * dx + sn * dy) * f, cs * dy - sn * dx};
    }
};

}  // namespace

bool SegmentMeetsSquare(float t, D3DXVECTOR2 p, D3DXVECTOR2 q)
{
    // The part of the segment inside the band |v| <= t must reach |u| <= t, and the
    // same with the axes exchanged.
    for (int axis = 0; axis < 2; ++axis) {
        if (p.y > q.y) std::swap(p, q);
        const float du = q.x - p.x;
        const float dv = q.y - p.y;
        const float k1 = Clamp01((t - p.y) / dv);
        const float k2 = Clamp01((q.y + t) / dv);
        const float a = p.x + du * k1;
        const float b = q.x - du * k2;
        if (std::min(a, b) > t || std::max(a, b) < -t) return false;
        std::swap(p.x, p.y);
        std::swap(q.x, q.y);
    }
    return true;
}

bool OriginInTriangle(const D3DXVECTOR2& a, const D3DXVECTOR2& b, const D3DXVECTOR2& c)
{
    const D3DXVECTOR2 e1{b.x - c.x, b.y - c.y};
    const D3DXVECTOR2 e2{a.x - c.x, a.y - c.y};
    const D3DXVECTOR2 p{-c.x, -c.y};
    const float d11 = e1.x * e1.x + e1.y * e1.y;
    const float d12 = e1.x * e2.x + e1.y * e2.y;
    const float d22 = e2.x * e2.x + e2.y * e2.y;
    const float q1 = p.x * e1.x + p.y * e1.y;
    const float q2 = p.x * e2.x + p.y * e2.y;
    const float k = 1.0f / (d11 * d22 - d12 * d12);
    const float beta = (d11 * q2 - q1 * d12) * k;
    if (!(beta > 0.0f)) return false;
    const float alpha = (q1 * d22 - q2 * d12) * k;
    return alpha > 0.0f && alpha + beta < 1.0f;
}

namespace {

// Takes each triangle of the piece that the square touches, while there is room.
void ClipTriangles(const GroundPiece& piece, const Projection& p, uint8_t*& out, uint32_t& vertexCount, bool& took)
{
    if (piece.indices == nullptr || piece.stride < 12) return;
    const D3DBUFFER_DESC& vertexDesc = piece.vertices->Desc();
    const D3DBUFFER_DESC& indexDesc = piece.indices->Desc();
    const uint32_t indexSize = indexDesc.Format == D3DFMT_INDEX32 ? 4 : 2;
    void* vertexData = nullptr;
    void* indexData = nullptr;
    if (piece.vertices->Lock(0, vertexDesc.Size, &vertexData, D3DLOCK_READONLY) != D3D_OK) return;
    if (piece.indices->Lock(0, indexDesc.Size, &indexData, D3DLOCK_READONLY) != D3D_OK) {
        piece.vertices->Unlock();
        return;
    }
    const auto* vertices = static_cast<const uint8_t*>(vertexData);
    const auto* indices = static_cast<const uint8_t*>(indexData);
    const uint32_t triangles = indexDesc.Size / indexSize / 3;
    for (uint32_t t = 0; t < triangles && vertexCount < kDecalCapacity; ++t) {
        D3DXVECTOR3 world[3];
        D3DXVECTOR2 local[3];
        bool inside = true;
        for (int k = 0; k < 3; ++k) {
            const uint8_t* at = indices + (size_t(t) * 3 + size_t(k)) * indexSize;
            const uint32_t index = indexSize == 4 ? DecodeBytes<uint32_t>(at, ByteOrder::Little)
                                                  : DecodeBytes<uint16_t>(at, ByteOrder::Little);
            // An index past the ground's vertices names nothing to copy.
            if (uint64_t(index) * piece.stride + 12 > vertexDesc.Size) {
                inside = false;
                break;
            }
            std::memcpy(&world[k], vertices + size_t(index) * piece.stride, 12);
            D3DXVec3TransformCoord(&world[k], &world[k], &piece.world);
            local[k] = p.Project(world[k]);
        }
        if (!inside) continue;
        const bool taken = SegmentMeetsSquare(p.size, local[0], local[1]) ||
                           SegmentMeetsSquare(p.size, local[1], local[2]) ||
                           SegmentMeetsSquare(p.size, local[2], local[0]) ||
                           OriginInTriangle(local[0], local[1], local[2]);
        if (!taken) continue;
        took = true;
        const float width = p.rect.right - p.rect.left;
        const float height = p.rect.bottom - p.rect.top;
        for (int k = 0; k < 3; ++k) {
            PutFloats(out, {world[k].x, world[k].y, world[k].z, p.tangent.x, p.tangent.y, p.tangent.z, p.f,
                            (local[k].x / (2 * p.size) + 0.5f) * width + p.rect.left,
                            (local[k].y / (2 * p.size) + 0.5f) * height + p.rect.top, p.rect.left, p.rect.top,
                            p.rect.right, p.rect.bottom, p.buildTime, p.fadeInTime});
        }
        vertexCount += 3;
    }
    piece.indices->Unlock();
    piece.vertices->Unlock();
}

}  // namespace

DecalBatch::DecalBatch(Device& device, const GroundGeometryProvider& ground, IDirect3DIndexBuffer9* sharedIndices)
    : ground_(ground), bounds_(EmptyBox())
{
    const HRESULT result = device.CreateVertexBuffer(kDecalCapacity * kDecalVertexSize,
                                                     D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT,
                                                     vertexBuffer_.Receive());
    if (result != D3D_OK) throw Resource::MakeD3DError(result, L"Mesh\\DecalBatch", __LINE__, L"DecalBatch");
    range.indexBuffer = sharedIndices;
    range.primitiveType = D3DPT_TRIANGLELIST;
    vertexParameter.vertexBuffer = vertexBuffer_.Get();
}

DecalBatch::~DecalBatch() { drawCall.reset(); }

void DecalBatch::Reset()
{
    drawCall.reset();
    tree = nullptr;
    vertexCount_ = 0;
    range.indexCount = range.primitiveCount = 0;
    vertexParameter.vertexCount = 0;
    bounds_ = EmptyBox();
    timeSource = nullptr;
    material = {};
}

void DecalBatch::AddDecal(const Decal& decal)
{
    if (vertexCount_ >= kDecalCapacity) return;
    // A decal without a rectangle has nothing to draw.
    if (decal.rects == nullptr || decal.rects->empty()) return;
    // Nor has a decal whose place or size is no number.
    if (!std::isfinite(decal.x) || !std::isfinite(decal.y) || !std::isfinite(decal.size)) return;
    Projection p;
    p.x = decal.x;
    p.y = decal.y;
    p.size = decal.size;
    p.f = decal.flip ? -1.0f : 1.0f;
    p.sn = std::sin(decal.angle);
    p.cs = std::cos(decal.angle);
    const float extent = (std::fabs(p.sn) + std::fabs(p.cs)) * decal.size;
    D3DXVECTOR3 tangent{-p.cs * p.f * decal.size, -p.sn * p.f * decal.size, 0.0f};
    D3DXVec3Normalize(&p.tangent, &tangent);
    p.rect = (*decal.rects)[Utility::RandomBelow(static_cast<uint32_t>(decal.rects->size()))];
    p.buildTime = timeSource != nullptr ? *timeSource : 0.0f;
    p.fadeInTime = decal.fadeInTime;

    // Only cells of the map are visited, so a huge decal costs no more than the map.
    const auto cell = [](float v, int32_t count) {
        return std::clamp(Utility::CheckedFloatToInt<int32_t>(std::floor(v * 0.004f)), -1, count);
    };
    const int32_t x0 = std::max(cell(decal.x - extent, ground_.CellsWide()), 0);
    const int32_t x1 = std::min(cell(decal.x + extent, ground_.CellsWide()), ground_.CellsWide() - 1);
    const int32_t y0 = std::max(cell(decal.y - extent, ground_.CellsHigh()), 0);
    const int32_t y1 = std::min(cell(decal.y + extent, ground_.CellsHigh()), ground_.CellsHigh() - 1);

    void* locked = nullptr;
    const HRESULT result = vertexBuffer_->Lock(vertexCount_ * kDecalVertexSize,
                                               (kDecalCapacity - vertexCount_) * kDecalVertexSize, &locked,
                                               vertexCount_ == 0 ? D3DLOCK_DISCARD : D3DLOCK_NOOVERWRITE);
    if (result != D3D_OK) throw std::runtime_error("Failed to lock buffer " + Resource::DescribeD3DResult(result));
    auto* out = static_cast<uint8_t*>(locked);
    for (int64_t cy = y0; cy <= y1; ++cy) {
        for (int64_t cx = x0; cx <= x1; ++cx) {
            for (const GroundPiece& piece : ground_.Pieces(int32_t(cx), int32_t(cy))) {
                if (piece.vertices == nullptr) continue;
                bool took = false;
                ClipTriangles(piece, p, out, vertexCount_, took);
                if (!took) continue;
                // The piece's box already stands where the piece does (rotation and
                // all): moving it again would box the batch away from its triangles,
                // and the draw call would be culled where the decals are in view.
                for (size_t k = 0; k < 3; ++k) {
                    bounds_.values[k] = std::min(bounds_.values[k], piece.box.values[k]);
                    bounds_.values[k + 3] = std::max(bounds_.values[k + 3], piece.box.values[k + 3]);
                }
            }
        }
    }
    range.indexCount = vertexCount_;
    range.primitiveCount = vertexCount_ / 3;
    vertexParameter.vertexCount = vertexCount_;
    if (!drawCall && tree != nullptr && vertexCount_ > 0) {
        CreateDrawCall();
    } else if (drawCall) {
        drawCall->box = bounds_;
        if (drawCall->tree != nullptr) drawCall->Update();
    }
    vertexBuffer_->Unlock();
}

void DecalBatch::CreateDrawCall()
{
    drawCall = std::make_unique<Renderer::DrawCalls::DecalDrawCall>();
    drawCall->indexBuffer.parameter = &range;
    drawCall->vertexBuffer.parameter = &vertexParameter;
    Materials::Material* m = Materials::MaterialOf(material);
    drawCall->material.Set(m);
    drawCall->SetBlendMode(m != nullptr ? m->EffectiveBlendMode() : 1);
    drawCall->box = bounds_;
    if (tree != nullptr) drawCall->Attach(*tree);
}

void DecalGroup::AddDecal(const Decal& decal, uint16_t id)
{
    decals.push_back(decal);
    decals.back().id = id;
    if (batch) batch->AddDecal(decals.back());
}

void DecalGroup::Rebuild(const float* timeSource, Renderer::CullingQuadtree* tree,
                         std::unique_ptr<DecalBatch> newBatch)
{
    batch = std::move(newBatch);
    if (!batch) return;
    batch->timeSource = nullptr;
    batch->tree = nullptr;
    for (const Decal& decal : decals) batch->AddDecal(decal);
    batch->timeSource = timeSource;
    batch->tree = tree;
    batch->material = material;
    if (tree != nullptr && batch->VertexCount() > 0) batch->CreateDrawCall();
}

std::unique_ptr<DecalBatch> DecalGroup::TakeBatch()
{
    if (batch) batch->Reset();
    return std::move(batch);
}

}  // namespace Mesh
