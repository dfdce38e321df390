// Cell draw records: placement, ground blending and the batches of normal segments.
#include "renderer/terrain/CellDrawRecord.h"

#include "Mesh/PlacedLight.h"
#include "renderer/DrawCalls.h"
#include "renderer/Scene.h"
#include "terrain/TileMap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace Renderer {

using namespace Platform;

// Turns a terrain cell's mesh, ground choice and placement into draw calls in a culling quadtree
// and lights in a scene. SetTransform and SetGroundBlend set the inputs, and Attach then builds
// the drawing or takes back the one that Detach put aside in spare_, if its signature still
// matches. The draw calls point at parameters inside the record, its batches and its mesh, so
// these must stay in place while the draw calls exist. Neighbouring mesh segments are merged into
// batches first, to draw more triangles with each call.
std::vector<CellBatch> BuildCellBatches(const std::vector<Mesh::TileMeshSegment>& segments)
{
    std::vector<CellBatch> batches;
    for (size_t i = 0; i < segments.size(); ++i) {
        const Mesh::TileMeshSegment& segment = segments[i];
        if (!batches.empty()) {
            CellBatch& last = batches.back();
            const Mesh::TileMeshSegment& first = segments[last.firstSegment];
            // Only a segment that follows on can widen the range without drawing others.
            if (segment.material == first.material && segment.materialPath == first.materialPath &&
                segment.indexBuffer == last.indexBuffer && segment.startIndex == last.startIndex + last.indexCount) {
                // A batch at start 0 with 300 indices, followed by a segment at 300 with 60,
                // becomes one batch of 360 indices and 120 triangles. firstSegment stays as it
                // was, so it still leads to the shared material.
                last.indexCount += segment.indexCount;
                last.primitiveCount = last.indexCount / 3;
                for (int k = 0; k < 3; ++k) {
                    last.box.values[size_t(k)] = std::min(last.box.values[size_t(k)], segment.box.values[size_t(k)]);
                    last.box.values[size_t(k + 3)] =
                        std::max(last.box.values[size_t(k + 3)], segment.box.values[size_t(k + 3)]);
                }
                continue;
            }
        }
        CellBatch batch;
        batch.indexBuffer = segment.indexBuffer;
        batch.startIndex = segment.startIndex;
        batch.indexCount = segment.indexCount;
        batch.primitiveCount = segment.indexCount / 3;
        batch.primitiveType = D3DPT_TRIANGLELIST;
        batch.firstSegment = i;
        batch.box = segment.box;
        batches.push_back(batch);
    }
    return batches;
}

// Moves two opposite corners and sorts them again, which is enough for the quarter turns, mirrors
// and shifts that SetTransform makes; under a slanted turn the result could be too small. A
// quarter turn takes the corners (0, 0) and (250, 100) to (0, 0) and (-100, 250), so x must be
// sorted again to run from -100 to 0.
BoundingBox TransformBox(const BoundingBox& box, const D3DXMATRIX& m)
{
    const auto& v = box.values;
    D3DXVECTOR3 a{v[0], v[1], v[2]};
    D3DXVECTOR3 b{v[3], v[4], v[5]};
    D3DXVec3TransformCoord(&a, &a, &m);
    D3DXVec3TransformCoord(&b, &b, &m);
    BoundingBox out;
    out.values = {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z),
                  std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
    return out;
}

CellDrawRecord::CellDrawRecord()
{
    D3DXMatrixIdentity(&worldTransform.value);
    defaultMask.sampler.srgb = true;
}

// The draw calls and lights must leave the tree and the scene before the members they point at are
// destroyed.
CellDrawRecord::~CellDrawRecord() { Release(); }

// Takes over values, not draw calls: those of the other record point at its own members. Draw
// calls this record already has read the new values through their pointers, but their boxes follow
// only at the next Attach.
CellDrawRecord& CellDrawRecord::operator=(const CellDrawRecord& other)
{
    if (this == &other) return *this;
    tileMesh = other.tileMesh;
    groundLayout = other.groundLayout;
    groundMaterials = other.groundMaterials;
    worldTransform.value = other.worldTransform.value;
    defaultMask.texture = other.defaultMask.texture;
    cullMode = other.cullMode;
    tangentSign.value = other.tangentSign.value;
    blend1a.value = other.blend1a.value;
    blend1b.value = other.blend1b.value;
    blend2a.value = other.blend2a.value;
    blend2b.value = other.blend2b.value;
    // lightScene_ is left alone, so a later Detach can still remove this record's lights from the
    // scene they were added to.
    scene = nullptr;
    return *this;
}

namespace {

// The union of the boxes, then placed by the transform.
BoundingBox PlacedUnion(const std::vector<Mesh::TileMeshSegment>& segments, const D3DXMATRIX& m)
{
    // Starting from a real box keeps the default box's values out of the union, which they could
    // otherwise stretch. Without segments the default box itself is placed.
    BoundingBox box = segments.empty() ? BoundingBox{} : segments.front().box;
    for (const Mesh::TileMeshSegment& segment : segments)
        for (size_t k = 0; k < 3; ++k) {
            box.values[k] = std::min(box.values[k], segment.box.values[k]);
            box.values[k + 3] = std::max(box.values[k + 3], segment.box.values[k + 3]);
        }
    return TransformBox(box, m);
}

Materials::Material* BatchMaterial(const Mesh::TileMesh& mesh, const CellBatch& batch)
{
    // The segments of a batch share one material, so the first can answer for them. The result can
    // be null, and callers test for it.
    return Materials::MaterialOf(mesh.normalSegments[batch.firstSegment].material);
}

}  // namespace

// Tells whether the parked draw calls still fit the current inputs, comparing identities rather
// than contents. It needs a mesh, which Attach checks beforehand. The transform is left out on
// purpose, because Reuse can correct a move without a rebuild.
bool CellDrawRecord::SameDrawing(const Signature& signature) const
{
    if (signature.mesh != tileMesh.Get() || signature.layout != groundLayout ||
        signature.groundMaterials.size() != groundMaterials.size())
        return false;
    for (size_t k = 0; k < groundMaterials.size(); ++k)
        if (signature.groundMaterials[k] != groundMaterials[k].Get()) return false;
    const Mesh::TileMesh& mesh = tileMesh->mesh;
    // An equal mesh pointer does not prove that the buffers and materials inside are those the
    // draw calls were bound to, so they are compared as well. The light counts must agree because
    // Reuse pairs lights and records by index, and equal segment counts keep the loop below in
    // range.
    if (signature.groundIndices != mesh.groundIndices.indexBuffer || signature.defaultMask != defaultMask.texture.Get() ||
        signature.segments.size() != mesh.normalSegments.size() || spare_.lights.size() != mesh.lights.size())
        return false;
    for (size_t i = 0; i < mesh.normalSegments.size(); ++i) {
        const Mesh::TileMeshSegment& segment = mesh.normalSegments[i];
        if (signature.segments[i] != std::pair<const void*, const void*>(segment.material.Get(), segment.indexBuffer))
            return false;
    }
    return true;
}

void CellDrawRecord::Attach(CullingQuadtree& tree, Scene& target, const Materials::TextureGetter& getTexture)
{
    // This parks the current drawing in spare_, so attaching again with unchanged inputs finds it
    // there.
    Detach();
    if (!tileMesh) {
        Release();
        return;
    }
    // Build makes an entry for the ground even when there is none to draw, so an empty list here
    // means that nothing is parked.
    if (!spare_.drawCalls.empty() && SameDrawing(spare_.signature)) {
        Reuse(tree, target);
        return;
    }
    Release();
    try {
        Build(tree, target, getTexture);
    } catch (...) {
        // The slots of a draw call that never joined the record are gone with it.
        materialSlots_.clear();
        // Release runs Detach, which writes through materialSlots_; with the list emptied first,
        // it can't reach into a destroyed draw call. Whatever did join the record still leaves the
        // tree and the scene.
        Release();
        throw;
    }
}

void CellDrawRecord::Reuse(CullingQuadtree& tree, Scene& target)
{
    const Mesh::TileMesh& mesh = tileMesh->mesh;
    scene = &target;
    lightScene_ = &target;
    // Detach set these slots to null, so the materials have to be put back before the draw calls
    // are used again.
    for (const auto& [slot, material] : materialSlots_) slot->Set(material);
    std::swap(drawCalls, spare_.drawCalls);
    std::swap(lights, spare_.lights);
    // Swapping vectors exchanges their storage without moving elements, so the draw calls'
    // pointers to their batches stay valid. Copying the batches would leave those pointers behind.
    std::swap(batches, spare_.batches);
    // A bitwise test is enough, since the same orientation and position give the same bits. A
    // difference in bits alone costs only an unneeded update.
    const bool moved = std::memcmp(&spare_.transform, &worldTransform.value, sizeof(D3DXMATRIX)) != 0;
    for (size_t i = 0; i < lights.size() && i < mesh.lights.size(); ++i) {
        if (moved) Mesh::UpdatePlacedLight(Mesh::ReadLightDescription(mesh.lights[i]), *lights[i], worldTransform.value);
        target.AddDrawable(*lights[i]);
    }
    if (moved) {
        // Entry 0 belongs to the ground and is null when the cell has none to draw.
        if (drawCalls.front()) drawCalls.front()->box = PlacedUnion(mesh.groundSegments, worldTransform.value);
        // The batch draw calls follow the batches, less the map markers.
        size_t next = 1;
        // For batches A, marker, B the list holds ground, A, B, so B is found at index 2 although
        // it is the third batch.
        for (const CellBatch& batch : batches)
            if (BatchMaterial(mesh, batch) == nullptr || !BatchMaterial(mesh, batch)->mapMarker)
                drawCalls.at(next++)->box = TransformBox(batch.box, worldTransform.value);
        spare_.transform = worldTransform.value;
    }
    // Attaching comes last, so the tree receives boxes that already match the new placement.
    for (const std::unique_ptr<DrawCall>& drawCall : drawCalls)
        if (drawCall) drawCall->Attach(tree);
}

void CellDrawRecord::Build(CullingQuadtree& tree, Scene& target, const Materials::TextureGetter& getTexture)
{
    const Mesh::TileMesh& mesh = tileMesh->mesh;
    scene = &target;
    lightScene_ = &target;

    for (const Mesh::TileLightRecord& record : mesh.lights) {
        lights.push_back(Mesh::CreatePlacedLight(Mesh::ReadLightDescription(record), worldTransform.value));
        target.AddDrawable(*lights.back());
    }

    // Reserves entry 0 for the ground before it is known whether there is one, which lets Reuse
    // count the batch draw calls from 1.
    drawCalls.emplace_back();
    if (mesh.groundIndices.indexBuffer != nullptr && !groundMaterials.empty()) {
        auto ground = DrawCalls::Terrain::CreateGroundDrawCall(groundLayout);
        // The smaller count keeps the loop inside both the layout's slots and the material list: a
        // layout of four with three materials at hand fills three.
        const int materials = std::min<int>(DrawCalls::Terrain::GroundLayoutMaterials(groundLayout),
                                            static_cast<int>(groundMaterials.size()));
        for (int k = 0; k < materials; ++k) {
            Materials::Material* material = Materials::MaterialOf(groundMaterials[size_t(k)]);
            ground->GroundMaterial(k).Set(material);
            if (material != nullptr) materialSlots_.emplace_back(&ground->GroundMaterial(k), material);
        }
        const int transforms = DrawCalls::Terrain::GroundLayoutTransforms(groundLayout);
        // The draw call gets the address of the record's blend values, so later changes by
        // SetGroundBlend reach it without a rebuild as long as the layout and materials stay the
        // same.
        if (transforms >= 1) {
            ground->blend1a.parameter = &blend1a;
            ground->blend1b.parameter = &blend1b;
        }
        if (transforms >= 2) {
            ground->blend2a.parameter = &blend2a;
            ground->blend2b.parameter = &blend2b;
        }
        // Layouts 1 to 3 blend through the default mask, fetched once and then kept; from 4 on the
        // mesh's own mask is used, taken from its first ground segment. Layout 0 binds no mask.
        if (groundLayout >= 1 && groundLayout <= 3) {
            if (!defaultMask.texture && getTexture) defaultMask.texture = getTexture(kDefaultGroundMaskPath);
            ground->userBlendTexture.parameter = &defaultMask;
        } else if (groundLayout >= 4 && !mesh.groundSegments.empty()) {
            ground->userBlendTexture.parameter = &mesh.groundSegments.front().groundMask;
        }
        ground->invertMask.parameter = &maskInversion;
        ground->indexBuffer.parameter = &mesh.groundIndices;
        ground->vertexBuffer.parameter = &mesh.groundVertices;
        ground->worldTransform.parameter = &worldTransform;
        ground->renderState.parameter = &cullMode;
        ground->declaration.value.layout = mesh.groundDeclaration;
        ground->SetBlendMode(1);
        ground->box = PlacedUnion(mesh.groundSegments, worldTransform.value);
        ground->Attach(tree);
        // Only ownership moves here; the draw call keeps its address, so its place in the tree and
        // the slot pointers remain good.
        drawCalls.front() = std::move(ground);
    }

    // The list must be complete before the loop, which stores the address of each drawn batch;
    // adding one later could move the storage and leave those pointers dangling.
    batches = BuildCellBatches(mesh.normalSegments);
    for (const CellBatch& batch : batches) {
        Materials::Material* material = BatchMaterial(mesh, batch);
        // Map markers get no draw call. Reuse skips them by the same test, and the two must agree
        // or boxes would go to the wrong draw calls.
        if (material != nullptr && material->mapMarker) continue;
        std::unique_ptr<DrawCall> drawCall;
        // Generic because the water and terrain draw calls are different types with slots of the
        // same names, and the base pointer does not serve for both.
        const auto bind = [&](auto& call) {
            call.indexBuffer.parameter = &batch;
            call.vertexBuffer.parameter = &mesh.normalVertices;
            call.worldTransform.parameter = &worldTransform;
            call.renderState.parameter = &cullMode;
            call.material.Set(material);
            if (material != nullptr) materialSlots_.emplace_back(&call.material, material);
        };
        // A batch without a material gets an empty type and so takes the terrain branch, with
        // blend mode 1 below.
        const std::wstring shaderType = material != nullptr ? material->shaderType : std::wstring();
        if (shaderType == L"Ocean" || shaderType == L"Deep_Ocean") {
            auto water = std::make_unique<DrawCalls::WaterDrawCall>(
                shaderType == L"Ocean" ? DrawCalls::WaterDrawCall::Kind::Ocean
                                       : DrawCalls::WaterDrawCall::Kind::DeepOcean);
            bind(*water);
            drawCall = std::move(water);
        } else {
            auto terrain = std::make_unique<DrawCalls::TerrainMeshDrawCall>();
            bind(*terrain);
            terrain->flipTangent.parameter = &tangentSign;
            drawCall = std::move(terrain);
        }
        drawCall->SetBlendMode(material != nullptr ? material->EffectiveBlendMode() : 1);
        drawCall->box = TransformBox(batch.box, worldTransform.value);
        drawCall->Attach(tree);
        drawCalls.push_back(std::move(drawCall));
    }

    // Recorded last, since the default mask may have been fetched above. It describes the draw
    // calls now in use, although it sits in spare_: Detach will move them there beside it.
    Signature& signature = spare_.signature;
    signature.mesh = tileMesh.Get();
    signature.layout = groundLayout;
    signature.groundMaterials.clear();
    for (const Resource::ResourceHandle& material : groundMaterials) signature.groundMaterials.push_back(material.Get());
    signature.groundIndices = mesh.groundIndices.indexBuffer;
    signature.defaultMask = defaultMask.texture.Get();
    signature.segments.clear();
    for (const Mesh::TileMeshSegment& segment : mesh.normalSegments)
        signature.segments.emplace_back(segment.material.Get(), segment.indexBuffer);
    spare_.transform = worldTransform.value;
}

// Takes the drawing out of the tree and the scene but keeps it in spare_ for the next Attach.
// Calling it again does no harm to what is parked.
void CellDrawRecord::Detach()
{
    for (const std::unique_ptr<Light>& light : lights)
        if (lightScene_ != nullptr) lightScene_->RemoveDrawable(*light);
    // When already detached, a swap would bring the parked drawing back into the lists that are
    // cleared below, and it would be lost.
    if (!drawCalls.empty()) {
        for (const std::unique_ptr<DrawCall>& drawCall : drawCalls)
            if (drawCall) drawCall->CullingNode::Detach();
        // Done while the draw calls still exist; the pairs themselves stay, so Reuse knows which
        // material goes where.
        for (const auto& slot : materialSlots_) slot.first->Set(nullptr);
        std::swap(drawCalls, spare_.drawCalls);
        std::swap(lights, spare_.lights);
        std::swap(batches, spare_.batches);
    }
    drawCalls.clear();
    lights.clear();
    batches.clear();
    scene = nullptr;
    lightScene_ = nullptr;
}

// Stages must run in order, with time between them: kLists reads fields that kRecord brought in,
// and kDrawCalls reads the arrays that kLists asked for. A prefetch is only a hint, so the null
// data pointer of an empty vector is acceptable.
void CellDrawRecord::Prefetch(PrefetchStage stage) const
{
    const auto line = [](const void* at) { __builtin_prefetch(at); };
    switch (stage) {
    case kRecord:
        // Steps by 64 bytes, one cache line on common processors; a 200-byte object would be asked
        // for at 0, 64, 128 and 192.
        for (size_t offset = 0; offset < sizeof *this; offset += 64) line(reinterpret_cast<const char*>(this) + offset);
        break;
    case kLists:
        line(drawCalls.data());
        line(spare_.drawCalls.data());
        line(lights.data());
        line(spare_.lights.data());
        line(groundMaterials.data());
        line(spare_.signature.groundMaterials.data());
        line(spare_.signature.segments.data());
        line(materialSlots_.data());
        break;
    case kDrawCalls:
        // Attached, the draw calls are in drawCalls; detached, aside.
        for (const auto* calls : {&drawCalls, &spare_.drawCalls})
            for (const std::unique_ptr<DrawCall>& call : *calls)
                if (call) line(static_cast<const CullingNode*>(call.get()));
        for (const auto& slot : materialSlots_) line(slot.first);
        break;
    }
}

// Detach has to come first, because it fills spare_ and still needs the material slots. The draw
// calls are then destroyed before the batches they point at.
void CellDrawRecord::Release()
{
    Detach();
    spare_.drawCalls.clear();
    spare_.lights.clear();
    spare_.batches.clear();
    materialSlots_.clear();
}

namespace {

// The turn (and mirror) about the tile's centre of each orientation, made once: a load
// places every cell of the area, and the same products give the same bits each time.
const D3DXMATRIX& OrientationAboutCentre(uint32_t orientation)
{
    static const std::array<D3DXMATRIX, 8> turns = [] {
        std::array<D3DXMATRIX, 8> made;
        for (uint32_t o = 0; o < 8; ++o) {
            D3DXMATRIX& m = made[o];
            D3DXMATRIX step;
            // A tile is 250 units wide, so this brings its centre to the origin, and the mirror
            // and turn leave the centre where it is.
            D3DXMatrixTranslation(&m, -125.0f, -125.0f, 0.0f);
            if (o >= 4) {
                D3DXMatrixScaling(&step, -1.0f, 1.0f, 1.0f);
                D3DXMatrixMultiply(&m, &m, &step);
            }
            // The mirror comes before the turn, and swapping them would change the odd turns. For
            // orientation 6, corner (250, 0) becomes (125, -125), is mirrored to (-125, -125) and
            // turned by half to (125, 125).
            D3DXMatrixRotationZ(&step, static_cast<float>(o % 4) * std::numbers::pi_v<float> / 2.0f);
            D3DXMatrixMultiply(&m, &m, &step);
        }
        return made;
    }();
    // Brings larger values into the table while keeping them mirrored: 9 gives 4 + 1, entry 5.
    return turns[(orientation >= 4 ? 4 : 0) + orientation % 4];
}

}  // namespace

void CellDrawRecord::SetTransform(uint32_t orientation, int32_t x, int32_t y, int32_t height)
{
    const bool mirrored = orientation >= 4;
    const float storeyUnit = static_cast<float>(Terrain::CurrentStoreyHeight) * 7.8125f;
    D3DXMATRIX step;
    // Puts the centre back and moves it to the cell: cell (2, 3) has its centre at (625, 875). A
    // greater height gives a smaller z.
    D3DXMatrixTranslation(&step, 125.0f + 250.0f * static_cast<float>(x), 125.0f + 250.0f * static_cast<float>(y),
                          -static_cast<float>(height) * storeyUnit);
    D3DXMatrixMultiply(&worldTransform.value, &OrientationAboutCentre(orientation), &step);
    tangentSign.value = mirrored ? -1.0f : 1.0f;
    // A mirror reverses the winding of the triangles, so the culled side changes from
    // counter-clockwise (3) to clockwise (2), and the tangent sign turns with it. Otherwise
    // mirrored cells would show their back faces.
    cullMode = RenderStateParameter(D3DRS_CULLMODE, mirrored ? 2u : 3u);
}

void CellDrawRecord::SetGroundBlend(const std::array<Resource::ResourceHandle, 4>& corners,
                                    const Resource::ResourceHandle& centre, int32_t x, int32_t y,
                                    const std::array<uint8_t, 4>& groundIndices,
                                    const std::array<uint8_t, 4>& cornerData, float fx, float fy)
{
    // Without ground vertices there is nothing to blend, and the earlier layout and materials stay
    // as they were.
    if (!tileMesh || tileMesh->mesh.groundVertices.vertexCount == 0) return;
    const auto& ground = tileMesh->mesh.groundSegments;
    const bool userMask = !ground.empty() && ground.front().groundMask.texture;
    const DrawCalls::Terrain::GroundLayoutDescription d =
        DrawCalls::Terrain::ChooseGroundLayout(corners, centre, userMask, groundIndices, cornerData, x, y, fx, fy);
    groundLayout = d.layout;
    maskInversion.value = d.invert;
    // Keeps only as many materials as the layout uses. A different list or layout makes
    // SameDrawing fail, so the next Attach builds the ground anew.
    groundMaterials.assign(d.materials.begin(),
                           d.materials.begin() + DrawCalls::Terrain::GroundLayoutMaterials(d.layout));
    const int transforms = DrawCalls::Terrain::GroundLayoutTransforms(d.layout);
    if (transforms >= 1) {
        blend1a.value = d.blend1.a;
        blend1b.value = d.blend1.b;
    }
    // With fewer transforms the second pair keeps its old values, which is harmless because Build
    // does not bind them for such a layout.
    if (transforms >= 2) {
        blend2a.value = d.blend2.a;
        blend2b.value = d.blend2.b;
    }
}

}  // namespace Renderer
