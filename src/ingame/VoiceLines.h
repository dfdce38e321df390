// The local character's voice lines: which rows of the character audio events an event
// plays, one line at a time on a dialogue stream, each row waiting out its cooldown on
// the in-game clock; the quest flags last seen per difficulty and the lines of newly set
// flags; and the interface sounds queued during a frame, each played once.
#pragma once

#include "audio/AudioDevice.h"
#include "audio/StreamedSound.h"
#include "data/AudioRules.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>
#include <string>
#include <string_view>

namespace InGame {

// 512 quest flags a difficulty, flag q at bit q - 1 (bit 0 of byte 0 first).
using QuestFlagBlock = std::array<uint8_t, 64>;

// The flags set in `now` and not in `before`.
QuestFlagBlock GainedQuestFlags(const QuestFlagBlock& before, const QuestFlagBlock& now);
// The first row, in table order, whose quest flag is among the gained ones. Flags outside
// 1 to 512 name no bit and the "no quest flag" value is none: such rows never play here.
const Data::CharacterAudioEvents_Row* FirstRowOfGainedFlags(const Data::DataTable<Data::CharacterAudioEvents_Row>& table,
                                                             const QuestFlagBlock& gained);

class VoiceLines {
public:
    // Makes the dialogue stream of a line (the file, unpositioned); replaceable so that
    // tests can see which line starts without a device.
    using StreamFactory = std::function<std::unique_ptr<Audio::StreamedSound>(const std::wstring& file)>;

    VoiceLines();

    // The table whose rows are the lines; every row starts as played at `now`. Null: no
    // line plays.
    void SetTable(const Data::DataTable<Data::CharacterAudioEvents_Row>* table, double now);
    const Data::DataTable<Data::CharacterAudioEvents_Row>* Table() const { return table_; }
    void SetStreamFactory(StreamFactory factory) { factory_ = std::move(factory); }
    // Every line may play at once.
    void ForgetTimes();

    // Every row whose Id is exactly `id`, in table order.
    void PlayEvent(std::wstring_view id, uint32_t classNumber, double now);
    // The first row of "LevelUp" and the level; nothing without one.
    void PlayLevelUp(uint32_t level, uint32_t classNumber, double now);
    // Skipped while the last line plays, unless the row has a quest flag; skipped within
    // its cooldown. Otherwise the row counts as played and its class's file (else the
    // default file) replaces the playing line after the row's delay.
    void PlayRow(const Data::CharacterAudioEvents_Row& row, uint32_t classNumber, double now);

    // The flags of a difficulty (1 to 3) taken as known without lines.
    void StoreQuestFlags(uint32_t difficulty, const QuestFlagBlock& flags);
    // The flags of a difficulty changed: the line of the first newly set flag plays.
    void QuestFlagsChanged(uint32_t difficulty, const QuestFlagBlock& flags, uint32_t classNumber, double now);
    const QuestFlagBlock& StoredQuestFlags(uint32_t difficulty) const;

    // The playing line stops (the player died).
    void StopVoice() { voice_.reset(); }
    Audio::StreamedSound* Voice() const { return voice_.get(); }
    // The file and delay of the last line started.
    const std::wstring& LastFile() const { return lastFile_; }
    float LastDelay() const { return lastDelay_; }

    // A sound queued several times in one frame plays once.
    void QueueOneShot(const Audio::SoundHandle& sound);
    const std::vector<Audio::SoundHandle>& QueuedOneShots() const { return oneShots_; }
    // Plays each queued sound unpositioned, in the order first queued, and empties the
    // queue.
    void PlayOneShots(Audio::AudioDevice& device);

private:
    const Data::DataTable<Data::CharacterAudioEvents_Row>* table_ = nullptr;
    std::optional<Data::CharacterAudioEventGate> gate_;
    StreamFactory factory_;
    std::unique_ptr<Audio::StreamedSound> voice_;
    std::array<QuestFlagBlock, 3> questFlags_{};
    std::wstring lastFile_;
    float lastDelay_ = 0;
    std::vector<Audio::SoundHandle> oneShots_;   // in the order first queued
};

}  // namespace InGame
