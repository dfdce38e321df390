// The character's voice lines and the interface sounds.
#include "ingame/VoiceLines.h"

#include "app/Log.h"
#include "data/QuestFlags.h"
#include "platform/Text.h"

#include <algorithm>

namespace InGame {

// Chooses and plays the character's voice lines and collects one-shot interface sounds. An event
// id, a level or a newly gained quest flag selects table rows, and each of these paths ends in
// PlayRow, where the gate decides whether a line is spoken. One voice is held at a time. Quest
// flags are kept per difficulty as the baseline for the next comparison, so StoreQuestFlags sets
// them silently while QuestFlagsChanged can speak.
QuestFlagBlock GainedQuestFlags(const QuestFlagBlock& before, const QuestFlagBlock& now)
{
    QuestFlagBlock gained{};
    // Keeps bits that are set now and were not before: 0101 followed by 0110 gives 0010, and the
    // lost bit is ignored.
    for (size_t i = 0; i < gained.size(); ++i) gained[i] = static_cast<uint8_t>((now[i] ^ before[i]) & now[i]);
    return gained;
}

const Data::CharacterAudioEvents_Row* FirstRowOfGainedFlags(const Data::DataTable<Data::CharacterAudioEvents_Row>& table,
                                                             const QuestFlagBlock& gained)
{
    for (const Data::CharacterAudioEvents_Row& row : table.Rows()) {
        const uint32_t q = row.QuestFlag;
        if (q < 1 || q > 512 || q == Data::NoQuestFlag) continue;
        // Flags count from 1: flag 10 is bit 9, which is bit 1 of byte 1.
        const uint32_t bit = q - 1;
        if ((gained[bit / 8] >> (bit % 8)) & 1) return &row;
    }
    return nullptr;
}

VoiceLines::VoiceLines()
    : factory_([](const std::wstring& file) {
          return std::make_unique<Audio::StreamedSound>(Audio::StreamedSoundKind::Dialogue, file, false);
      })
{
}

void VoiceLines::SetTable(const Data::DataTable<Data::CharacterAudioEvents_Row>* table, double now)
{
    table_ = table;
    // The gate is built from the table, so it is replaced along with it; a null table leaves no
    // gate and nothing is spoken.
    gate_.reset();
    if (table_ != nullptr) gate_.emplace(*table_, now);
}

void VoiceLines::ForgetTimes()
{
    if (gate_) gate_->Forget();
}

// Offers every row with this id to the gate, whereas PlayLevelUp stops at the first.
void VoiceLines::PlayEvent(std::wstring_view id, uint32_t classNumber, double now)
{
    if (table_ == nullptr) return;
    for (const Data::CharacterAudioEvents_Row& row : table_->Rows())
        if (row.Id == id) PlayRow(row, classNumber, now);
}

void VoiceLines::PlayLevelUp(uint32_t level, uint32_t classNumber, double now)
{
    if (table_ == nullptr) return;
    const std::wstring id = Data::LevelUpEventId(level);
    for (const Data::CharacterAudioEvents_Row& row : table_->Rows())
        if (row.Id == id) {
            PlayRow(row, classNumber, now);
            return;
        }
}

void VoiceLines::PlayRow(const Data::CharacterAudioEvents_Row& row, uint32_t classNumber, double now)
{
    if (!gate_) return;
    const bool playing = voice_ && voice_->IsSourcePlaying();
    const std::optional<Data::CharacterAudioLine> line = gate_->Play(row, classNumber, now, playing);
    // A refused or empty line returns before the current voice is touched, so that one plays on.
    if (!line || line->audio.empty()) return;
    lastFile_ = std::wstring(line->audio);
    lastDelay_ = static_cast<float>(line->delaySeconds);
    // The new line stops the old one by replacing it.
    voice_.reset();
    // A sound that fails to load is logged and leaves no voice; the caller sees no exception.
    try {
        voice_ = factory_(lastFile_);
    } catch (const std::exception& error) {
        Utility::LogMessage(L"Voice line " + lastFile_ + L": " + Platform::WideFromUtf8(error.what()), 0x2110,
                            Utility::LogLevel::Crit);
        return;
    }
    if (!voice_) return;
    voice_->SetStartDelay(lastDelay_);
    voice_->Play(1.0f);
}

void VoiceLines::StoreQuestFlags(uint32_t difficulty, const QuestFlagBlock& flags)
{
    if (difficulty >= 1 && difficulty <= 3) questFlags_[difficulty - 1] = flags;
}

void VoiceLines::QuestFlagsChanged(uint32_t difficulty, const QuestFlagBlock& flags, uint32_t classNumber, double now)
{
    if (difficulty < 1 || difficulty > 3) return;
    // The comparison has to come before the stored flags are overwritten.
    const QuestFlagBlock gained = GainedQuestFlags(questFlags_[difficulty - 1], flags);
    questFlags_[difficulty - 1] = flags;
    // The flags are stored by now even without a table, so a table set later does not announce
    // them as new.
    if (table_ == nullptr) return;
    if (const Data::CharacterAudioEvents_Row* row = FirstRowOfGainedFlags(*table_, gained))
        PlayRow(*row, classNumber, now);
}

const QuestFlagBlock& VoiceLines::StoredQuestFlags(uint32_t difficulty) const
{
    return questFlags_.at(difficulty - 1);
}

void VoiceLines::QueueOneShot(const Audio::SoundHandle& sound)
{
    // A sound queued several times before the next PlayOneShots is played once.
    if (sound && std::find(oneShots_.begin(), oneShots_.end(), sound) == oneShots_.end()) oneShots_.push_back(sound);
}

void VoiceLines::PlayOneShots(Audio::AudioDevice& device)
{
    for (const Audio::SoundHandle& sound : oneShots_) device.PlayUnpositioned(sound);
    oneShots_.clear();
}

}  // namespace InGame
