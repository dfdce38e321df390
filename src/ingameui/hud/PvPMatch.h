// The HUD of a PvP match played in rounds between the red team (0) and the blue team (1):
// PvPMatchTimer, the round timer with a row of score pips per team, and
// PvPRoundAnnouncer, the full-screen layer that shows the round number, the pre-round
// countdown digits and the fight banner and plays the countdown, round and match sounds.
// The in-game UI's PvP message handlers write their scores and call the operations here.
#pragma once

#include "audio/AudioDevice.h"
#include "ui/Frame.h"
#include "ui/ImageReference.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Network {
class InstanceSession;
}

namespace UI {

class AdvancedLabel;
class AnimationHost;
class Picture;

// The timer's text with `remaining` seconds to go: the whole seconds rounded up as
// "mm:ss", "00:00" once the time has passed.
std::wstring PvPTimerText(float remaining);

// One team's row of score pips, from the centre outwards.
enum class PvPPip : char { Win = 'W', Draw = 'D', Empty = 'E' };
struct PvPPipRows {
    std::vector<PvPPip> red;
    std::vector<PvPPip> blue;
};
// Rounds to win less half the draws pips a side (none when the draws outnumber them):
// the team's wins first, then the draw pip last while the draws are odd.
PvPPipRows PvPPips(uint32_t roundsToWin, uint32_t redWins, uint32_t blueWins, uint32_t draws);

// A match's score as the announcer keeps it.
struct PvPScore {
    uint32_t roundsToWin = 0;
    uint32_t roundsStarted = 0;
    uint32_t redWins = 0;
    uint32_t blueWins = 0;
    uint32_t draws = 0;
};
// Counts a finished round (winner 0 red, 1 blue, anything else a draw) and names the
// sound it plays: empty when the round decided the match (its end sound follows), else
// the draw, win or lose sound as seen from `localTeam`.
std::wstring CountRoundEnd(PvPScore& score, int32_t winner, int32_t localTeam);
// The match's end sound: the draw, match-win or match-lose sound.
std::wstring MatchEndSound(int32_t winner, int32_t localTeam);

class PvPMatchTimer : public Frame {
public:
    static constexpr uint32_t kStoppedColour = 0xFFC8C8C8u;

    // Throws Resource::Exception when one of its images is not defined.
    PvPMatchTimer();
    ~PvPMatchTimer() override;

    std::unique_ptr<Control> Clone() const override { return std::make_unique<PvPMatchTimer>(); }
    void Update(float now, float elapsed) override;
    void DrawBorder(const DrawContext& context) override;

    // Runs the timer to the root's clock + seconds.
    void StartTimer(float seconds);
    // Stops it and shows "--:--".
    void StopTimer();

    AdvancedLabel& TimerLabel() const { return *label_; }
    float EndTime() const { return endTime_; }

    // Written by the owner; a stopped timer keeps its text.
    uint32_t roundsToWin = 0;
    uint32_t redWins = 0;
    uint32_t blueWins = 0;
    uint32_t draws = 0;
    bool stopped = true;

private:
    AdvancedLabel* label_ = nullptr;
    ImageReference background_;
    ImageReference redWin_;
    ImageReference blueWin_;
    ImageReference draw_;
    ImageReference empty_;
    float endTime_ = 0.0f;
};

class PvPRoundNumber : public Frame {
public:
    PvPRoundNumber();
    ~PvPRoundNumber() override;

    std::unique_ptr<Control> Clone() const override { return std::make_unique<PvPRoundNumber>(); }
    // The digit's picture shows the number (9 for anything above), centred vertically.
    void ShowNumber(uint32_t number);
    Picture& Digit() const { return *digit_; }

private:
    Picture* digit_ = nullptr;
    std::array<ImageReference, 10> numbers_;
};

class PvPRoundAnnouncer : public Frame {
public:
    static constexpr float kBannerSeconds = 0.7f;
    static constexpr float kDigitSeconds = 1.0f;
    static constexpr float kFadeSeconds = 0.5f;
    static constexpr uint32_t kMaxShownDigits = 5;

    PvPRoundAnnouncer();
    ~PvPRoundAnnouncer() override;

    std::unique_ptr<Control> Clone() const override { return std::make_unique<PvPRoundAnnouncer>(); }
    void Update(float now, float elapsed) override;

    // The session whose local player's team is ours; null unbinds.
    void SetSession(Network::InstanceSession* session) { session_ = session; }
    Network::InstanceSession* Session() const { return session_; }

    void ShowRoundNumber();
    void ShowFightBanner();
    void OnRoundEnd(int32_t winner);
    void OnMatchEnd(int32_t winner);
    // A countdown of min(whole seconds, 5) entries ending at the root's clock + seconds;
    // `digits` shows them, else only their sounds play.
    void StartCountdown(float seconds, bool digits);
    void ClearCountdown();

    // The team of the session's local player (low 7 bits of its team byte); -1 without.
    int32_t LocalTeam() const;

    PvPRoundNumber& RoundNumber() const { return *roundNumber_; }
    Picture& FightBanner() const { return *fight_; }
    Picture& CountdownDigit(uint32_t digit) const { return *countdown_.at(digit).picture; }
    AnimationHost& Animator() const { return *animator_; }
    // The path of every sound played, in order (for the owner's tests and tools).
    const std::vector<std::wstring>& PlayedSounds() const { return played_; }

    // Written by the owner.
    PvPScore score;
    float countdownEnd = 0.0f;
    uint32_t countdownValue = 0;
    bool showDigits = false;

private:
    struct CountdownEntry {
        Picture* picture = nullptr;
        std::wstring soundPath;
        Audio::SoundHandle sound;
    };
    void Play(const std::wstring& path, Audio::SoundHandle sound = {});
    void Announce(Control& control);

    Network::InstanceSession* session_ = nullptr;
    AnimationHost* animator_ = nullptr;
    PvPRoundNumber* roundNumber_ = nullptr;
    Picture* fight_ = nullptr;
    std::array<CountdownEntry, 10> countdown_;
    std::vector<std::wstring> played_;
};

}  // namespace UI
