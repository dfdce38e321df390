// The music player: one track at a time as a Music stream, a cross-fade of 2.5 seconds
// when the track changes, a replay when it ends, and where up to four left tracks
// stopped, so that returning to one resumes it.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "audio/StreamedSound.h"
#include "data/Tables.h"

namespace Audio {

struct MusicResumeEntry {
    std::wstring track;
    double time = 0;  // the decoder position when the track was left
};

// The two music lists of an area: "_music", and "_corrupt_music" for a corrupted area.
struct AreaMusicLists {
    std::span<const Data::RowRef<Data::Music_Row>> music;
    std::span<const Data::RowRef<Data::Music_Row>> corruptMusic;
};

// The index-th row of a list; past the end: std::range_error "Attempted to get invalid
// index for '_music'" (or '_corrupt_music').
Data::RowRef<Data::Music_Row> GetAreaMusicAt(const AreaMusicLists& area, size_t index);
Data::RowRef<Data::Music_Row> GetAreaCorruptMusicAt(const AreaMusicLists& area, size_t index);

class MusicPlayer : public StreamedSoundListener {
public:
    static constexpr float kFadeSeconds = 2.5f;
    static constexpr size_t kResumeEntries = 4;

    MusicPlayer() = default;
    ~MusicPlayer() override;
    MusicPlayer(const MusicPlayer&) = delete;
    MusicPlayer& operator=(const MusicPlayer&) = delete;

    // The track Start follows; empty: no music.
    void SetTrack(std::wstring track) { track_ = std::move(track); }
    const std::wstring& Track() const { return track_; }
    // Follows the track: nothing for the track already playing; otherwise the current
    // one fades out and the track starts (fading in over it, or resumed where it was
    // left). A stream that cannot be made throws, the old track already fading.
    void Start();
    // The area's first non-empty track (of its corrupt list when corrupted and that
    // list is not empty); nothing changes when there is none.
    void PlayAreaMusic(const AreaMusicLists& area, bool corrupted);
    // The game's shut-down: both streams go before the audio device does.
    void ReleaseStreams();

    void OnStreamFinished(StreamedSound& stream) override;
    void OnStreamStarted(StreamedSound&) override {}

    StreamedSound* Current() const { return current_.get(); }
    StreamedSound* FadingOut() const { return fadingOut_.get(); }
    const std::vector<MusicResumeEntry>& ResumeList() const { return resume_; }

private:
    void Remember(const std::wstring& track, double time);

    std::wstring track_;
    std::unique_ptr<StreamedSound> current_;
    std::unique_ptr<StreamedSound> fadingOut_;
    std::vector<MusicResumeEntry> resume_;
};

MusicPlayer& GetMusicPlayer();

}  // namespace Audio
