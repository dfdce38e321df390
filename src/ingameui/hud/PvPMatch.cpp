// The PvP match timer, the round number and the round announcer.
#include "ingameui/hud/PvPMatch.h"

#include "audio/SoundResources.h"
#include "ingame/ClientWorld.h"
#include "network/instance/InstanceSession.h"
#include "objects/GameObject.h"
#include "settings/options/OptionsUi.h"
#include "ui/DrawHelpers.h"
#include "ui/UIRoot.h"
#include "ui/controls/CollapsableFrame.h"
#include "ui/controls/Label.h"
#include "ui/controls/Picture.h"
#include "ui/layout/UiConstants.h"
#include "ui/UIManager.h"

#include <cmath>
#include <exception>

namespace UI {

namespace {

// Turns match scores and clock times into timer text, score pips, banners and sounds. The free
// functions hold the counting rules and touch no controls. PvPMatchTimer is handed its scores
// through public fields and works out its pip rows anew at each draw. PvPRoundAnnouncer keeps a
// score of its own: ShowRoundNumber counts the started rounds, and OnRoundEnd uses that count to
// tell a deciding round. StartCountdown just sets state, and Update later plays the entries one at
// a time. Both take their end times from the root's clock, which reads 0 while a control has no
// root.
const std::wstring kHud = L"Art/2DArt/UIImages/HUD/";
const std::wstring kPvpSounds = L"Audio/Sound Effects/UI/PVP/";
constexpr float kTimerLabelCentreY = 110.0f;
constexpr float kPipY = 84.0f;
constexpr float kRedPipOffset = 172.0f;
constexpr float kBluePipOffset = 111.0f;
constexpr float kPipSpacing = 61.0f;
constexpr float kRoundDigitX = 384.0f;
// The announcer remembers this many of the sounds it played.
constexpr size_t kPlayedKept = 32;

std::wstring TwoDigits(int64_t value)
{
    return (value < 10 ? L"0" : L"") + std::to_wstring(value);
}

float RootClock(const Control& control)
{
    const UIRoot* root = control.GetRoot();
    return root != nullptr ? root->Clock() : 0.0f;
}

// Half the draws, never more pips than rounds to win.
uint32_t PipCount(uint32_t roundsToWin, uint32_t draws)
{
    // Every two draws take one pip off each side: with 3 rounds to win, 0 or 1 draws leave 3 pips,
    // 2 or 3 draws leave 2, and 6 leave none. The comparison comes before the subtraction so that
    // the unsigned result cannot wrap.
    const uint32_t halfDraws = draws / 2;
    return roundsToWin > halfDraws ? roundsToWin - halfDraws : 0;
}

std::vector<PvPPip> PipRow(uint32_t pips, uint32_t wins, uint32_t draws)
{
    std::vector<PvPPip> row(pips, PvPPip::Empty);
    for (uint32_t i = 0; i < pips; ++i) {
        // Wins are tested before the draw, so a team whose wins reach the last pip shows a win
        // there even while the draws are odd. With 3 pips, 1 win and 1 draw the row is Win, Empty,
        // Draw.
        if (i < wins)
            row[i] = PvPPip::Win;
        else if (draws % 2 == 1 && i + 1 == pips)
            row[i] = PvPPip::Draw;
    }
    return row;
}

}  // namespace

std::wstring PvPTimerText(float remaining)
{
    // Rounding up keeps a second on show until it has fully passed. 89.2 becomes 90, which is one
    // and a half minutes, and the text is "01:30".
    const float r = std::ceil(remaining);
    // The test is negated so that NaN, which fails every comparison, also gives "00:00".
    if (!(r >= 0.0f)) return L"00:00";
    // Minutes and seconds as the timer has always split them.
    const float minutes = r * 0.016666668f;
    const int64_t m = static_cast<int64_t>(std::min(minutes, 1e9f));
    const int64_t s = static_cast<int64_t>((minutes - static_cast<float>(m)) * 60.0f);
    return TwoDigits(m) + L":" + TwoDigits(s);
}

PvPPipRows PvPPips(uint32_t roundsToWin, uint32_t redWins, uint32_t blueWins, uint32_t draws)
{
    const uint32_t pips = PipCount(roundsToWin, draws);
    return {PipRow(pips, redWins, draws), PipRow(pips, blueWins, draws)};
}

std::wstring CountRoundEnd(PvPScore& score, int32_t winner, int32_t localTeam)
{
    if (winner == 0)
        ++score.redWins;
    else if (winner == 1)
        ++score.blueWins;
    else
        ++score.draws;
    // Signed 64-bit arithmetic lets this fall below zero when the draws outnumber the rounds,
    // where unsigned would wrap. With 3 rounds to win, 2 draws lower the wins needed to 2, and the
    // fifth started round (2 * 3 - 1) counts as deciding whatever the wins are.
    const int64_t needed = int64_t(score.roundsToWin) - int64_t(score.draws / 2);
    if (int64_t(score.redWins) == needed || int64_t(score.blueWins) == needed ||
        int64_t(score.roundsStarted) == 2 * int64_t(score.roundsToWin) - 1)
        return L"";
    // The draw has to be tested before the teams are compared: LocalTeam also returns -1 when
    // there is no local player, and a draw would then pass for a win.
    if (winner == -1) return kPvpSounds + L"End_Draw.ogg";
    return kPvpSounds + (winner == localTeam ? L"End_Win.ogg" : L"End_Lose.ogg");
}

std::wstring MatchEndSound(int32_t winner, int32_t localTeam)
{
    if (winner == -1) return kPvpSounds + L"End_Draw.ogg";
    return kPvpSounds + (winner == localTeam ? L"Match_Win.ogg" : L"Match_Lose.ogg");
}

// ---- the timer

PvPMatchTimer::PvPMatchTimer()
    : background_(GetImageReference(kHud + L"PVPBackground")),
      redWin_(GetImageReference(kHud + L"PVPPipRedWin")),
      blueWin_(GetImageReference(kHud + L"PVPPipBlueWin")),
      draw_(GetImageReference(kHud + L"PVPPipDraw")),
      empty_(GetImageReference(kHud + L"PVPPipEmpty"))
{
    SetSize(background_.Width(), background_.Height());
    label_ = Settings::AddNew<AdvancedLabel>(*this);
    label_->SetFont(Settings::ConstantFont(L"$fontName", L"$globalFontSizeLarge"));
    label_->SetForegroundColour(Settings::ConstantColour(L"$numberColour"));
    label_->SetShadowColour(Settings::ConstantColour(L"$buttonTextGlowColour"));
    label_->SetAutoSize(true, true);
    label_->SetText(L"--:--");
    label_->SetHorizontalAnchor(kAnchorCentre, 0.0f);
    // The label sizes itself to its text, so its top edge must move whenever the height changes
    // for its centre to stay on the same line. The text above was set before this handler existed,
    // hence the direct call that follows.
    label_->Resized.AddFixed([this](Control*) { label_->SetY(kTimerLabelCentreY - label_->GetHeight() / 2.0f); });
    label_->SetY(kTimerLabelCentreY - label_->GetHeight() / 2.0f);
}

PvPMatchTimer::~PvPMatchTimer() = default;

void PvPMatchTimer::StartTimer(float seconds)
{
    // The end is kept as an absolute time on the root's clock, and Update subtracts its own now
    // from it, so both must come from the same clock.
    endTime_ = RootClock(*this) + seconds;
    stopped = false;
    // Undoes kStoppedColour, which the owner puts on the label when it freezes the timer.
    label_->SetForegroundColour(Settings::ConstantColour(L"$numberColour"));
}

void PvPMatchTimer::StopTimer()
{
    stopped = true;
    label_->SetText(L"--:--");
    label_->SetForegroundColour(Settings::ConstantColour(L"$numberColour"));
}

void PvPMatchTimer::Update(float now, float elapsed)
{
    Frame::Update(now, elapsed);
    if (stopped) return;
    label_->SetText(PvPTimerText(endTime_ - now));
}

void PvPMatchTimer::DrawBorder(const DrawContext& context)
{
    Frame::DrawBorder(context);
    DrawImageAt(context, background_, 0.0f, 0.0f);
    const PvPPipRows rows = PvPPips(roundsToWin, redWins, blueWins, draws);
    const float centre = GetWidth() / 2.0f;
    const auto image = [this](PvPPip pip, const ImageReference& win) -> const ImageReference& {
        return pip == PvPPip::Win ? win : pip == PvPPip::Draw ? draw_ : empty_;
    };
    // Both rows are built with the same pip count, so the red row's size is a valid bound for the
    // blue one. The rows grow away from the centre in steps of 61, and the start offsets differ by
    // that same 61 because an image is placed by its left edge: red covers -172 to -111, mirroring
    // blue's 111 to 172.
    for (size_t i = 0; i < rows.red.size(); ++i) {
        const float step = kPipSpacing * static_cast<float>(i);
        DrawImageAt(context, image(rows.red[i], redWin_), centre - kRedPipOffset - step, kPipY);
        DrawImageAt(context, image(rows.blue[i], blueWin_), centre + kBluePipOffset + step, kPipY);
    }
}

// ---- the round number

PvPRoundNumber::PvPRoundNumber()
{
    const ImageReference background = GetImageReference(kHud + L"PVPRoundX");
    SetBackgroundImage(background);
    SetSize(background.Width(), background.Height());
    for (size_t digit = 0; digit < numbers_.size(); ++digit)
        numbers_[digit] = GetImageReference(kHud + L"Number" + std::to_wstring(digit));
    digit_ = Settings::AddNew<Picture>(*this);
    digit_->SetX(kRoundDigitX);
}

PvPRoundNumber::~PvPRoundNumber() = default;

void PvPRoundNumber::ShowNumber(uint32_t number)
{
    // There are pictures for 0 to 9 alone, so round 12 shows a 9. The picture is centred again
    // afterwards because a new image can have another height.
    digit_->SetImage(numbers_[std::min<uint32_t>(number, 9)], true);
    digit_->CentreVertically();
}

// ---- the announcer

PvPRoundAnnouncer::PvPRoundAnnouncer()
{
    const UIManager& manager = GetUIManager();
    SetScaleMode(kScaleBoth);
    SetSize(static_cast<float>(manager.BaseWidth()), static_cast<float>(manager.BaseHeight()));
    auto animator = std::make_unique<AnimationHost>();
    animator->SetName(L"animator");
    animator_ = Settings::AddChild(*this, std::move(animator));
    roundNumber_ = Settings::AddNew<PvPRoundNumber>(*this);
    roundNumber_->SetHorizontalAnchor(kAnchorCentre, 0.0f);
    roundNumber_->SetVisible(false);
    fight_ = Settings::AddNew<Picture>(*this);
    fight_->SetImageByName(kHud + L"PVPFight", true);
    fight_->SetHorizontalAnchor(kAnchorCentre, 0.0f);
    fight_->SetVisible(false);
    for (size_t digit = 0; digit < countdown_.size(); ++digit) {
        CountdownEntry& entry = countdown_[digit];
        entry.picture = Settings::AddNew<Picture>(*this);
        entry.picture->SetImageByName(kHud + L"Number" + std::to_wstring(digit), true);
        entry.picture->SetHorizontalAnchor(kAnchorCentre, 0.0f);
        entry.picture->SetVisible(false);
        // Entries 1 to 5 get a sound, in step with kMaxShownDigits. The others keep an empty path,
        // which Update takes as silence.
        if (digit >= 1 && digit <= 5) entry.soundPath = kPvpSounds + L"Countdown_0" + std::to_wstring(digit) + L".ogg";
    }
}

PvPRoundAnnouncer::~PvPRoundAnnouncer() = default;

int32_t PvPRoundAnnouncer::LocalTeam() const
{
    const Game::GameObject* local = session_ != nullptr ? session_->World().LocalPlayer() : nullptr;
    return local != nullptr ? local->Team() & 0x7F : -1;
}

void PvPRoundAnnouncer::Play(const std::wstring& path, Audio::SoundHandle sound)
{
    // An empty path is how CountRoundEnd says that the round decided the match and OnMatchEnd will
    // bring the sound.
    if (path.empty()) return;
    if (!sound) {
        try {
            sound = Audio::GetSoundResource(path, Resource::GetDefaultResourceManager());
        } catch (const std::exception&) {
            // Reported by the getter; the player hears nothing.
            return;
        }
    }
    // The oldest path makes room first, so the list holds at most 32. A sound that failed to load
    // has returned before this and is not recorded.
    if (played_.size() == kPlayedKept) played_.erase(played_.begin());
    played_.push_back(path);
    Audio::GetAudioDevice().PlayUnpositioned(sound);
}

void PvPRoundAnnouncer::Announce(Control& control)
{
    control.SetVisible(true);
    control.CentreVertically();
    // The banner zooms in for 0.7 seconds, then the first callback starts a fade of 0.5 seconds,
    // and the second hides the control. Both callbacks hold a reference to the control, so it must
    // outlive the animations.
    PlayControlAnimation(control, *animator_, ZoomInAnimation(), kBannerSeconds, [this, &control] {
        PlayControlAnimation(control, *animator_, FadeOutAnimation(), kFadeSeconds, [&control] { control.SetVisible(false); });
    });
}

void PvPRoundAnnouncer::ShowRoundNumber()
{
    // Counts a round as well as showing it, so call it once for each round: an extra call would
    // make CountRoundEnd reach the last possible round too early.
    ++score.roundsStarted;
    roundNumber_->ShowNumber(score.roundsStarted);
    Announce(*roundNumber_);
}

void PvPRoundAnnouncer::ShowFightBanner()
{
    Play(kPvpSounds + L"Start_Round.ogg");
    Announce(*fight_);
}

void PvPRoundAnnouncer::OnRoundEnd(int32_t winner)
{
    Play(CountRoundEnd(score, winner, LocalTeam()));
}

void PvPRoundAnnouncer::OnMatchEnd(int32_t winner)
{
    Play(MatchEndSound(winner, LocalTeam()));
}

void PvPRoundAnnouncer::StartCountdown(float seconds, bool digits)
{
    const float whole = std::floor(std::max(seconds, 0.0f));
    // The comparison is made in float, so a huge time is capped before the conversion. Starting
    // with 7.4 seconds gives 5 entries, the first due 2.4 seconds from now; 3.5 seconds gives 3,
    // the first due after half a second.
    countdownValue = whole >= float(kMaxShownDigits) ? kMaxShownDigits : static_cast<uint32_t>(whole);
    countdownEnd = RootClock(*this) + seconds;
    showDigits = digits;
}

void PvPRoundAnnouncer::ClearCountdown()
{
    countdownEnd = 0.0f;
    countdownValue = 0;
    showDigits = false;
}

void PvPRoundAnnouncer::Update(float now, float elapsed)
{
    Frame::Update(now, elapsed);
    // Only the ten entries there are.
    if (countdownValue >= countdown_.size()) countdownValue = static_cast<uint32_t>(countdown_.size() - 1);
    // An entry is due once fewer seconds than its number remain. One entry plays per Update, so
    // after a long frame the overdue ones follow on successive frames.
    if (countdownValue == 0 || !(now > countdownEnd - static_cast<float>(countdownValue))) return;
    CountdownEntry& entry = countdown_[countdownValue];
    if (showDigits) {
        Picture& picture = *entry.picture;
        // The same picture is used again in later countdowns, so whatever an earlier animation
        // left on it is reset before it is shown.
        picture.SetScaleFactor(1.0f, true, false);
        picture.SetOpacity(1.0f);
        picture.SetBrightness(1.0f);
        picture.SetSaturation(1.0f);
        picture.SetVisible(true);
        picture.SetY(GetHeight() * 0.25f - picture.GetHeight() * 0.5f);
        PlayControlAnimation(picture, *animator_, GrowInAnimation(), kDigitSeconds, [&picture] { picture.SetVisible(false); });
    }
    if (!entry.soundPath.empty()) {
        // The sound is loaded at its first use and kept in the entry. After a failure the handle
        // stays empty, the count goes on in silence, and the next countdown tries again.
        if (!entry.sound) {
            try {
                entry.sound = Audio::GetSoundResource(entry.soundPath, Resource::GetDefaultResourceManager());
            } catch (const std::exception&) {
                // Reported by the getter.
            }
        }
        if (entry.sound) Play(entry.soundPath, entry.sound);
    }
    --countdownValue;
}

}  // namespace UI
