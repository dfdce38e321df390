// Sound and sound-group getters.
#include "audio/SoundResources.h"

namespace Audio {

Resource::Handle<SoundResource> GetSoundResource(const std::wstring& path, Resource::ResourceManager& manager)
{
    return Resource::GetPendingResource<SoundTag>(manager, path);
}

Resource::Handle<SoundGroup> GetSoundGroup(const std::wstring& name, Resource::ResourceManager& manager)
{
    return Resource::GetPendingResource<SoundGroupTag>(manager, name);
}

}  // namespace Audio
