// How the client picks rows and columns of the audio and environment tables: the
// spoken line of a character audio event, the environment of an area, its settings
// file, ambient sound and music.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/Tables.h"

namespace Data {

// The class's own column (class numbers 0 to 6; the columns are not in class order),
// else DefaultAudio; empty when both are empty or the class number is unknown.
std::wstring_view CharacterAudioFor(const CharacterAudioEvents_Row& row, uint32_t classNumber);

// A line to start: the audio (empty: nothing is heard, yet the event counts as played)
// and the delay before it starts.
struct CharacterAudioLine {
    std::wstring_view audio;
    double delaySeconds = 0;
};

// Decides whether an event row plays, remembering when each event name last played.
class CharacterAudioEventGate {
public:
    // Every Id of the table starts as played at `now` (seconds of the in-game clock).
    CharacterAudioEventGate(const DataTable<CharacterAudioEvents_Row>& table, double now);

    // Nothing when a line is still playing and the row is not a quest-flag event, or
    // when the event played less than MinInterval ago; otherwise records `now` for the
    // event and returns the line for the class.
    std::optional<CharacterAudioLine> Play(const CharacterAudioEvents_Row& row, uint32_t classNumber, double now,
                                           bool linePlaying);
    // Every event may play at once (a new character's first area).
    void Forget() { lastPlayed_.clear(); }

private:
    std::map<std::wstring, double, std::less<>> lastPlayed_;
};

// Every row, in row order, whose QuestFlag is one of the newly set flags.
std::vector<const CharacterAudioEvents_Row*> CharacterAudioEventsForFlags(
    const DataTable<CharacterAudioEvents_Row>& table, std::span<const uint32_t> newlySetFlags);
// The event Id played on reaching a level: "LevelUp" and the decimal level.
std::wstring LevelUpEventId(uint32_t level);

// The alternate environment state: quest flag 89 set and 86 clear in the flag set in force.
bool IsAlternateEnvironmentState(std::span<const uint8_t> questFlagSet);

struct ChosenEnvironment {
    RowRef<Environments_Row> row;
    // True when neither the index nor the area's name found a row and row 0 was taken
    // (the caller's log line: "Failed to load environment for " + area name).
    bool fellBack = false;
};

// The environment of an area: the row at the area's index when it names one, else the
// row whose Id is the area name less a leading "x_" prefix, else row 0 (logged).
ChosenEnvironment ChooseEnvironment(const DataTable<Environments_Row>& table, std::optional<uint32_t> index,
                                    std::wstring_view areaName);

struct EnvironmentSettings {
    std::wstring settingsFile;  // "Metadata/EnvironmentSettings/" + name + ".env"; empty without a name
    std::wstring_view ambientSound;
    RowRef<Music_Row> music;  // null: no area music
};

// What an environment row gives an area, in the plain or the alternate state.
EnvironmentSettings ApplyEnvironment(const Environments_Row& row, std::wstring_view areaName, bool alternate);

// The first music row of the list whose Path is not empty; null when none is.
RowRef<Music_Row> FirstPlayableMusic(std::span<const RowRef<Music_Row>> music);

}  // namespace Data
