// The get-or-load of the graphics resources of the renderer and the interface:
// textures of each kind, fonts, vertex declarations, and their device-event callbacks;
// image details live in the default manager.
#pragma once

#include "Mesh/AnimatedSkeleton.h"
#include "Mesh/FixedMesh.h"
#include "Mesh/SkinnedMesh.h"
#include "Resource/FontResource.h"
#include "Resource/ImageDetails.h"
#include "Resource/TextureResource.h"
#include "Resource/VertexDeclarationResource.h"
#include "Resource/GraphicsResourceManager.h"
#include "Mesh/TileMesh.h"
#include "renderer/EnvironmentSettings.h"
#include "renderer/MaterialAtlas.h"
#include "renderer/terrain/DoodadLayer.h"
#include "renderer/terrain/MinimapTileCache.h"
#include "terrain/DecalSet.h"
#include "terrain/MaterialsList.h"

namespace Animation {

// Found by path, else made, registered (which loads it when the device exists) and
// returned with one reference. Failures of making or loading are reported through the
// error callback once (a nested getter's failure is not reported again) and rethrown;
// nothing stays registered after a failure. A missing file, while the moved-file index
// is on, is taken from its moved path instead (the resource named by that path). Every
// getter of this file follows the same rule.
Resource::Handle<Resource::TextureResource> GetTexture(const std::wstring& path);
// Interface images: never reduced by the texture quality.
Resource::Handle<Resource::TextureResource> GetUiTexture(const std::wstring& path);
Resource::Handle<Resource::TextureResource> GetCubeTexture(const std::wstring& path);
Resource::Handle<Resource::TextureResource> GetVolumeTexture(const std::wstring& path);
Resource::Handle<Resource::FontResource> GetFont(const std::wstring& key);
Resource::Handle<Resource::VertexDeclarationResource> GetVertexDeclaration(
    const std::wstring& layout, const Resource::VertexDeclarationResource::LayoutLookup& lookup);
Resource::Handle<Resource::ImageDetails> GetImageDetails(const std::wstring& path);
// A material file, read when first asked for; its textures follow the device.
Resource::Handle<Materials::MaterialResource> GetMaterial(const std::wstring& path);
// A material atlas file (default manager) with its material from GetMaterial.
Resource::Handle<Materials::MaterialAtlas> GetMaterialAtlas(const std::wstring& path);
// A doodad layer properties file, read when first asked for; its meshes follow the device.
Resource::Handle<Renderer::DoodadLayer> GetDoodadLayer(const std::wstring& path);
// Read from the content path (pack or disk). A missing file raises File::FileNotFound,
// a bad one Resource::Exception; both are reported through the error callback first.
Resource::Handle<Mesh::AnimatedSkeleton> GetAnimatedSkeleton(const std::wstring& path);
Resource::Handle<Mesh::AnimatedSkeleton> GetAnimatedSkeleton(const wchar_t* path);

// A skinned mesh header (default manager), read when first asked for, with its raw data
// and materials from the getters here; a bad or missing file raises Resource::Exception,
// reported through the error callback first.
Resource::Handle<Mesh::SkinnedMeshData> GetSkinnedMeshData(const std::wstring& path);
// A skinned mesh's raw data: read and its buffers made while the device exists.
Resource::Handle<Mesh::AnimatedMeshRawData> GetAnimatedMeshRawData(const std::wstring& path);
// A fixed mesh file: read with its materials and its buffers made while the device
// exists (`readable` buffers in system memory); reset and loss need nothing and a
// reload leaves it alone.
Resource::Handle<Mesh::FixedMeshData> GetFixedMeshData(const std::wstring& path, bool readable = false);
bool FixedMeshDataDeviceEvent(Resource::DeviceEventKind event, Resource::LoadedResource* resource, Platform::Device* device);
bool AnimatedMeshRawDataDeviceEvent(Resource::DeviceEventKind event, Resource::LoadedResource* resource, Platform::Device* device);

// What an environment file loads: irradiance cubes and the post-transform volume from
// the graphics manager, the ambient particle effect from the default manager, effect
// spawner object types from a manager of their own.
Renderer::EnvironmentLoaders GetEnvironmentLoaders();

// A tile mesh, loaded while the device exists: its materials, masks and ground vertex
// declaration come from the getters above.
Resource::Handle<Mesh::TileMeshResource> GetTileMesh(const std::wstring& path);
bool TileMeshDeviceEvent(Resource::DeviceEventKind event, Resource::LoadedResource* resource, Platform::Device* device);

// What the terrain's ground materials lists and decal sets load: materials and doodad
// layers through the getters above, atlas groups by their place in the atlas's name order.
Terrain::MaterialLoaders GetTerrainMaterialLoaders();
Terrain::DecalImage LoadDecalImage(const std::wstring& atlasPath, const std::wstring& groupName);

bool TextureDeviceEvent(Resource::DeviceEventKind event, Resource::LoadedResource* resource, Platform::Device* device);
// Skeletons hold no device objects: every event is known and nothing is reloaded.
bool SkeletonDeviceEvent(Resource::DeviceEventKind event, Resource::LoadedResource* resource, Platform::Device* device);
// Created: the material's textures through GetTexture; destroyed: lets them go.
bool MaterialDeviceEvent(Resource::DeviceEventKind event, Resource::LoadedResource* resource, Platform::Device* device);
// Created: the layer's meshes and index buffer; destroyed: lets them go.
bool DoodadLayerDeviceEvent(Resource::DeviceEventKind event, Resource::LoadedResource* resource, Platform::Device* device);
bool FontDeviceEvent(Resource::DeviceEventKind event, Resource::LoadedResource* resource, Platform::Device* device);
bool VertexDeclarationDeviceEvent(Resource::DeviceEventKind event, Resource::LoadedResource* resource,
                                  Platform::Device* device);

// A minimap tile pack, read when first asked for; its image is loaded into system memory
// while the device exists.
Resource::Handle<Renderer::MinimapTilePack> GetMinimapTilePack(const std::wstring& path);
bool MinimapTilePackDeviceEvent(Resource::DeviceEventKind event, Resource::LoadedResource* resource, Platform::Device* device);
// What the minimap builds its atlas from: packs from GetMinimapTilePack, content files
// in the process's pack or on disk, and the boxes of tile meshes that exist.
Renderer::MinimapLoaders GetMinimapLoaders();

}  // namespace Animation
