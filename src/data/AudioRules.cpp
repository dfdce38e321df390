// Character audio events and area environments.
#include "data/AudioRules.h"

#include <algorithm>

#include "app/Log.h"
#include "data/QuestFlags.h"

namespace Data {

// Turns rows of the audio and environment tables into what an area or a character should sound
// like. For speech, a gate weighs a row against the time its event last played, and the class
// number then selects the column. For an area, one function finds the environment row and another
// reads it, taking the alternate columns when told to. Only the gate keeps state, its map of
// times; the views and row pointers handed out look into the tables, which must outlive them.
std::wstring_view CharacterAudioFor(const CharacterAudioEvents_Row& row, uint32_t classNumber)
{
    // Stays empty for a class number above 6, which therefore gets DefaultAudio, just like a class
    // whose own column is empty.
    std::wstring_view own;
    switch (classNumber) {
    case 0: own = row.StrDexIntAudio; break;
    case 1: own = row.StrAudio; break;
    case 2: own = row.DexAudio; break;
    case 3: own = row.IntAudio; break;
    case 4: own = row.StrDexAudio; break;
    case 5: own = row.StrIntAudio; break;
    case 6: own = row.DexIntAudio; break;
    default: break;
    }
    return own.empty() ? row.DefaultAudio : own;
}

CharacterAudioEventGate::CharacterAudioEventGate(const DataTable<CharacterAudioEvents_Row>& table, double now)
{
    for (const CharacterAudioEvents_Row& row : table.Rows()) lastPlayed_.insert_or_assign(std::wstring(row.Id), now);
}

std::optional<CharacterAudioLine> CharacterAudioEventGate::Play(const CharacterAudioEvents_Row& row,
                                                                uint32_t classNumber, double now, bool linePlaying)
{
    // A line in progress holds back everything but quest-flag events.
    if (linePlaying && row.QuestFlag == NoQuestFlag) return std::nullopt;
    const auto it = lastPlayed_.find(row.Id);
    // MinInterval is in milliseconds and the clock in seconds: an event played at 10.0 with 5000
    // is refused until 15.0, and plays at exactly 15.0. An Id missing from the map has no wait.
    if (it != lastPlayed_.end() && now < it->second + row.MinInterval / 1000.0) return std::nullopt;
    // Reached only when the event plays, so a refused attempt does not lengthen the wait.
    lastPlayed_.insert_or_assign(std::wstring(row.Id), now);
    return CharacterAudioLine{CharacterAudioFor(row, classNumber), row.StartDelay / 1000.0};
}

std::vector<const CharacterAudioEvents_Row*> CharacterAudioEventsForFlags(
    const DataTable<CharacterAudioEvents_Row>& table, std::span<const uint32_t> newlySetFlags)
{
    std::vector<const CharacterAudioEvents_Row*> out;
    // Walking the rows outside and the flags inside keeps row order and yields a row once even if
    // its flag is listed twice.
    for (const CharacterAudioEvents_Row& row : table.Rows())
        if (std::find(newlySetFlags.begin(), newlySetFlags.end(), row.QuestFlag) != newlySetFlags.end())
            out.push_back(&row);
    return out;
}

std::wstring LevelUpEventId(uint32_t level)
{
    return L"LevelUp" + std::to_wstring(level);
}

bool IsAlternateEnvironmentState(std::span<const uint8_t> questFlagSet)
{
    const auto isSet = [&](uint32_t flag) {
        // Flags count from 1: flag 89 is bit 88, the lowest bit of byte 11. A flag beyond the end
        // of the set reads as clear.
        const uint32_t bit = flag - 1;
        return bit / 8 < questFlagSet.size() && (questFlagSet[bit / 8] >> (bit % 8)) & 1;
    };
    return isSet(89) && !isSet(86);
}

ChosenEnvironment ChooseEnvironment(const DataTable<Environments_Row>& table, std::optional<uint32_t> index,
                                    std::wstring_view areaName)
{
    ChosenEnvironment chosen;
    if (index) chosen.row = table.RowAt(*index);
    if (!chosen.row) {
        std::wstring_view name = areaName;
        // "1_1_town" is looked up as "1_town"; a name of two characters is left whole, since
        // nothing would remain.
        if (name.size() > 2 && name[1] == L'_') name.remove_prefix(2);
        chosen.row = table.FindById(name);
    }
    if (!chosen.row) {
        Utility::LogMessage(L"Failed to load environment for " + std::wstring(areaName), 0x2119, Utility::LogLevel::Warn);
        chosen.row = table.RowAt(0);
        chosen.fellBack = true;
    }
    return chosen;
}

EnvironmentSettings ApplyEnvironment(const Environments_Row& row, std::wstring_view areaName, bool alternate)
{
    EnvironmentSettings settings;
    // Each alternate column falls back to its plain one separately, so a row may change only its
    // music.
    std::wstring name(alternate && !row.AltEnvironmentFile.empty() ? row.AltEnvironmentFile : row.EnvironmentFile);
    if (name.empty()) {
        // Areas of the later difficulties share the first difficulty's settings file.
        name = areaName;
        // "2_1_town" becomes "1_1_town"; names without such a prefix stay as they are.
        if (name.size() >= 2 && name[1] == L'_' && (name[0] == L'2' || name[0] == L'3' || name[0] == L'4')) name[0] = L'1';
    }
    // A world standing in no area, with an environment that names no file, has no
    // settings file: a path named after no area names no file that could exist.
    if (!name.empty()) settings.settingsFile = L"Metadata/EnvironmentSettings/" + name + L".env";
    settings.ambientSound = alternate && !row.AltAmbientSound.empty() ? row.AltAmbientSound : row.AmbientSound;
    settings.music = FirstPlayableMusic(alternate && !row.AltMusic.empty() ? row.AltMusic : row.Music);
    return settings;
}

RowRef<Music_Row> FirstPlayableMusic(std::span<const RowRef<Music_Row>> music)
{
    for (const RowRef<Music_Row>& track : music)
        if (track && !track->Path.empty()) return track;
    return {};
}

}  // namespace Data
