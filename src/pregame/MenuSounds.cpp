// The pre-game state's sound lists.
#include "pregame/MenuSounds.h"

#include "Resource/ResourceManager.h"
#include "audio/SoundResources.h"
#include "file/Exceptions.h"
#include "file/FileAccess.h"

namespace States {

void LoadSoundList(const std::vector<std::wstring>& files, std::vector<Audio::SoundHandle>& sounds)
{
    Resource::ResourceManager& manager = Resource::GetDefaultResourceManager();
    for (const std::wstring& file : files) sounds.push_back(Audio::GetSoundResource(file, manager));
}

void LoadDirectorySounds(const std::wstring& directory, std::vector<Audio::SoundHandle>& sounds)
{
    try {
        std::vector<std::wstring> files;
        File::ListDirectory(directory, files);
        // Appended one by one, so that a file missing half way keeps the ones before it.
        for (const std::wstring& file : files) LoadSoundList({file}, sounds);
    } catch (const File::FileNotFound&) {
    }
}

}  // namespace States
