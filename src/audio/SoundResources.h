// Sounds and sound groups as shared resources: a sound is decoded once per path however
// many objects play it. Sound groups are named resources not read yet (no expansion of
// their names, no table of entries).
#pragma once

#include "Resource/PendingResource.h"
#include "audio/SoundBuffer.h"

namespace Audio {

// One decoded sound: the path and its buffer, loaded by the constructor.
class SoundResource : public Resource::LoadedResource {
public:
    SoundResource(const std::wstring& path, Resource::ResourceManager* manager);
    const SoundBuffer& Buffer() const { return buffer_; }

private:
    SoundBuffer buffer_;
};

struct SoundGroupTag;
using SoundGroup = Resource::PendingResource<SoundGroupTag>;

// The manager's sound of that path, else a new one decoded and registered. A missing
// file is reported through the error callback and, while the moved-file index is on,
// the sound of its moved path is taken instead; any other failure is reported and
// thrown on.
Resource::Handle<SoundResource> GetSoundResource(const std::wstring& path, Resource::ResourceManager& manager);
Resource::Handle<SoundGroup> GetSoundGroup(const std::wstring& name, Resource::ResourceManager& manager);

}  // namespace Audio
