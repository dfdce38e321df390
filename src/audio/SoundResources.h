// Sounds and sound groups as shared resources. Not built yet: neither is read or
// decoded (no Ogg Vorbis decoding, no group expansion); each is a named resource of
// the default manager so that preloading keeps its place and its counts.
#pragma once

#include "Resource/PendingResource.h"

namespace Audio {

struct SoundTag;
struct SoundGroupTag;
using SoundResource = Resource::PendingResource<SoundTag>;
using SoundGroup = Resource::PendingResource<SoundGroupTag>;

Resource::Handle<SoundResource> GetSoundResource(const std::wstring& path, Resource::ResourceManager& manager);
Resource::Handle<SoundGroup> GetSoundGroup(const std::wstring& name, Resource::ResourceManager& manager);

}  // namespace Audio
