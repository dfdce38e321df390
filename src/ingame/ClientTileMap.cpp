// The client tile map's drawing data, focus and roof fading.
#include "ingame/ClientTileMap.h"

#include "objects/GameObject.h"
#include "scripting/Render.h"
#include "scripting/SoundEmitter.h"

#include "Resource/GraphicsResourceManager.h"
#include "animation/GraphicsResources.h"
#include "app/Log.h"
#include "Resource/Exception.h"
#include "file/FileAccess.h"
#include "file/PackFile.h"
#include "objects/Positioned.h"
#include "renderer/Material.h"
#include "renderer/Scene.h"
#include "renderer/terrain/GroundCover.h"
#include "shaders/EffectFeatureClasses.h"
#include "shaders/EffectFeatureRegistry.h"
#include "terrain/GroundType.h"

#include <algorithm>
#include <cmath>

namespace InGame {

namespace {

// Extends the terrain tile map with what the client draws: a draw record per cell, corner
// materials and layers, decals, doodads and fading roofs. SetTile builds records, and Activate
// hooks them to a scene; from then on new records attach as they are made, until Deactivate.
// UpdateActiveWindow moves the focus with the player and picks the roof state, and Update moves
// the opacity towards it. Adding, removing and moving objects is passed on to the active window
// after the base map has done its part.
constexpr int32_t WorldUnitsPerTile = 23;
// Roofs fade out and back in at this many opacity units per second.
constexpr float RoofFadeRate = 2.0f;
// The materialKind of ground that makes the roofs fade out while the player stands nearest to a
// corner of it.
constexpr int32_t HideRoofKind = 1;

// This and the empty record stand in for places outside the map, so that accessors returning
// references have something lasting to refer to.
const Resource::ResourceHandle NoHandle;
const Renderer::CellDrawRecord EmptyRecord;

// Corner k of a placed cell ((0, 0), (1, 0), (1, 1), (0, 1)) as stored in the tile:
// the tile turned by the orientation's quarter turns, mirrored from 4 on.
uint32_t StoredCorner(uint32_t orientation, uint32_t k)
{
    // Adding 4 keeps the unsigned difference from wrapping. Orientation 1 maps corner 0 to 3;
    // orientation 5 turns it to 3 as well, and the mirror then makes that 2.
    const uint32_t turned = (k + 4 - (orientation & 3u)) & 3u;
    return orientation < 4 ? turned : (5u - turned) & 3u;
}

}  // namespace

// Puts the variant in a folder beside the original: "art/wall.x" with reskin "ice" becomes
// "art/alttiles/ice/ice_wall.x". A path without a slash starts directly at "alttiles/".
std::wstring ReskinMeshPath(const std::wstring& path, const std::wstring& reskin)
{
    const size_t slash = path.find_last_of(L"/\\");
    const size_t nameStart = slash == std::wstring::npos ? 0 : slash + 1;
    return path.substr(0, nameStart) + L"alttiles/" + reskin + L"/" + reskin + L"_" + path.substr(nameStart);
}

ClientTileMap::ClientTileMap(int32_t widthTiles, int32_t heightTiles, Game::WorldObjectManager& objects)
    : TileMap(widthTiles, heightTiles), window_(*this, objects)
{
    isClientMap = true;
    roofFade_ = Renderer::FindEffectFeature(Renderer::GetEffectFeatureRegistry(), "RoofFade");
    // Null when the feature is not found or is not a float feature; opacity then reads as 1 and
    // Update leaves the roofs alone.
    roofValue_ = dynamic_cast<Renderer::FloatFeature*>(roofFade_.get());
    if (roofValue_ != nullptr) roofValue_->value.value.value = 1.0f;
    // Has to be ready before ResizeDrawData, which hands it to the doodad streamer it builds.
    placer_ = Renderer::MakeGroundDoodadPlacer(static_cast<const Renderer::GroundLayoutView&>(*this),
                                               Animation::GetTexture);
    ResizeDrawData(widthTiles, heightTiles);
}

ClientTileMap::~ClientTileMap()
{
    // Detaches everything from the scene while the records, decals and doodads still exist.
    Deactivate();
    // The draw calls go before the feature that may still be attached to them.
    doodads_.reset();
    decals_.reset();
    records_.clear();
}

void ClientTileMap::SetSize(int32_t widthTiles, int32_t heightTiles)
{
    TileMap::SetSize(widthTiles, heightTiles);
    ResizeDrawData(widthTiles, heightTiles);
}

// Starts all drawing data over: the records are empty until SetTile fills them, and the map stays
// out of the scene until the next Activate.
void ClientTileMap::ResizeDrawData(int32_t widthTiles, int32_t heightTiles)
{
    // Must come before the records are cleared, as Deactivate walks them to take off the roof
    // feature and detach them.
    if (scene_ != nullptr) Deactivate();
    const size_t cells = size_t(widthTiles) * size_t(heightTiles);
    // One more than the cells each way: a map of 2 by 3 tiles has 6 cells and 12 corners.
    const size_t corners = size_t(widthTiles + 1) * size_t(heightTiles + 1);
    // Destroying a record releases its draw calls, those kept aside by a detach too.
    records_.clear();
    records_.resize(cells);
    cornerMaterials_.assign(corners, Resource::ResourceHandle());
    cornerLayers_.assign(corners, Resource::Handle<Renderer::DoodadLayer>());
    streamGrounds_.assign(cells, Resource::ResourceHandle());
    doodads_.reset();
    decals_ = std::make_unique<Renderer::DecalGrid>(static_cast<const Mesh::GroundGeometryProvider&>(*this),
                                                    widthTiles, heightTiles);
    doodads_ = std::make_unique<Renderer::DoodadStreamer>(static_cast<const Renderer::GroundLayoutView&>(*this),
                                                          widthTiles, heightTiles, placer_);
}

// The streamer takes its placer when it is built, so a new placer means a new streamer. Call this
// before Activate, which is what attaches the streamer to the scene.
void ClientTileMap::SetDoodadPlacer(Renderer::DoodadPlacer placer)
{
    placer_ = std::move(placer);
    doodads_ = std::make_unique<Renderer::DoodadStreamer>(static_cast<const Renderer::GroundLayoutView&>(*this),
                                                          Width(), Height(), placer_);
}

Resource::Handle<Mesh::TileMeshResource> ClientTileMap::MeshFor(const std::wstring& partName)
{
    // Remembers the last mesh found, which spares the lookups for runs of the same tile. The
    // reskin is part of the key, since it can lead the same part name to another mesh.
    if (lastMesh_ && partName == lastMeshPart_ && reskin == lastMeshReskin_) return lastMesh_;
    Resource::Handle<Mesh::TileMeshResource> mesh = FindMesh(partName);
    if (mesh) {
        lastMeshPart_ = partName;
        lastMeshReskin_ = reskin;
        lastMesh_ = mesh;
    }
    return mesh;
}

Resource::Handle<Mesh::TileMeshResource> ClientTileMap::FindMesh(const std::wstring& partName)
{
    // A part found to have no variant is remembered, so the pack is not asked again for each cell
    // that uses it.
    if (!reskin.empty() && !tilesWithoutVariant_.contains(partName)) {
        const std::wstring variant = ReskinMeshPath(partName, reskin);
        if (File::FileExists(variant, File::ProcessPack())) return Animation::GetTileMesh(variant);
        tilesWithoutVariant_.insert(partName);
    }
    // Meshes already loaded need no look at the pack.
    if (auto* loaded = Resource::GetGraphicsResourceManager().FindAs<Mesh::TileMeshResource>(partName))
        return Resource::Handle<Mesh::TileMeshResource>(loaded);
    if (!File::FileExists(partName, File::ProcessPack())) {
        // The insert succeeds only the first time, so a missing mesh is logged once. SetTile
        // checks the same set and then skips the lookup.
        if (unreadableMeshes_.insert(partName).second)
            Utility::LogMessage(L"Tile mesh not found: " + partName, 0, Utility::LogLevel::Crit);
        return {};
    }
    return Animation::GetTileMesh(partName);
}

// Replaces the cell's record as a whole. The new one carries no ground blending, so
// BuildGroundBlending has to run after the tiles are set.
void ClientTileMap::SetTile(int32_t x, int32_t y, Terrain::SubTileRef tile, uint32_t orientation, int32_t heightLevel)
{
    TileMap::SetTile(x, y, tile, orientation, heightLevel);
    if (!ContainsCell(x, y)) return;
    auto& record = records_[size_t(x) + size_t(y) * size_t(Width())];
    if (!tile || tile.subTile->partName.empty()) {
        // A cell without a tile or a part name has no record at all, which DrawRecord answers with
        // the empty one.
        record.reset();
        return;
    }
    auto fresh = std::make_unique<Renderer::CellDrawRecord>();
    // A mesh that is missing or cannot be read is reported once; its cells draw nothing.
    if (!unreadableMeshes_.contains(tile.subTile->partName)) {
        try {
            fresh->tileMesh = MeshFor(tile.subTile->partName);
        } catch (const std::exception& error) {
            // Remembered before reporting, so later cells with this part do not try the load
            // again.
            unreadableMeshes_.insert(tile.subTile->partName);
            ErrorCallback(error);
        }
    }
    fresh->SetTransform(orientation, x, y, heightLevel);
    record = std::move(fresh);
    // Comes after the transform is set, so the record enters the tree in its place. While the map
    // is inactive, Activate does this later.
    if (scene_ != nullptr) record->Attach(*tree_, *scene_, Animation::GetTexture);
}

void ClientTileMap::SetTileGroupHeight(int32_t x, int32_t y, int32_t level)
{
    TileMap::SetTileGroupHeight(x, y, level);
    if (!ContainsCell(x, y) || !GetTile(x, y)) return;
    const Utility::Point size = GetTileGroupSize(x, y);
    const uint32_t orientation = GetOrientation(x, y);
    // Covers the group from (x, y) on: a group of 2 by 3 at (4, 5) takes columns 4 to 5 and rows 5
    // to 7. Cells outside the map or without a record are passed over.
    for (int32_t cy = y; cy < y + size.y; ++cy)
        for (int32_t cx = x; cx < x + size.x; ++cx)
            if (ContainsCell(cx, cy))
                if (auto& record = records_[size_t(cx) + size_t(cy) * size_t(Width())])
                    record->SetTransform(orientation, cx, cy, level);
}

void ClientTileMap::AddObject(Terrain::TileObject& object)
{
    TileMap::AddObject(object);
    window_.OnAdded(object);
}

void ClientTileMap::RemoveObject(Terrain::TileObject& object)
{
    // Asked before the base map takes the object out, since the answer depends on where it is
    // still filed.
    const bool wasInside = window_.FiledInside(object);
    TileMap::RemoveObject(object);
    window_.OnRemoved(object, wasInside);
}

void ClientTileMap::MoveObject(Terrain::TileObject& object)
{
    // The old place has to be read before the move; the window needs it to tell whether the object
    // crossed its edge.
    const bool wasInside = window_.FiledInside(object);
    TileMap::MoveObject(object);
    window_.OnMoved(object, wasInside);
}

void ClientTileMap::AddSoundEmitter(Utility::Point at, const Terrain::TileExtra& extra)
{
    soundEmitters_.push_back({at, extra});
    // GenerateAreaTerrain sets the factory only while it runs; at other times the emitter is
    // recorded without an object being made.
    if (objectFactory == nullptr) return;
    Terrain::MapObjectPose pose;
    // A tile is 23 world units or 250 render units wide, and the half aims at the middle of a
    // unit: 0 gives about 5.43, 22 about 244.57.
    pose.x = (static_cast<float>(at.x) + 0.5f) * 250.0f / 23.0f;
    pose.y = (static_cast<float>(at.y) + 0.5f) * 250.0f / 23.0f;
    Terrain::TileObject* made =
        objectFactory->CreateObject(SoundEmitterTypePath, Resource::ResourceHandle(), std::wstring(), pose, true);
    const auto* positioned = dynamic_cast<const Game::Positioned*>(made);
    Game::SoundEmitter* emitter = positioned != nullptr ? Game::GetSoundEmitterComponent(positioned->Object()) : nullptr;
    if (emitter == nullptr) return;
    const float* v = extra.values;
    // A group that cannot be loaded was reported by its getter; the emitter stays
    // silent rather than the area failing to load.
    try {
        emitter->Configure({extra.name, v[0], v[1], v[2], v[3], v[4], v[5]});
    } catch (const std::exception&) {
    }
}

Terrain::TileObject* ClientTileMap::SpawnTileObject(const Terrain::DoodadPlacement& placement, bool placeExactly)
{
    Terrain::TileObject* made = TileMap::SpawnTileObject(placement, placeExactly);
    // The cast of a null pointer gives null, so a doodad that was not made, or has no render
    // component, simply goes without a tint.
    const auto* positioned = dynamic_cast<const Game::Positioned*>(made);
    if (Game::Render* render = positioned != nullptr ? Game::GetRenderComponent(positioned->Object()) : nullptr)
        render->SetTint({placement.tint[0], placement.tint[1], placement.tint[2], placement.tint[3]});
    return made;
}

void ClientTileMap::DisturbGround(float x, float y)
{
    doodads_->DisturbGrass(x, y);
}

bool ClientTileMap::SpawnObjectAt(float renderX, float renderY, const std::wstring& typePath, float rotation)
{
    // Written as negated comparisons so that NaN is refused along with negative values.
    if (!(renderX >= 0.0f) || !(renderY >= 0.0f)) return false;
    // 0.092 is 23 / 250, render units to world units. With 10 tiles the limit is 230: 2499 gives
    // 229 and is accepted, 2510 gives 230 and is not. Staying in double avoids converting a huge
    // value to an integer.
    const double worldX = std::trunc(double(renderX) * 0.092);
    const double worldY = std::trunc(double(renderY) * 0.092);
    if (worldX >= double(Width()) * WorldUnitsPerTile || worldY >= double(Height()) * WorldUnitsPerTile) return false;
    if (objectFactory == nullptr) return false;
    Terrain::MapObjectPose pose;
    pose.x = renderX;
    pose.y = renderY;
    pose.angle = Game::ReduceRotation(rotation);
    pose.hasHeight = true;
    pose.height = GetHeightAt(renderX, renderY);
    return objectFactory->CreateObject(typePath, Resource::ResourceHandle(), std::wstring(), pose, true) != nullptr;
}

// Takes the player's position in world units. It only chooses the roof state; Update does the
// fading, so both have to be called as play goes on.
void ClientTileMap::UpdateActiveWindow(int32_t playerX, int32_t playerY)
{
    window_.Update(playerX, playerY);
    decals_->SetFocus(playerX / WorldUnitsPerTile, playerY / WorldUnitsPerTile);
    doodads_->SetFocus(playerX / WorldUnitsPerTile, playerY / WorldUnitsPerTile);
    // Adding 11, about half a tile, rounds to the nearest corner: 11 gives corner 0, 12 gives
    // corner 1.
    const int32_t cornerX = (playerX + 11) / WorldUnitsPerTile;
    const int32_t cornerY = (playerY + 11) / WorldUnitsPerTile;
    const Terrain::GroundTypeHandle ground = GetCorner(cornerX, cornerY);
    if (scene_ != nullptr && ground && ground->data.materialKind == HideRoofKind) {
        // Attached only when leaving idle. A player who returns during the fade back in turns it
        // around from the current opacity, with the feature still in place.
        if (roofState_ == RoofIdle) AttachRoofFade(true);
        roofState_ = RoofFadingOut;
    } else if (roofState_ != RoofIdle) {
        roofState_ = RoofFadingIn;
    }
}

void ClientTileMap::Update(float seconds)
{
    doodads_->Update(seconds);
    decalTime_ += seconds;
    if (roofValue_ == nullptr) return;
    float& opacity = roofValue_->value.value.value;
    if (roofState_ == RoofFadingOut) {
        // At 2 units a second a full fade takes half a second; a frame of 0.1 s takes off 0.2. The
        // feature stays attached at 0, as it is what hides the roofs.
        opacity = std::max(0.0f, opacity - RoofFadeRate * seconds);
    } else if (roofState_ == RoofFadingIn) {
        opacity = std::min(1.0f, opacity + RoofFadeRate * seconds);
        // The exact comparison works because min returns 1.0f itself once the sum reaches it. Only
        // then is the feature taken off, so the roofs do not jump.
        if (opacity == 1.0f) {
            roofState_ = RoofIdle;
            AttachRoofFade(false);
        }
    }
}

float ClientTileMap::RoofOpacity() const
{
    return roofValue_ != nullptr ? roofValue_->value.value.value : 1.0f;
}

Renderer::EffectFeature* ClientTileMap::RoofFadeFeature() const
{
    return roofFade_.get();
}

void ClientTileMap::AttachRoofFade(bool attach)
{
    if (!roofFade_) return;
    for (const auto& record : records_) {
        if (!record || record->drawCalls.empty() || !record->tileMesh) continue;
        // The draw calls after the ground's follow the batches that are not map markers.
        const auto& segments = record->tileMesh->mesh.normalSegments;
        // Call 0 is the ground. With batches wall, marker, roof, the wall has call 1 and the roof
        // call 2, because the marker has none. The index must advance for batches that are not
        // roofs too, or the feature would land on the wrong call.
        size_t call = 1;
        for (const Renderer::CellBatch& batch : record->batches) {
            const Materials::Material* material = Materials::MaterialOf(segments[batch.firstSegment].material);
            if (material != nullptr && material->mapMarker) continue;
            if (call >= record->drawCalls.size()) break;
            Renderer::DrawCall* drawCall = record->drawCalls[call++].get();
            if (drawCall == nullptr || material == nullptr || !material->roofSection) continue;
            const auto& features = drawCall->Features();
            // Checked so that a repeated attach does not add the feature twice, and a detach
            // touches only calls that carry it.
            const bool has = std::find(features.begin(), features.end(), roofFade_.get()) != features.end();
            if (attach && !has) drawCall->AddFragmentSet(*roofFade_);
            if (!attach && has) drawCall->RemoveFragmentSet(*roofFade_);
        }
    }
}

// Without a device the cells are still attached, but decals and doodads stay out of the scene.
void ClientTileMap::Activate(Renderer::CullingQuadtree& tree, Renderer::Scene& scene, Platform::Device* device)
{
    tree_ = &tree;
    scene_ = &scene;
    Renderer::WalkCellRecords(records_, [&](Renderer::CellDrawRecord& record) {
        record.Attach(tree, scene, Animation::GetTexture);
    });
    if (device != nullptr) {
        // Passes the address of the scene's clock, so the scene has to outlive the attachment;
        // Deactivate ends it.
        decals_->Attach(*device, &scene.time.value, &tree);
        doodads_->Attach(&scene, tree, *device);
    }
}

void ClientTileMap::Deactivate()
{
    // Does nothing on an inactive map, which lets the destructor call it without checking.
    if (scene_ == nullptr) return;
    // Done before the records detach: they keep their draw calls aside, and a feature left on
    // would come back with the next Activate.
    if (roofState_ != RoofIdle) AttachRoofFade(false);
    scene_ = nullptr;
    tree_ = nullptr;
    decals_->Detach();
    doodads_->Detach();
    Renderer::WalkCellRecords(records_, [](Renderer::CellDrawRecord& record) { record.Detach(); });
    roofState_ = RoofIdle;
    if (roofValue_ != nullptr) roofValue_->value.value.value = 1.0f;
}

// Reads the corner materials and stream grounds as they are now, so it runs after those are set
// and again when they change.
void ClientTileMap::BuildGroundBlending()
{
    for (int32_t y = 0; y < Height(); ++y)
        for (int32_t x = 0; x < Width(); ++x) {
            auto& record = records_[size_t(x) + size_t(y) * size_t(Width())];
            if (!record) continue;
            // Listed in the order StoredCorner counts its corners, so that material k and byte k
            // speak of the same corner.
            const std::array<Resource::ResourceHandle, 4> corners{CornerMaterial(x, y), CornerMaterial(x + 1, y),
                                                                 CornerMaterial(x + 1, y + 1), CornerMaterial(x, y + 1)};
            // Our tile data keeps no blend layout of its own: a tile blends its corners
            // by layout index 0 each.
            std::array<uint8_t, 4> layout{3, 3, 3, 3};
            std::array<uint8_t, 4> cornerBytes{};
            const Terrain::SubTileRef& tile = GetTile(x, y);
            if (tile) {
                layout = {0, 0, 0, 0};
                const uint32_t orientation = GetOrientation(x, y);
                // The tile keeps its codes unturned, so each placed corner is mapped back through
                // the orientation first.
                for (uint32_t k = 0; k < 4; ++k) cornerBytes[k] = tile.subTile->cornerCodes[StoredCorner(orientation, k)];
            }
            record->SetGroundBlend(corners, StreamGround(x, y), x, y, layout, cornerBytes, float(x), float(y));
        }
}

const Resource::ResourceHandle& ClientTileMap::CornerMaterial(int32_t x, int32_t y) const
{
    if (!ContainsCorner(x, y)) return NoHandle;
    // Corner rows are one longer than cell rows: with a width of 10, corner (2, 3) is at 2 + 3 *
    // 11 = 35, where cell (2, 3) is at 32.
    return cornerMaterials_[size_t(x) + size_t(y) * size_t(Width() + 1)];
}

void ClientTileMap::SetCornerMaterial(int32_t x, int32_t y, Resource::ResourceHandle material,
                                      Resource::Handle<Renderer::DoodadLayer> layer)
{
    // Positions outside the map are ignored, and material and layer are set together so the two
    // arrays stay in step.
    if (!ContainsCorner(x, y)) return;
    const size_t index = size_t(x) + size_t(y) * size_t(Width() + 1);
    cornerMaterials_[index] = std::move(material);
    cornerLayers_[index] = std::move(layer);
}

Resource::Handle<Renderer::DoodadLayer> ClientTileMap::DoodadLayerAt(int32_t x, int32_t y) const
{
    if (!ContainsCorner(x, y)) return {};
    return cornerLayers_[size_t(x) + size_t(y) * size_t(Width() + 1)];
}

Renderer::DoodadTile ClientTileMap::DoodadTileAt(int32_t x, int32_t y) const
{
    if (!ContainsCell(x, y)) return {};
    const Terrain::SubTileRef& tile = GetTile(x, y);
    if (!tile) return {};
    return {tile.subTile, GetOrientation(x, y), GetHeightLevel(x, y)};
}

const Resource::ResourceHandle& ClientTileMap::StreamGround(int32_t x, int32_t y) const
{
    if (!ContainsCell(x, y)) return NoHandle;
    return streamGrounds_[size_t(x) + size_t(y) * size_t(Width())];
}

void ClientTileMap::SetStreamGround(int32_t x, int32_t y, Resource::ResourceHandle material)
{
    if (ContainsCell(x, y)) streamGrounds_[size_t(x) + size_t(y) * size_t(Width())] = std::move(material);
}

// The reference to a real record holds only until SetTile replaces that cell or the map is
// resized.
const Renderer::CellDrawRecord& ClientTileMap::DrawRecord(int32_t x, int32_t y) const
{
    if (!ContainsCell(x, y)) return EmptyRecord;
    const auto& record = records_[size_t(x) + size_t(y) * size_t(Width())];
    return record ? *record : EmptyRecord;
}

// The span shows the single piece_ member, which the next call overwrites, so a result has to be
// used before asking for another cell and not shared between threads.
std::span<const Mesh::GroundPiece> ClientTileMap::Pieces(int32_t cellX, int32_t cellY) const
{
    const Renderer::CellDrawRecord& record = DrawRecord(cellX, cellY);
    if (!record.tileMesh) return {};
    const Mesh::TileMesh& mesh = record.tileMesh->mesh;
    if (mesh.groundVertices.vertexBuffer == nullptr || mesh.groundIndices.indexBuffer == nullptr) return {};
    piece_.world = record.worldTransform.value;
    piece_.vertices = mesh.groundVertices.vertexBuffer;
    piece_.indices = mesh.groundIndices.indexBuffer;
    // The clamp keeps the index within formats 0 to 3, whatever number the mesh holds.
    piece_.stride = Mesh::kGroundVertexFormats[std::clamp(mesh.groundVertexFormat, 0, 3)].vertexSize;
    return {&piece_, 1};
}

}  // namespace InGame
