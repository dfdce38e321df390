// The client's tile map: terrain generation fills it through the ordinary tile map
// operations, and it builds, cell by cell, what the renderer draws: each cell's draw
// record with its tile mesh, the ground material, stream ground and doodad layer of the
// corners, the decal grid (blocks of 4 x 4 tiles) and the ground doodad streamer
// (groups of 3 x 3 tiles). It follows the local player (active window, decal and
// doodad focus, roofs fading while the player stands under one) and attaches its
// drawing to the scene while the world is active.
#pragma once

#include "Mesh/DecalBatch.h"
#include "objects/pathing/ActiveWindow.h"
#include "renderer/terrain/CellDrawRecord.h"
#include "renderer/terrain/DecalGrid.h"
#include "renderer/terrain/DoodadStreamer.h"
#include "terrain/TileMap.h"

#include <array>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Renderer {
class EffectFeature;
class FloatFeature;
}  // namespace Renderer

namespace InGame {

// The object type of the tiles' sound emitters.
inline constexpr wchar_t SoundEmitterTypePath[] = L"Metadata/MiscellaneousObjects/SoundEmitter";

// The mesh path of a tile part in a reskin: the folder kept, "alttiles/" + reskin + "/"
// + reskin + "_" put before the file name.
std::wstring ReskinMeshPath(const std::wstring& path, const std::wstring& reskin);

class ClientTileMap : public Terrain::TileMap, private Mesh::GroundGeometryProvider, private Renderer::GroundLayoutView {
public:
    // Roof fade states.
    enum RoofFade : int32_t { RoofIdle = 0, RoofFadingOut = 1, RoofFadingIn = 2 };

    ClientTileMap(int32_t widthTiles, int32_t heightTiles, Game::WorldObjectManager& objects);
    ~ClientTileMap() override;

    void SetSize(int32_t widthTiles, int32_t heightTiles) override;
    void SetTile(int32_t x, int32_t y, Terrain::SubTileRef tile, uint32_t orientation, int32_t heightLevel) override;
    void SetTileGroupHeight(int32_t x, int32_t y, int32_t level) override;
    void AddObject(Terrain::TileObject& object) override;
    void RemoveObject(Terrain::TileObject& object) override;
    void MoveObject(Terrain::TileObject& object) override;
    // Makes a sound emitter object through the map's object factory, placed exactly at
    // the centre of the point, keeps the tile's settings for it and configures its
    // SoundEmitter component with them.
    void AddSoundEmitter(Utility::Point at, const Terrain::TileExtra& extra) override;
    // The ground doodads' grass bends around the point.
    void DisturbGround(float x, float y) override;
    // The object the placement makes takes the placement's tint in its Render component.
    Terrain::TileObject* SpawnTileObject(const Terrain::DoodadPlacement& placement, bool placeExactly) override;

    struct SoundEmitterSettings {
        Utility::Point at;
        Terrain::TileExtra settings;
    };
    const std::vector<SoundEmitterSettings>& SoundEmitters() const { return soundEmitters_; }

    // Makes a client object of the type at a render position through the object
    // factory, turned by the rotation (whole turns taken off) and standing on the
    // ground; false (nothing made) outside the map or without a factory.
    bool SpawnObjectAt(float renderX, float renderY, const std::wstring& typePath, float rotation);

    // The focus follows the local player (world units): the active window, the decal
    // grid's and the doodad streamer's focus, and the roofs: standing at a "HideRoof"
    // corner while attached fades the roofs out, leaving it fades them back in.
    void UpdateActiveWindow(int32_t playerX, int32_t playerY);
    const Game::ActiveWindow& Window() const { return window_; }
    const Game::ActiveWindow* GetActiveWindow() const override { return &window_; }

    // The doodad streamer's frame, then the roof fade (2 per second either way).
    void Update(float seconds);

    // Attaches every cell's drawing, the decals and the ground doodads (with a device)
    // to the scene; Deactivate takes them out again.
    void Activate(Renderer::CullingQuadtree& tree, Renderer::Scene& scene, Platform::Device* device);
    void Deactivate();
    bool Attached() const { return scene_ != nullptr; }

    // Hands every cell's draw record its corners' materials, the stream ground and the
    // corner bytes, after the ground materials are chosen.
    void BuildGroundBlending();

    // Decoration data, sized with the map: corners (width + 1) x (height + 1), cells
    // width x height. Outside the map the reads give null and the writes are skipped.
    const Resource::ResourceHandle& CornerMaterial(int32_t x, int32_t y) const;
    void SetCornerMaterial(int32_t x, int32_t y, Resource::ResourceHandle material,
                           Resource::Handle<Renderer::DoodadLayer> layer);
    Resource::Handle<Renderer::DoodadLayer> DoodadLayerAt(int32_t x, int32_t y) const override;
    // The cell's tile for the ground cover: sub-tile, orientation and height level (no
    // tile outside the map or on an empty cell).
    Renderer::DoodadTile DoodadTileAt(int32_t x, int32_t y) const override;
    const Resource::ResourceHandle& StreamGround(int32_t x, int32_t y) const;
    void SetStreamGround(int32_t x, int32_t y, Resource::ResourceHandle material);

    // The cell's draw record (an empty one outside the map).
    const Renderer::CellDrawRecord& DrawRecord(int32_t x, int32_t y) const;
    Renderer::DecalGrid& Decals() { return *decals_; }
    const Renderer::DecalGrid& Decals() const { return *decals_; }
    Renderer::DoodadStreamer& Doodads() { return *doodads_; }
    const Renderer::DoodadStreamer& Doodads() const { return *doodads_; }
    // Where the streamer's groups get their ground cover from: by default the ground
    // cover of the corners' doodad layers over this map's tiles, its mask through
    // Animation::GetTexture (none: groups stay bare).
    void SetDoodadPlacer(Renderer::DoodadPlacer placer);
    const std::set<std::wstring>& TilesWithoutVariant() const { return tilesWithoutVariant_; }

    float RoofOpacity() const;
    int32_t RoofFadeState() const { return roofState_; }
    Renderer::EffectFeature* RoofFadeFeature() const;

private:
    int32_t CellsWide() const override { return Width(); }
    int32_t CellsHigh() const override { return Height(); }
    std::span<const Mesh::GroundPiece> Pieces(int32_t cellX, int32_t cellY) const override;

    void ResizeDrawData(int32_t widthTiles, int32_t heightTiles);
    Resource::Handle<Mesh::TileMeshResource> MeshFor(const std::wstring& partName);
    Resource::Handle<Mesh::TileMeshResource> FindMesh(const std::wstring& partName);
    void PlaceRecord(int32_t x, int32_t y, uint32_t orientation, int32_t heightLevel);
    // Adds the roof fade feature to (or takes it from) every roof draw call.
    void AttachRoofFade(bool attach);

    Game::ActiveWindow window_;
    std::vector<SoundEmitterSettings> soundEmitters_;
    std::vector<std::unique_ptr<Renderer::CellDrawRecord>> records_;
    std::vector<Resource::ResourceHandle> cornerMaterials_;
    std::vector<Resource::ResourceHandle> streamGrounds_;
    std::vector<Resource::Handle<Renderer::DoodadLayer>> cornerLayers_;
    Renderer::CullingQuadtree* tree_ = nullptr;
    Renderer::Scene* scene_ = nullptr;
    std::unique_ptr<Renderer::DecalGrid> decals_;
    std::unique_ptr<Renderer::DoodadStreamer> doodads_;
    Renderer::DoodadPlacer placer_;
    std::set<std::wstring> tilesWithoutVariant_;
    // Meshes found missing (logged) or unreadable (reported): asked for once.
    std::set<std::wstring> unreadableMeshes_;
    // The last mesh found, with the part and reskin it was found for: a generator fills
    // runs of cells with one part.
    std::wstring lastMeshPart_;
    std::wstring lastMeshReskin_;
    Resource::Handle<Mesh::TileMeshResource> lastMesh_;
    std::unique_ptr<Renderer::EffectFeature> roofFade_;
    Renderer::FloatFeature* roofValue_ = nullptr;
    int32_t roofState_ = RoofIdle;
    mutable Mesh::GroundPiece piece_;
    float decalTime_ = 0.0f;
};

}  // namespace InGame
