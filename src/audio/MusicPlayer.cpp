// The music player.
#include "audio/MusicPlayer.h"

#include <stdexcept>

#include "data/AudioRules.h"

namespace Audio {

namespace {

// The name goes into the error text only. An empty list throws for every index, 0 included.
Data::RowRef<Data::Music_Row> ListAt(std::span<const Data::RowRef<Data::Music_Row>> list, size_t index,
                                     const char* name)
{
    if (index >= list.size())
        throw std::range_error(std::string("Attempted to get invalid index for '") + name + "'");
    return list[index];
}

}  // namespace

Data::RowRef<Data::Music_Row> GetAreaMusicAt(const AreaMusicLists& area, size_t index)
{
    return ListAt(area.music, index, "_music");
}

Data::RowRef<Data::Music_Row> GetAreaCorruptMusicAt(const AreaMusicLists& area, size_t index)
{
    return ListAt(area.corruptMusic, index, "_corrupt_music");
}

MusicPlayer::~MusicPlayer()
{
    ReleaseStreams();
}

void MusicPlayer::ReleaseStreams()
{
    current_.reset();
    fadingOut_.reset();
}

void MusicPlayer::Remember(const std::wstring& track, double time)
{
    // A full list keeps its older entries: the newest is the one that goes.
    if (resume_.size() < kResumeEntries) resume_.push_back({track, time});
}

// At most two streams live at once, current_ and fadingOut_. A third track pushes the older fade
// out early, and an empty track_ stops after the fade has begun, leaving current_ null.
void MusicPlayer::Start()
{
    if (current_) {
        if (current_->Path() == track_) return;
        current_->FadeOut(kFadeSeconds);
        if (fadingOut_) {
            // Path and position are read before the reset destroys the stream. Going from A to B
            // and back to A within the fade ends A's old stream here, and the loop below then
            // finds this entry and resumes A, provided the list had room.
            Remember(fadingOut_->Path(), fadingOut_->Tell());
            fadingOut_.reset();
        }
        fadingOut_ = std::move(current_);
    }
    if (track_.empty()) return;
    current_ = std::make_unique<StreamedSound>(StreamedSoundKind::Music, track_, false);
    current_->AddListener(this);
    if (fadingOut_) current_->FadeIn(kFadeSeconds);
    for (auto entry = resume_.begin(); entry != resume_.end(); ++entry) {
        if (entry->track != track_) continue;
        current_->Seek(entry->time);
        // An entry is used once. The erase invalidates the iterator, so the loop has to end here.
        resume_.erase(entry);
        break;
    }
    current_->Play(1.0f);
}

void MusicPlayer::OnStreamFinished(StreamedSound& stream)
{
    if (&stream != fadingOut_.get()) {
        // current_ must be empty before Start, which would otherwise see the same path and return
        // without replaying.
        current_.reset();
        Start();
        return;
    }
    Remember(fadingOut_->Path(), fadingOut_->Tell());
    fadingOut_.reset();
}

void MusicPlayer::PlayAreaMusic(const AreaMusicLists& area, bool corrupted)
{
    // Only an empty corrupt list falls back to the normal one; a corrupt list without a playable
    // row leaves the music as it is.
    const auto list = corrupted && !area.corruptMusic.empty() ? area.corruptMusic : area.music;
    const Data::RowRef<Data::Music_Row> chosen = Data::FirstPlayableMusic(list);
    if (!chosen) return;
    track_ = std::wstring(chosen->Path);
    Start();
}

MusicPlayer& GetMusicPlayer()
{
    static MusicPlayer player;
    return player;
}

}  // namespace Audio
