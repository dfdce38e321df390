// The sounds the pre-game state starts and hands out: every file of a content folder as
// a loaded sound (the options panel's vocal test sounds), and a list of sound files.
#pragma once

#include "audio/AudioDevice.h"

#include <string>
#include <vector>

namespace States {

// Appends the sound of every file directly in the folder, in the pack's record order
// (sub-folders are skipped); without a pack, the files on disk. A missing folder or
// file ends the list quietly with what was appended so far.
void LoadDirectorySounds(const std::wstring& directory, std::vector<Audio::SoundHandle>& sounds);
// Appends the default manager's sound of each file, loaded on first use.
void LoadSoundList(const std::vector<std::wstring>& files, std::vector<Audio::SoundHandle>& sounds);

}  // namespace States
