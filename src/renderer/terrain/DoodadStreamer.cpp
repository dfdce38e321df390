// Ground doodad streaming: the window of placed groups, reused draw objects and grass
// disturbances.
#include "renderer/terrain/DoodadStreamer.h"

#include "Resource/D3DError.h"
#include "app/MathHelpers.h"

#include <algorithm>
#include <vector>

namespace Renderer {

using namespace Platform;

namespace {

// Tiles per group, game units per tile and render units to game units.
constexpr int64_t kGroupGameUnits = 69;
// At 250 render units a tile, 250 * 0.092 gives 23 game units, and three such tiles make the 69 of
// a group, so this factor and the group size must change together.
constexpr float kRenderToGame = 0.092f;
constexpr int64_t kDisturbRadius = 7;  // 80 render units

// Built on the first call and then kept, so the draw calls of all windy layers share one feature
// object that outlives any group.
EffectFeature& WindFeature()
{
    static EffectFeature wind(GetStaticFragmentSets().wind);
    return wind;
}

}  // namespace

DoodadGroupDrawObject::DoodadGroupDrawObject(Resource::Handle<DoodadLayer> doodadLayer, Device& device)
    : layer(std::move(doodadLayer))
{
    // The total must already be the vertex count that device creation leaves in the layer. A layer
    // without vertices still gets room for one, 60 bytes, because Direct3D refuses a buffer of
    // length zero.
    const uint32_t vertexCount = std::max<uint32_t>(layer->total, 1);
    // Direct3D 9 allows dynamic buffers only outside the managed pool, and a default-pool buffer
    // has to be released before the device can be reset.
    const HRESULT result = device.CreateVertexBuffer(vertexCount * kDoodadVertexSize,
                                                     D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT,
                                                     vertexBuffer.Receive());
    if (result != D3D_OK)
        throw Resource::MakeD3DError(result, L"Renderer\\DoodadStreamer", __LINE__, L"DoodadGroupDrawObject");
    range.indexBuffer = layer->indexBuffer.Get();
    range.primitiveType = D3DPT_TRIANGLELIST;
    vertices.vertexBuffer = vertexBuffer.Get();
    // The world matrix stays identity because the placer writes map positions straight into the
    // vertices.
    D3DXMatrixIdentity(&world.value);
}

// The draw call goes first, while what it points at is still there.
DoodadGroupDrawObject::~DoodadGroupDrawObject() { drawCall.reset(); }

// The draw call keeps the addresses of this object's world, range and vertices, so the object must
// not move in memory while it has one. The streamer holds it by unique_ptr, and passing it between
// the placed and idle maps moves only that pointer.
void DoodadGroupDrawObject::CreateDrawCall(const BoundingBox& box, CullingQuadtree& tree)
{
    drawCall.reset();
    drawCall = std::make_unique<DrawCalls::StaticMeshDrawCall>(GetStaticFragmentSets().doodad);
    drawCall->worldTransform.parameter = &world;
    drawCall->indexBuffer.parameter = &range;
    drawCall->vertexBuffer.parameter = &vertices;
    Materials::Material* material = layer->material ? &layer->material->material : nullptr;
    drawCall->material.Set(material);
    // The fallback of 1 matches the one PlaceGroundDoodads uses when it orders the doodads, so
    // order and blending agree.
    drawCall->SetBlendMode(material != nullptr ? material->EffectiveBlendMode() : 1);
    if (layer->wind) drawCall->AddFragmentSet(WindFeature());
    drawCall->box = box;
    drawCall->Attach(tree);
}

// Only whole groups count: a width of 100 tiles gives 33 groups. Negative sizes count as 0, which
// leaves the window nothing to cover.
DoodadStreamer::DoodadStreamer(const GroundLayoutView& view, int32_t mapWidth, int32_t mapHeight, DoodadPlacer place)
    : view_(view), groupsWide_(std::max(mapWidth, 0) / kDoodadGroupTiles), groupsHigh_(std::max(mapHeight, 0) / kDoodadGroupTiles),
      place_(std::move(place))
{
}

DoodadStreamer::~DoodadStreamer() { Detach(); }

void DoodadStreamer::Attach(Scene* scene, CullingQuadtree& tree, Device& device)
{
    scene_ = scene;
    tree_ = &tree;
    device_ = &device;
}

void DoodadStreamer::Detach()
{
    // Draw calls before the disturbances they carry.
    placed_.clear();
    idle_.clear();
    disturbances_.clear();
    // With the window cleared, the first SetFocus after a new Attach enters its groups afresh
    // instead of returning early on an unchanged window.
    window_ = {};
    scene_ = nullptr;
    tree_ = nullptr;
    device_ = nullptr;
}

// Compares the old and the new window and touches only the groups in which they differ. Tile 30 is
// in group 10 and gives the range 7 to 13; tile 4 is in group 1 and gives 0 to 4, cut off at the
// map's edge.
void DoodadStreamer::SetFocus(int32_t tileX, int32_t tileY)
{
    if (tree_ == nullptr) return;
    const int32_t gx = tileX / kDoodadGroupTiles;
    const int32_t gy = tileY / kDoodadGroupTiles;
    const CellWindow next{std::max(0, gx - 3), std::min(groupsWide_, gx + 4), std::max(0, gy - 3),
                          std::min(groupsHigh_, gy + 4)};
    if (next == window_) return;
    // Groups leave before others enter, so that Enter can take the draw objects just put on the
    // idle list instead of creating new vertex buffers.
    for (int32_t y = window_.y0; y < window_.y1; ++y)
        for (int32_t x = window_.x0; x < window_.x1; ++x)
            if (!next.Contains(x, y)) Leave({x, y});
    for (int32_t y = next.y0; y < next.y1; ++y)
        for (int32_t x = next.x0; x < next.x1; ++x)
            if (!window_.Contains(x, y)) Enter({x, y});
    // Set last, since both loops above still test against the old window.
    window_ = next;
}

// Draw calls are released before the group's disturbance is erased, because they refer to that
// feature. The idle objects keep their layer handle, so the raw layer pointer used as the key
// stays valid.
void DoodadStreamer::Leave(const Group& group)
{
    auto [first, last] = placed_.equal_range(group);
    for (auto it = first; it != last; ++it) {
        it->second->ReleaseDrawCall();
        const DoodadLayer* layer = it->second->layer.Get();
        idle_.emplace(layer, std::move(it->second));
    }
    // The entries hold only moved-from null pointers by now and have to go before anything looks
    // the group up again.
    placed_.erase(first, last);
    disturbances_.erase(group);
}

// Collects the distinct layers found on the group's corners, each with a 4 x 4 grid of the corners
// that use it, then gives every layer one draw object. A group where three layers meet thus gets
// up to three.
void DoodadStreamer::Enter(const Group& group)
{
    const int32_t tileX = group.first * kDoodadGroupTiles;
    const int32_t tileY = group.second * kDoodadGroupTiles;
    std::vector<std::pair<Resource::Handle<DoodadLayer>, std::array<uint8_t, 16>>> layers;
    // The bounds are inclusive because 3 tiles have 4 corners along a side; neighbouring groups
    // both read the corners on their common edge.
    for (int32_t j = 0; j <= kDoodadGroupTiles; ++j) {
        for (int32_t i = 0; i <= kDoodadGroupTiles; ++i) {
            Resource::Handle<DoodadLayer> layer = view_.DoodadLayerAt(tileX + i, tileY + j);
            if (!layer) continue;
            auto found = std::find_if(layers.begin(), layers.end(),
                                      [&](const auto& entry) { return entry.first.Get() == layer.Get(); });
            if (found == layers.end()) {
                layers.push_back({layer, {}});
                found = layers.end() - 1;
            }
            found->second[size_t(j * 4 + i)] = 1;
        }
    }
    for (const auto& [layer, corners] : layers) {
        std::unique_ptr<DoodadGroupDrawObject> object;
        // Any idle object of the same layer will do: its buffer was sized for that layer, and the
        // placer overwrites the contents.
        if (auto idle = idle_.find(layer.Get()); idle != idle_.end()) {
            object = std::move(idle->second);
            idle_.erase(idle);
        } else {
            object = std::make_unique<DoodadGroupDrawObject>(layer, *device_);
        }
        const bool placed = place_ && place_(*object, tileX, tileY, corners, *tree_);
        if (placed) {
            placed_.emplace(group, std::move(object));
        } else {
            // An object with nothing placed goes back to idle without a draw call, so the group
            // has no entry for this layer.
            object->ReleaseDrawCall();
            idle_.emplace(layer.Get(), std::move(object));
        }
    }
}

void DoodadStreamer::Update(float dt)
{
    // Spent groups are gathered first, since RemoveDisturbance erases from the map this loop walks
    // and would invalidate its iterator.
    std::vector<Group> spent;
    for (auto& [group, feature] : disturbances_)
        if (feature->Decay(dt)) spent.push_back(group);
    for (const Group& group : spent) RemoveDisturbance(group);
}

void DoodadStreamer::RemoveDisturbance(const Group& group)
{
    auto found = disturbances_.find(group);
    if (found == disturbances_.end()) return;
    auto [first, last] = placed_.equal_range(group);
    // The feature is taken out of each draw call before it is destroyed, or they would keep a
    // reference to a dead object.
    for (auto it = first; it != last; ++it)
        if (it->second->drawCall) it->second->drawCall->RemoveFragmentSet(*found->second);
    disturbances_.erase(found);
}

DrawCalls::GrassDisturbanceFeature* DoodadStreamer::GetOrCreateDisturbance(const Group& group)
{
    if (auto found = disturbances_.find(group); found != disturbances_.end()) return found->second.get();
    auto [first, last] = placed_.equal_range(group);
    // This also holds for an empty range, so a group without doodads, or outside the window, gets
    // null and no feature is stored.
    if (std::none_of(first, last, [](const auto& entry) { return entry.second->drawCall != nullptr; })) return nullptr;
    auto feature = std::make_unique<DrawCalls::GrassDisturbanceFeature>();
    for (auto it = first; it != last; ++it)
        if (it->second->drawCall) it->second->drawCall->AddFragmentSet(*feature);
    return disturbances_.emplace(group, std::move(feature)).first->second.get();
}

// Finds the groups that the square around the point touches, cut to the window. At px = 68 the
// range runs from 61 / 69 = 0 to 75 / 69 + 1 = 2, exclusive, so groups 0 and 1 both get the
// disturbance; the point itself is passed on in render units.
void DoodadStreamer::DisturbGrass(float x, float y)
{
    // In game units, held far from the integer limits.
    const int64_t px = Utility::CheckedFloatToInt<int32_t>(double(x * kRenderToGame));
    const int64_t py = Utility::CheckedFloatToInt<int32_t>(double(y * kRenderToGame));
    const int64_t x0 = std::max<int64_t>((px - kDisturbRadius) / kGroupGameUnits, window_.x0);
    const int64_t x1 = std::min<int64_t>((px + kDisturbRadius) / kGroupGameUnits + 1, window_.x1);
    const int64_t y0 = std::max<int64_t>((py - kDisturbRadius) / kGroupGameUnits, window_.y0);
    const int64_t y1 = std::min<int64_t>((py + kDisturbRadius) / kGroupGameUnits + 1, window_.y1);
    for (int64_t gy = y0; gy < y1; ++gy)
        for (int64_t gx = x0; gx < x1; ++gx)
            if (auto* feature = GetOrCreateDisturbance({int32_t(gx), int32_t(gy)})) feature->Add(x, y);
}

}  // namespace Renderer
