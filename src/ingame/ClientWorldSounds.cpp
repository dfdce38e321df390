// The client world's sounds: the environment's ambient loop, the area music and the
// dialogue and script sounds that the world's events ask for.
#include "ingame/ClientWorld.h"

#include "app/Log.h"
#include "app/Strings.h"
#include "audio/MusicPlayer.h"
#include "file/Exceptions.h"
#include "file/FileAccess.h"

#include <algorithm>

namespace InGame {

namespace {

// A sound that cannot be made is logged and left out: the world carries on without it.
template <class Make> std::unique_ptr<Audio::StreamedSound> MakeSound(const std::wstring& path, uint32_t site, Make make)
{
    try {
        return make();
    } catch (const File::FileNotFound&) {
        Utility::LogMessage(L"Audio file not found: " + path, site, Utility::LogLevel::Crit);
    } catch (const std::exception& error) {
        Utility::LogMessage(L"Audio file could not be played: " + path + L": " + Utility::WidenString(error.what()), site,
                            Utility::LogLevel::Crit);
    }
    return nullptr;
}

}  // namespace

void ClientWorld::PlayAmbientSound(const std::wstring& path)
{
    ambientPath_ = path;
    // The old loop stops even when the new one cannot be opened: it belongs to the
    // environment that is gone.
    ambientSound_ = MakeSound(path, 0, [&] {
        return std::make_unique<Audio::StreamedSound>(Audio::StreamedSoundKind::Effects, path, true);
    });
    if (ambientSound_) ambientSound_->Play(1.0f);
}

void ClientWorld::FadeOutAmbientSound(float seconds)
{
    if (ambientSound_) ambientSound_->FadeOut(seconds);
}

void ClientWorld::PlayAreaMusic(const Data::RowRef<Data::Environments_Row>& row, bool corrupted) const
{
    if (!row) return;
    try {
        Audio::GetMusicPlayer().PlayAreaMusic({row->Music, row->AltMusic}, corrupted);
    } catch (const std::exception& error) {
        Utility::LogMessage(L"Area music could not be played: " + Utility::WidenString(error.what()), 0,
                            Utility::LogLevel::Crit);
    }
}

void ClientWorld::OnAudioRequested(const std::wstring& path, const std::optional<Game::AudioPoints>& points,
                                   uint32_t delayMs, float volume)
{
    std::wstring file = path;
    // A folder plays one of its ".ogg" files. The path comes from the server: only a
    // content folder is listed, never one outside the game's own files.
    if (File::IsContentRelativePath(path) && File::DirectoryExists(path)) {
        std::vector<std::wstring> entries;
        File::ListDirectory(path, entries);
        std::erase_if(entries, [](const std::wstring& entry) { return !Utility::EndsWithSuffix4(entry, L".ogg"); });
        if (entries.empty()) {
            Utility::LogMessage(L"No audio files found in " + path, 628, Utility::LogLevel::Crit);
            return;
        }
        file = Utility::PickRandomString(entries);
    }
    auto sound = MakeSound(file, 647, [&] {
        return points ? std::make_unique<Audio::StreamedSound>(file, points->position, points->velocity)
                      : std::make_unique<Audio::StreamedSound>(Audio::StreamedSoundKind::Dialogue, file, false);
    });
    if (!sound) return;
    sound->SetStartDelay(float(delayMs) * 0.001f);
    sound->AddListener(this);
    sound->Play(volume);
    // A closed device plays nothing and would never tell that the sound ended.
    if (sound->IsRegistered()) oneShots_.push_back(std::move(sound));
}

void ClientWorld::OnStreamFinished(Audio::StreamedSound& stream)
{
    const auto found = std::find_if(oneShots_.begin(), oneShots_.end(),
                                    [&](const std::unique_ptr<Audio::StreamedSound>& sound) { return sound.get() == &stream; });
    if (found == oneShots_.end()) return;
    stream.RemoveListener(this);
    oneShots_.erase(found);
}

}  // namespace InGame
