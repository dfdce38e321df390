// Sound and sound-group getters.
#include "audio/SoundResources.h"

#include "Resource/FileResource.h"

namespace Audio {

SoundResource::SoundResource(const std::wstring& path, Resource::ResourceManager* manager)
    : LoadedResource(path, manager), buffer_(path)
{
    buffer_.Load();
}

Resource::Handle<SoundResource> GetSoundResource(const std::wstring& path, Resource::ResourceManager& manager)
{
    return Resource::GetOrLoadFile<SoundResource>(
        manager, path, [&](const std::wstring& at) { return std::make_unique<SoundResource>(at, &manager); }, {},
        L"sound");
}

Resource::Handle<SoundGroup> GetSoundGroup(const std::wstring& name, Resource::ResourceManager& manager)
{
    return Resource::GetPendingResource<SoundGroupTag>(manager, name);
}

}  // namespace Audio
