// The BoneGroupTrail component and its type.
#include "animation/BoneGroupTrail.h"

#include "Mesh/MeshFiles.h"
#include "Resource/D3DError.h"
#include "animation/AnimatedRender.h"
#include "animation/BoneGroups.h"
#include "animation/GraphicsResources.h"

#include <cmath>
#include <cstring>

namespace Animation {

using Platform::D3DXVECTOR3;

std::unique_ptr<Game::Component> BoneGroupTrailType::CreateInstance(Game::ObjectInstance& owner)
{
    return std::make_unique<BoneGroupTrail>(owner, *this);
}

void BoneGroupTrailType::GetRequiredComponents(std::vector<std::string>& names) const
{
    names.emplace_back(ComponentNames::BoneGroups);
}

void BoneGroupTrailType::Finalise()
{
    boneGroupsIndex_ = owner_->FindComponent(ComponentNames::BoneGroups);
    renderIndex_ = owner_->FindComponent(ComponentNames::AnimatedRender);
}

BoneGroupTrail::BoneGroupTrail(Game::ObjectInstance& owner, BoneGroupTrailType& type)
    : AnimatedComponent(owner), type_(&type)
{
    colour_.value = 0x80808080;
    // The texture coordinate u runs from 0 to 1 across the group, and clamping keeps filtering at
    // one edge from picking up texels of the opposite edge.
    texture_.sampler.addressU = Platform::D3DTADDRESS_CLAMP;
    texture_.sampler.addressV = Platform::D3DTADDRESS_CLAMP;
}

BoneGroupTrail::~BoneGroupTrail() { Clear(); }

// Ten rows a second matches RowSeconds, so change both together. A linger of 1.5 gives 15 + 4 = 19
// rows, whose 18 gaps cover at least 1.8 seconds, so a row outlives its linger time before it is
// overwritten. A negative linger can give fewer than two rows, which Build refuses: -0.5 gives -1.
int32_t BoneGroupTrail::RowsFor(float lingerSeconds) { return static_cast<int32_t>(lingerSeconds * 10.0f) + 4; }

std::vector<D3DXVECTOR3> BoneGroupTrail::WorldPoints() const
{
    const auto* groups = SiblingComponent<BoneGroups>(Owner(), type_->BoneGroupsIndex());
    return groups != nullptr ? groups->GetWorldPoints(recordingGroup_) : std::vector<D3DXVECTOR3>{};
}

void BoneGroupTrail::AddToScene(Renderer::Scene& scene, Renderer::CullingQuadtree& tree)
{
    Clear();
    scene_ = &scene;
    tree_ = &tree;
    // A group started outside a scene gets its trail here. The scene must be set first, because
    // Build reads its time and attaches to the tree.
    if (recordingGroup_ != -1) Build();
}

void BoneGroupTrail::RemoveFromScene()
{
    // The recorded group is kept, so adding the object to a scene again begins a fresh trail for
    // it.
    Clear();
    scene_ = nullptr;
    tree_ = nullptr;
}

void BoneGroupTrail::Start(int32_t group, float lingerSeconds)
{
    Clear();
    recordingGroup_ = group;
    // Set before Build, which sizes the ring of rows from it.
    fadeTime_.value = lingerSeconds;
    if (scene_ != nullptr) Build();
}

// When it returns early the group stays recorded but there is no draw call, and Advance does not
// try again; the next Start or AddToScene does.
void BoneGroupTrail::Build()
{
    Platform::Device* device = Resource::GetGraphicsResourceManager().GetDevice();
    const std::vector<D3DXVECTOR3> points = WorldPoints();
    const int32_t rows = RowsFor(fadeTime_.value);
    // The product is taken in 64 bits so that it cannot wrap before the limit is checked, and a
    // negative row count becomes 0 rather than a huge unsigned number.
    const uint64_t vertices = uint64_t(points.size()) * uint64_t(rows > 0 ? rows : 0);
    // Fewer than two points or a group of zero length makes no ribbon, and 16-bit
    // indices reach 65,536 vertices at most.
    if (device == nullptr || points.size() < 2 || rows < 2 || vertices > 65536) return;
    // u is the distance along the group, later divided by the whole length: gaps of 1 and 3 give
    // 0, 1, 4 and then 0, 0.25, 1.
    std::vector<float> u(points.size(), 0.0f);
    for (size_t i = 1; i < points.size(); ++i) {
        const D3DXVECTOR3 d = points[i] - points[i - 1];
        u[i] = u[i - 1] + std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    }
    const float length = u.back();
    // Written as a negation so that NaN is refused along with zero, before the division.
    if (!(length > 0.0f) || !std::isfinite(length)) return;
    for (float& value : u) value /= length;

    // A failure (the texture, the buffers) leaves no half-built trail.
    try {
        texture_.texture = GetTexture(TexturePath);
        const uint32_t p = static_cast<uint32_t>(points.size());
        std::vector<uint16_t> indices;
        indices.reserve(size_t(p - 1) * size_t(rows - 1) * 6);
        // Indices are made once for the full ring; Upload draws only a leading part of them. With
        // p = 3, the first cell has a = 0 and b = 3 and gives the triangles 0, 3, 1 and 3, 4, 1.
        for (uint32_t r = 0; r + 1 < uint32_t(rows); ++r)
            for (uint32_t k = 0; k + 1 < p; ++k) {
                const uint32_t a = r * p + k, b = (r + 1) * p + k;
                for (uint32_t index : {a, b, a + 1, b, b + 1, a + 1}) indices.push_back(static_cast<uint16_t>(index));
            }
        static const std::wstring name = L"trail";
        const Mesh::BufferSource source{L"animation\\BoneGroupTrail", name};
        indexBuffer_ = Mesh::MakeFilledIndexBuffer(
            *device, {reinterpret_cast<const uint8_t*>(indices.data()), indices.size() * sizeof(uint16_t)},
            Platform::D3DFMT_INDEX16, Platform::D3DUSAGE_WRITEONLY, Platform::D3DPOOL_DEFAULT, source);
        // Upload locks with the discard flag, which needs a dynamic buffer, and Direct3D 9 does
        // not allow dynamic buffers in the managed pool.
        Resource::ThrowIfFailed(device->CreateVertexBuffer(static_cast<uint32_t>(vertices * sizeof(Vertex)),
                                                           Platform::D3DUSAGE_DYNAMIC | Platform::D3DUSAGE_WRITEONLY, 0,
                                                           Platform::D3DPOOL_DEFAULT, vertexBuffer_.Receive()),
                                "Failed to create buffer ");
        // WriteRow and Upload work from these members, so they are set before the first rows are
        // written.
        rows_ = rows;
        points_ = p;
        u_ = std::move(u);
        history_.assign(size_t(vertices), Vertex{});
        const float now = SceneTime();
        // Two equal rows give one complete strip at once. Row 1 is then the current row, which
        // Advance keeps moving while row 0 stays behind.
        WriteRow(0, points, now);
        WriteRow(1, points, now);
        lastRowTime_ = now;
        currentRow_ = 1;
        wrapped_ = false;
        indices_.indexBuffer = indexBuffer_.Get();
        indices_.primitiveType = Platform::D3DPT_TRIANGLELIST;
        vertices_.vertexBuffer = vertexBuffer_.Get();
        Upload();

        // The draw call points at members of this component, so it must not outlive them.
        drawCall_ = std::make_unique<Renderer::DrawCalls::TrailDrawCall>();
        drawCall_->indexBuffer.parameter = &indices_;
        drawCall_->vertexBuffer.parameter = &vertices_;
        drawCall_->fadeTime.parameter = &fadeTime_;
        drawCall_->colour.parameter = &colour_;
        drawCall_->texture.parameter = &texture_;
        drawCall_->SetBlendMode(7);
        if (const auto* render = SiblingComponent<AnimatedRender>(Owner(), type_->RenderIndex())) {
            const Bounds& b = render->WorldBounds();
            drawCall_->box.values = {b[0], b[1], b[2], b[3], b[4], b[5]};
        }
        // Attached last, when the parameters and the box are already in place.
        if (tree_ != nullptr) drawCall_->Attach(*tree_);
    } catch (...) {
        Clear();
        throw;
    }
}

void BoneGroupTrail::WriteRow(int32_t row, const std::vector<D3DXVECTOR3>& points, float time)
{
    const size_t first = size_t(row) * points_;
    // If the group now yields fewer points than at build time, the remaining vertices of the row
    // keep their earlier contents.
    for (size_t k = 0; k < points_ && k < points.size(); ++k)
        history_[first + k] = {points[k].x, points[k].y, points[k].z, u_[k], 0.0f, time};
}

void BoneGroupTrail::Upload()
{
    // Counts the gaps between rows, one less than the rows drawn. With 3 points and currentRow_ 4
    // before wrapping, 5 rows or 15 vertices are sent and 2 × 4 × 6 = 48 indices make 16
    // triangles.
    const int32_t complete = wrapped_ ? rows_ - 1 : currentRow_;
    const size_t count = size_t(points_) * size_t(complete + 1);
    void* data = nullptr;
    // Discarding gives new memory instead of waiting for the GPU, but the old contents are lost,
    // so every row in use is copied each time.
    const Platform::HRESULT locked =
        vertexBuffer_->Lock(0, static_cast<uint32_t>(count * sizeof(Vertex)), &data, Platform::D3DLOCK_DISCARD);
    Resource::ThrowIfFailed(locked, "Failed to lock buffer ");
    auto* out = static_cast<Vertex*>(data);
    const auto copyRows = [&](int32_t from, int32_t to) {
        if (to <= from) return;
        const size_t n = size_t(to - from) * points_;
        std::memcpy(out, history_.data() + size_t(from) * points_, n * sizeof(Vertex));
        out += n;
    };
    // Lays the rows out from oldest to newest, as the fixed indices join neighbours in the buffer.
    // With 19 rows and currentRow_ 4, rows 5 to 18 go first, then 0 to 4. When the current row is
    // the last one, this first copy is empty.
    if (wrapped_) copyRows(currentRow_ + 1, rows_);
    copyRows(0, currentRow_ + 1);
    vertexBuffer_->Unlock();
    vertices_.vertexCount = static_cast<uint32_t>(count);
    indices_.indexCount = (points_ - 1) * uint32_t(complete) * 6;
    indices_.primitiveCount = (points_ - 1) * uint32_t(complete) * 2;
}

void BoneGroupTrail::Clear()
{
    // The draw call goes first because its parameters refer to the buffers released next. Group,
    // linger time and scene are left alone, since Start and AddToScene clear before they build.
    drawCall_.reset();
    indexBuffer_.Reset();
    vertexBuffer_.Reset();
    texture_.texture = {};
    indices_.indexBuffer = nullptr;
    vertices_.vertexBuffer = nullptr;
    indices_.indexCount = indices_.primitiveCount = 0;
    vertices_.vertexCount = 0;
    history_.clear();
    u_.clear();
    rows_ = 0;
    points_ = 0;
    currentRow_ = 0;
    wrapped_ = false;
}

void BoneGroupTrail::Advance(float)
{
    if (scene_ == nullptr) return;
    if (drawCall_ != nullptr) {
        if (const auto* render = SiblingComponent<AnimatedRender>(Owner(), type_->RenderIndex())) {
            const Bounds& b = render->WorldBounds();
            drawCall_->box.values = {b[0], b[1], b[2], b[3], b[4], b[5]};
            // The new box reaches the tree only through Update, and a draw call outside a tree has
            // nothing to update.
            if (drawCall_->tree != nullptr) drawCall_->Update();
        }
    }
    const float t = SceneTime();
    if (recordingGroup_ != -1) {
        if (drawCall_ == nullptr) return;
        const std::vector<D3DXVECTOR3> points = WorldPoints();
        // Between new rows the current row is overwritten on each call, so the ribbon's end stays
        // on the group. With the last row begun at 2.0, a call at 2.05 rewrites it and one at 2.35
        // begins a single new row, however many tenths have passed.
        if (t >= lastRowTime_ + RowSeconds) {
            if (++currentRow_ == rows_) {
                wrapped_ = true;
                currentRow_ = 0;
            }
            lastRowTime_ = t;
        }
        WriteRow(currentRow_, points, t);
        Upload();
    } else if (drawCall_ != nullptr && t >= lastRowTime_ + fadeTime_.value) {
        Clear();
    }
}

}  // namespace Animation
