// Getters and device-event callbacks of textures, fonts and vertex declarations.
#include "animation/GraphicsResources.h"

#include "Resource/FileResource.h"
#include "animation/ParticleEffect.h"
#include "file/FileAccess.h"
#include "file/PackFile.h"
#include "renderer/GroundLayout.h"
#include "objects/AnimatedObjectType.h"

namespace Animation {

namespace {

// The get-or-load every graphics getter shares: `make(manager, path)` builds the
// resource, which is registered (and so loaded when the device exists). A missing file,
// met while building or loading, goes to the moved-file fallback.
template <class T, class Make>
Resource::Handle<T> GetOrRegister(const std::wstring& name, Resource::DeviceEventCallback callback, Make&& make)
{
    // This is the manager of namespace Resource, not the Animation class of the same name.
    Resource::GraphicsResourceManager& manager = Resource::GetGraphicsResourceManager();
    // Stays alive until the return, so getters called while this resource is built or loaded run
    // nested inside it, and a failure that passes up through several of them is reported once.
    const Resource::GetterScope scope;
    // The path handed to the maker can be the moved path instead of `name`. Makers must therefore
    // build from their own argument, as those below do with `from`; using the path first asked for
    // would look for the missing file again.
    return Resource::GetOrMakeFile<T>(
        manager, name, [&](const std::wstring& path) { return manager.Register(make(manager, path), callback); },
        &Resource::ReportOnce);
}

// The kind counts only when the texture is made. A path that is already registered comes back with
// the kind it was first given, whichever getter asks next.
Resource::Handle<Resource::TextureResource> GetTextureOfKind(const std::wstring& path, Resource::TextureKind kind)
{
    return GetOrRegister<Resource::TextureResource>(
        path, TextureDeviceEvent, [&](Resource::GraphicsResourceManager& manager, const std::wstring& from) {
            return std::make_unique<Resource::TextureResource>(from, &manager, kind);
        });
}

// Resources whose device data is made when the device is created and let go when it is
// destroyed: reset and loss need nothing, and a display settings change reloads nothing.
template <class Create, class Release> bool DeviceDataEvent(Resource::DeviceEventKind event, Create&& create, Release&& release)
{
    switch (event) {
    case Resource::DeviceEventKind::Created:
        create();
        return true;
    case Resource::DeviceEventKind::Destroyed:
        release();
        return true;
    case Resource::DeviceEventKind::Reset:
    case Resource::DeviceEventKind::Lost:
        return true;
    case Resource::DeviceEventKind::ReloadQuery:
        return false;
    }
    // The switch has no default, so a compiler can warn when an event is added and not handled;
    // this return serves values outside the enum.
    return false;
}

}  // namespace

Resource::Handle<Resource::TextureResource> GetTexture(const std::wstring& path)
{
    return GetTextureOfKind(path, Resource::TextureKind::QualityAware);
}

Resource::Handle<Resource::TextureResource> GetUiTexture(const std::wstring& path)
{
    return GetTextureOfKind(path, Resource::TextureKind::Plain);
}

Resource::Handle<Resource::TextureResource> GetCubeTexture(const std::wstring& path)
{
    return GetTextureOfKind(path, Resource::TextureKind::Cube);
}

Resource::Handle<Resource::TextureResource> GetVolumeTexture(const std::wstring& path)
{
    return GetTextureOfKind(path, Resource::TextureKind::Volume);
}

Resource::Handle<Resource::FontResource> GetFont(const std::wstring& key)
{
    return GetOrRegister<Resource::FontResource>(
        key, FontDeviceEvent, [&](Resource::GraphicsResourceManager& manager, const std::wstring& from) {
            return std::make_unique<Resource::FontResource>(from, &manager);
        });
}

// The layout name alone identifies the declaration, and `lookup` is used only when one is made.
// Callers must pair a given name with the same elements each time, because a later call with
// another lookup gets the first declaration.
Resource::Handle<Resource::VertexDeclarationResource> GetVertexDeclaration(
    const std::wstring& layout, const Resource::VertexDeclarationResource::LayoutLookup& lookup)
{
    return GetOrRegister<Resource::VertexDeclarationResource>(
        layout, VertexDeclarationDeviceEvent, [&](Resource::GraphicsResourceManager& manager, const std::wstring& from) {
            return std::make_unique<Resource::VertexDeclarationResource>(from, &manager, lookup);
        });
}

Resource::Handle<Resource::ImageDetails> GetImageDetails(const std::wstring& path)
{
    // The details carry no device callback of their own. The getter passed to them puts their
    // texture in the graphics manager, where it follows the device.
    Resource::ResourceManager& manager = Resource::GetDefaultResourceManager();
    return Resource::GetOrLoad<Resource::ImageDetails>(manager, path, [&] {
        return std::make_unique<Resource::ImageDetails>(path, &manager, GetUiTexture);
    });
}

Resource::Handle<Materials::MaterialResource> GetMaterial(const std::wstring& path)
{
    return GetOrRegister<Materials::MaterialResource>(
        path, MaterialDeviceEvent, [&](Resource::GraphicsResourceManager& manager, const std::wstring& from) {
            return std::make_unique<Materials::MaterialResource>(from, &manager);
        });
}

Resource::Handle<Materials::MaterialAtlas> GetMaterialAtlas(const std::wstring& path)
{
    Resource::ResourceManager& manager = Resource::GetDefaultResourceManager();
    return Resource::GetOrLoad<Materials::MaterialAtlas>(
        manager, path, [&] { return Materials::MaterialAtlas::Load(path, &manager, GetMaterial); });
}

Resource::Handle<Renderer::DoodadLayer> GetDoodadLayer(const std::wstring& path)
{
    return GetOrRegister<Renderer::DoodadLayer>(
        path, DoodadLayerDeviceEvent, [&](Resource::GraphicsResourceManager& manager, const std::wstring& from) {
            auto layer = std::make_unique<Renderer::DoodadLayer>(from, &manager);
            // The properties are read before the layer is registered, because registering may
            // create the device data at once and that step works on what was read. A read failure
            // leaves the maker by exception, before anything is registered.
            Renderer::ReadDoodadLayer(*layer, from);
            return layer;
        });
}

bool DoodadLayerDeviceEvent(Resource::DeviceEventKind event, Resource::LoadedResource* resource, Platform::Device* device)
{
    // The cast is unchecked, so this callback may only be registered with a DoodadLayer, which
    // GetDoodadLayer ensures. The other callbacks here depend on the same pairing with their
    // getters.
    auto* layer = static_cast<Renderer::DoodadLayer*>(resource);
    // Created with a null device makes nothing but still counts as handled.
    return DeviceDataEvent(
        event, [&] { if (device) layer->CreateDeviceData(*device, GetMaterial); }, [&] { layer->ReleaseDeviceData(); });
}

Resource::Handle<Mesh::TileMeshResource> GetTileMesh(const std::wstring& path)
{
    // The maker does not load the mesh; that is left to the device event. Until a device exists
    // the handle is valid but its mesh has not been loaded.
    return GetOrRegister<Mesh::TileMeshResource>(
        path, TileMeshDeviceEvent, [&](Resource::GraphicsResourceManager& manager, const std::wstring& from) {
            return std::make_unique<Mesh::TileMeshResource>(from, &manager);
        });
}

bool TileMeshDeviceEvent(Resource::DeviceEventKind event, Resource::LoadedResource* resource, Platform::Device* device)
{
    auto* tile = static_cast<Mesh::TileMeshResource*>(resource);
    // The ground declaration needs an element lookup besides its name, so a lambda fixes that
    // second argument; the other two getters fit as they are.
    const Mesh::TileMeshLoaders loaders{
        GetMaterial, GetTexture, [](const std::wstring& name) {
            return GetVertexDeclaration(name, Renderer::DrawCalls::Terrain::GroundVertexElements);
        }};
    // Loads by the resource's own name, which is the moved path if the fallback supplied the file.
    return DeviceDataEvent(
        event, [&] { if (device) Mesh::LoadTileMesh(tile->mesh, tile->Name(), *device, loaders); },
        [&] { tile->mesh.Release(); });
}

Resource::Handle<Mesh::SkinnedMeshData> GetSkinnedMeshData(const std::wstring& path)
{
    // The header lives in the default manager and gets no device events. Its raw data and
    // materials come from graphics getters, so those parts follow the device by their own
    // callbacks.
    Resource::ResourceManager& manager = Resource::GetDefaultResourceManager();
    return Resource::GetOrLoad<Mesh::SkinnedMeshData>(manager, path, [&] {
        auto mesh = std::make_unique<Mesh::SkinnedMeshData>(path, &manager);
        // Loading happens while the unique_ptr still owns the mesh, so an exception destroys the
        // partly read object instead of handing it on.
        mesh->Load(GetAnimatedMeshRawData, GetMaterial);
        return mesh;
    });
}

Resource::Handle<Mesh::AnimatedMeshRawData> GetAnimatedMeshRawData(const std::wstring& path)
{
    return GetOrRegister<Mesh::AnimatedMeshRawData>(
        path, AnimatedMeshRawDataDeviceEvent, [&](Resource::GraphicsResourceManager& manager, const std::wstring& from) {
            return std::make_unique<Mesh::AnimatedMeshRawData>(from, &manager);
        });
}

bool AnimatedMeshRawDataDeviceEvent(Resource::DeviceEventKind event, Resource::LoadedResource* resource, Platform::Device* device)
{
    auto* raw = static_cast<Mesh::AnimatedMeshRawData*>(resource);
    return DeviceDataEvent(event, [&] { if (device) raw->Load(*device); }, [&] { raw->Release(); });
}

// `readable` shapes only a mesh made by this call. If the path is already registered, the existing
// mesh is returned with the setting it was made with.
Resource::Handle<Mesh::FixedMeshData> GetFixedMeshData(const std::wstring& path, bool readable)
{
    return GetOrRegister<Mesh::FixedMeshData>(
        path, FixedMeshDataDeviceEvent, [&](Resource::GraphicsResourceManager& manager, const std::wstring& from) {
            return std::make_unique<Mesh::FixedMeshData>(from, &manager, readable);
        });
}

bool FixedMeshDataDeviceEvent(Resource::DeviceEventKind event, Resource::LoadedResource* resource, Platform::Device* device)
{
    auto* mesh = static_cast<Mesh::FixedMeshData*>(resource);
    return DeviceDataEvent(event, [&] { if (device) mesh->Load(*device, GetMaterial); }, [&] { mesh->Release(); });
}

Terrain::MaterialLoaders GetTerrainMaterialLoaders()
{
    // The loaders are filled by position, materials first and doodad layers second. The stated
    // return type turns each typed handle into the general ResourceHandle.
    return {[](const std::wstring& path) -> Resource::ResourceHandle { return GetMaterial(path); },
            [](const std::wstring& path) -> Resource::ResourceHandle { return GetDoodadLayer(path); }};
}

Terrain::DecalImage LoadDecalImage(const std::wstring& atlasPath, const std::wstring& groupName)
{
    const Resource::Handle<Materials::MaterialAtlas> atlas = GetMaterialAtlas(atlasPath);
    // The search returns the atlas along with the group; the place below is counted in that atlas,
    // and the same one is returned, so image and index belong together.
    const auto [found, group] = Materials::FindGroup(atlas, groupName);
    // An unknown group gives a default DecalImage, not an exception.
    if (group == nullptr) return {};
    const auto position = found->groups.find(groupName);
    // The index is the number of groups before this one in name order: among grass, mud and sand,
    // mud gives 1. Adding a group named dirt would move mud to 2, so an index holds only for the
    // atlas contents it was taken from.
    return {found, static_cast<int32_t>(std::distance(found->groups.begin(), position))};
}

Renderer::EnvironmentLoaders GetEnvironmentLoaders()
{
    Renderer::EnvironmentLoaders loaders;
    loaders.cubeTexture = [](const std::wstring& path) { return GetCubeTexture(path); };
    loaders.volumeTexture = [](const std::wstring& path) { return GetVolumeTexture(path); };
    loaders.particleEffect = [](const std::wstring& path) -> Resource::ResourceHandle {
        return GetParticleEffect(path);
    };
    loaders.objectType = [](const std::wstring& path) -> Resource::ResourceHandle {
        // Being static, this manager is made on the first call and shared by all loader sets
        // returned here, so environments reuse each other's spawner types. Types loaded here stay
        // apart from those of the same path in the default manager.
        static Resource::ResourceManager spawnerTypes;
        return Game::GetAnimatedObjectTypeResource(path, spawnerTypes);
    };
    return loaders;
}

bool MaterialDeviceEvent(Resource::DeviceEventKind event, Resource::LoadedResource* resource, Platform::Device*)
{
    auto& material = static_cast<Materials::MaterialResource*>(resource)->material;
    // No device check is needed, because the material only asks GetTexture for its textures and
    // each of them loads through its own callback.
    return DeviceDataEvent(
        event, [&] { material.CreateDeviceData(GetTexture); }, [&] { material.ReleaseDeviceData(); });
}

Resource::Handle<Mesh::AnimatedSkeleton> GetAnimatedSkeleton(const std::wstring& path)
{
    return GetOrRegister<Mesh::AnimatedSkeleton>(
        path, SkeletonDeviceEvent, [&](Resource::GraphicsResourceManager& manager, const std::wstring& from) {
            // The file is opened inside the maker, so a missing one raises its exception where the
            // moved-file fallback can still act on it.
            const std::unique_ptr<File::FileStream> stream = File::OpenFileStream(from);
            return std::make_unique<Mesh::AnimatedSkeleton>(from, &manager, stream->Bytes());
        });
}

Resource::Handle<Mesh::AnimatedSkeleton> GetAnimatedSkeleton(const wchar_t* path)
{
    // The path must not be null, since a std::wstring is built from it.
    return GetAnimatedSkeleton(std::wstring(path));
}

bool SkeletonDeviceEvent(Resource::DeviceEventKind event, Resource::LoadedResource*, Platform::Device*)
{
    return event != Resource::DeviceEventKind::ReloadQuery;
}

bool TextureDeviceEvent(Resource::DeviceEventKind event, Resource::LoadedResource* resource, Platform::Device* device)
{
    auto* texture = static_cast<Resource::TextureResource*>(resource);
    // Written out instead of using DeviceDataEvent, because textures answer true to ReloadQuery
    // where that helper answers false.
    switch (event) {
    case Resource::DeviceEventKind::Created:
        if (device) texture->Load(*device);
        return true;
    case Resource::DeviceEventKind::Destroyed:
        texture->ReleaseTexture();
        return true;
    case Resource::DeviceEventKind::Reset:
    case Resource::DeviceEventKind::Lost:
    case Resource::DeviceEventKind::ReloadQuery:
        // Textures live in the managed pool; a new texture quality reloads them all.
        return true;
    }
    return false;
}

bool FontDeviceEvent(Resource::DeviceEventKind event, Resource::LoadedResource* resource, Platform::Device* device)
{
    // ReloadQuery is answered here and never reaches the font. Other events are passed on as bare
    // numbers, so the enum's values must agree with those OnDeviceEvent expects.
    if (event == Resource::DeviceEventKind::ReloadQuery) return false;
    return static_cast<Resource::FontResource*>(resource)->OnDeviceEvent(static_cast<uint32_t>(event), device);
}

bool VertexDeclarationDeviceEvent(Resource::DeviceEventKind event, Resource::LoadedResource* resource,
                                  Platform::Device* device)
{
    // As with fonts, the query stops here and the rest go on by number.
    if (event == Resource::DeviceEventKind::ReloadQuery) return false;
    return static_cast<Resource::VertexDeclarationResource*>(resource)->OnDeviceEvent(static_cast<uint32_t>(event),
                                                                                      device);
}

Resource::Handle<Renderer::MinimapTilePack> GetMinimapTilePack(const std::wstring& path)
{
    return GetOrRegister<Renderer::MinimapTilePack>(
        path, MinimapTilePackDeviceEvent, [&](Resource::GraphicsResourceManager& manager, const std::wstring& from) {
        auto pack = std::make_unique<Renderer::MinimapTilePack>(from, &manager);
        // Reads the pack before registration, so its contents are there when a Created event asks
        // for the image.
        Renderer::LoadMinimapTilePack(*pack);
        return pack;
    });
}

bool MinimapTilePackDeviceEvent(Resource::DeviceEventKind event, Resource::LoadedResource* resource, Platform::Device* device)
{
    // Answering false keeps the pack out of a display settings reload; the remaining events are
    // forwarded by number.
    if (event == Resource::DeviceEventKind::ReloadQuery) return false;
    return static_cast<Renderer::MinimapTilePack*>(resource)->OnDeviceEvent(static_cast<uint32_t>(event), device);
}

Renderer::MinimapLoaders GetMinimapLoaders()
{
    Renderer::MinimapLoaders loaders;
    loaders.pack = GetMinimapTilePack;
    loaders.exists = [](const std::wstring& path) { return File::FileExists(path, File::ProcessPack()); };
    loaders.meshBox = [](const std::wstring& part) -> std::optional<Renderer::BoundingBox> {
        // Parts without a mesh file are measured flat; the tile map has already said
        // which meshes are missing.
        // Meshes already loaded need no look at the pack or the disk.
        if (auto* loaded = Resource::GetGraphicsResourceManager().FindAs<Mesh::TileMeshResource>(part)) {
            // The box is copied into the result before this handle is released, so the caller
            // keeps nothing that depends on the mesh.
            const Resource::Handle<Mesh::TileMeshResource> held(loaded);
            return held->mesh.box;
        }
        // Checked before the getter is called, because GetTileMesh would report a missing file as
        // an error, while here a part without a mesh is an ordinary case.
        if (!File::FileExists(part, File::ProcessPack())) return std::nullopt;
        // A mesh that fails to load costs only its own box: the exception ends here and the caller
        // gets nullopt, just as for a part with no file.
        try {
            const auto mesh = GetTileMesh(part);
            if (mesh) return mesh->mesh.box;
        } catch (const std::exception&) {
            // Reported by the getter; the part counts as having no mesh.
        }
        return std::nullopt;
    };
    return loaders;
}

}  // namespace Animation
