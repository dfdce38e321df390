// Decal geometry: the ground triangles under a decal's square, found by edge and centre
// tests, cut to the square and written with the decal's texture coordinates.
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

// A corner of a ground triangle clipped to a decal's square: where it stands and where
// it falls in the decal's u, v.
struct ClipCorner {
    D3DXVECTOR3 world;
    D3DXVECTOR2 local;
};

// A triangle cut by the four sides of a square keeps at most seven corners (each side
// adds one); the arrays leave room for what rounding might add and are never passed.
constexpr size_t kClipCorners = 16;

// Keeps the part of the polygon where sign × coordinate `axis` of u, v is at most t,
// the corners made on the side exactly on it. Returns the corners kept.
size_t ClipToSide(const ClipCorner* in, size_t count, ClipCorner* out, int axis, float sign, float t)
{
    const auto distance = [&](const ClipCorner& c) { return t - sign * (axis == 0 ? c.local.x : c.local.y); };
    size_t kept = 0;
    for (size_t i = 0; i < count && kept + 2 <= kClipCorners; ++i) {
        const ClipCorner& a = in[i];
        const ClipCorner& b = in[(i + 1) % count];
        const float da = distance(a), db = distance(b);
        if (da >= 0) out[kept++] = a;
        // A corner on the side is its own crossing: no second corner where it stands.
        if ((da > 0 && db < 0) || (da < 0 && db > 0)) {
            // Position and u, v are affine over the flat triangle, so what lies between
            // two corners is their mix.
            const float k = da / (da - db);
            ClipCorner& c = out[kept++];
            c.world = {a.world.x + (b.world.x - a.world.x) * k, a.world.y + (b.world.y - a.world.y) * k,
                       a.world.z + (b.world.z - a.world.z) * k};
            c.local = {a.local.x + (b.local.x - a.local.x) * k, a.local.y + (b.local.y - a.local.y) * k};
            (axis == 0 ? c.local.x : c.local.y) = sign * t;
        }
    }
    return kept;
}

// The triangle's part inside the square |u|, |v| <= t, in order round it; fewer than
// three corners when nothing of it is inside.
size_t ClipToSquare(const ClipCorner (&triangle)[3], float t, ClipCorner (&out)[kClipCorners])
{
    ClipCorner other[kClipCorners];
    std::copy(std::begin(triangle), std::end(triangle), out);
    size_t count = 3;
    count = ClipToSide(out, count, other, 0, 1.0f, t);
    count = ClipToSide(other, count, out, 0, -1.0f, t);
    count = ClipToSide(out, count, other, 1, 1.0f, t);
    count = ClipToSide(other, count, out, 1, -1.0f, t);
    return count;
}

// What a decal has put into its batch so far.
struct DecalFill {
    uint8_t* out;
    uint32_t vertexCount;
    uint32_t triangles;  // ground triangles taken
    bool overflowed = false;
    Renderer::BoundingBox box = EmptyBox();
};

// Takes each triangle of the piece that the square touches and writes its part inside
// the square; stops, marking the fill overflowed, at a triangle that does not fit.
void ClipTriangles(const GroundPiece& piece, const Projection& p, DecalFill& fill)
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
    const float width = p.rect.right - p.rect.left;
    const float height = p.rect.bottom - p.rect.top;
    for (uint32_t t = 0; t < triangles; ++t) {
        ClipCorner corners[3];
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
            std::memcpy(&corners[k].world, vertices + size_t(index) * piece.stride, 12);
            D3DXVec3TransformCoord(&corners[k].world, &corners[k].world, &piece.world);
            corners[k].local = p.Project(corners[k].world);
        }
        if (!inside) continue;
        const bool taken = SegmentMeetsSquare(p.size, corners[0].local, corners[1].local) ||
                           SegmentMeetsSquare(p.size, corners[1].local, corners[2].local) ||
                           SegmentMeetsSquare(p.size, corners[2].local, corners[0].local) ||
                           OriginInTriangle(corners[0].local, corners[1].local, corners[2].local);
        if (!taken) continue;
        // Only the part inside the square is written, not the whole triangle: the pixel
        // shader would discard the rest, but only after shading it, and a ground
        // triangle is often many times a decal's size. The pixels drawn are the same.
        ClipCorner polygon[kClipCorners];
        const size_t count = ClipToSquare(corners, p.size, polygon);
        const uint32_t pieces = count >= 3 ? uint32_t(count - 2) : 0;
        if (fill.triangles == kDecalTriangleCapacity || fill.vertexCount + pieces * 3 > kDecalCapacity) {
            fill.overflowed = true;
            break;
        }
        ++fill.triangles;
        // A fan from the first corner; the polygon is convex.
        for (uint32_t k = 0; k < pieces; ++k) {
            for (const ClipCorner* c : {&polygon[0], &polygon[k + 1], &polygon[k + 2]}) {
                PutFloats(fill.out, {c->world.x, c->world.y, c->world.z, p.tangent.x, p.tangent.y, p.tangent.z, p.f,
                                     (c->local.x / (2 * p.size) + 0.5f) * width + p.rect.left,
                                     (c->local.y / (2 * p.size) + 0.5f) * height + p.rect.top, p.rect.left,
                                     p.rect.top, p.rect.right, p.rect.bottom, p.buildTime, p.fadeInTime});
                const float at[3] = {c->world.x, c->world.y, c->world.z};
                for (size_t axis = 0; axis < 3; ++axis) {
                    fill.box.values[axis] = std::min(fill.box.values[axis], at[axis]);
                    fill.box.values[axis + 3] = std::max(fill.box.values[axis + 3], at[axis]);
                }
            }
        }
        fill.vertexCount += pieces * 3;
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
    triangles_ = 0;
    full_ = false;
    range.indexCount = range.primitiveCount = 0;
    vertexParameter.vertexCount = 0;
    bounds_ = EmptyBox();
    timeSource = nullptr;
    material = {};
}

void DecalBatch::AddDecal(const Decal& decal)
{
    if (full_ || triangles_ == kDecalTriangleCapacity) return;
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
    DecalFill fill{static_cast<uint8_t*>(locked), vertexCount_, triangles_};
    for (int64_t cy = y0; cy <= y1 && !fill.overflowed; ++cy) {
        for (int64_t cx = x0; cx <= x1 && !fill.overflowed; ++cx) {
            for (const GroundPiece& piece : ground_.Pieces(int32_t(cx), int32_t(cy))) {
                if (piece.vertices == nullptr) continue;
                ClipTriangles(piece, p, fill);
                if (fill.overflowed) break;
            }
        }
    }
    // A decal goes in whole or not at all: one cut where the batch ran out would show
    // as a square missing some of its pieces. The batch takes no more decals after it.
    if (fill.overflowed) {
        full_ = true;
    } else {
        vertexCount_ = fill.vertexCount;
        triangles_ = fill.triangles;
        // The box of what was written: the pieces lie inside the square, so the ground
        // meshes' own boxes would be far larger than what is drawn.
        for (size_t k = 0; k < 3; ++k) {
            bounds_.values[k] = std::min(bounds_.values[k], fill.box.values[k]);
            bounds_.values[k + 3] = std::max(bounds_.values[k + 3], fill.box.values[k + 3]);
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
