// The PvP match HUD over a session without a socket: the timer's text, the score pips,
// the pre-round countdown with its sounds, the round number and fight banner, and the
// round and match sounds heard by each team.
#include "ingameui/hud/PvPMatch.h"

#include "BarePlayer.h"
#include "HudFixture.h"
#include "PlayerState.h"
#include "objects/Player.h"
#include "ui/UIRoot.h"
#include "ui/controls/CollapsableFrame.h"
#include "ui/controls/Label.h"
#include "ui/controls/Picture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

const std::wstring kSounds = L"Audio/Sound Effects/UI/PVP/";

class PvPHud : public HudTest::HudFixture {
protected:
    PvPHud()
    {
        const std::wstring hud = L"Art/2DArt/UIImages/HUD/", sheet = L"Art/Pvp.dds";
        UI::RegisterImageDefinition(hud + L"PVPBackground", sheet, 0, 0, 640, 150);
        for (const wchar_t* pip : {L"PVPPipRedWin", L"PVPPipBlueWin", L"PVPPipDraw", L"PVPPipEmpty"})
            UI::RegisterImageDefinition(hud + pip, sheet, 0, 0, 52, 52);
        UI::RegisterImageDefinition(hud + L"PVPRoundX", sheet, 0, 0, 480, 128);
        UI::RegisterImageDefinition(hud + L"PVPFight", sheet, 0, 0, 400, 128);
        // Each digit a width of its own, so that the picture tells which it shows.
        for (uint16_t n = 0; n < 10; ++n)
            UI::RegisterImageDefinition(hud + L"Number" + std::to_wstring(n), sheet, 0, 0, uint16_t(60 + n), 112);
        UI::DefineColourConstant(L"$numberColour", 0xFFE0C080u);
        for (const char* sound : {"Countdown_01", "Countdown_02", "Countdown_03", "Countdown_04", "Countdown_05",
                                  "Start_Round", "End_Win", "End_Lose", "End_Draw", "Match_Win", "Match_Lose"})
            WriteSound("Audio/Sound Effects/UI/PVP/" + std::string(sound) + ".ogg");
    }

    // Frames of `step` seconds from `from` up to `to`, the whole announcer updated each
    // time; the digit shown (its picture's width less 60) and sound played, as they come.
    struct Beat {
        float at;
        int digit;
        std::wstring sound;
        bool operator==(const Beat&) const = default;
    };
    std::vector<Beat> Run(UI::PvPRoundAnnouncer& announcer, float from, float to, float step = 0.05f)
    {
        std::vector<Beat> beats;
        size_t heard = announcer.PlayedSounds().size();
        for (float now = from; now <= to; now += step) {
            const uint32_t before = announcer.countdownValue;
            UI::UpdateControlTree(announcer, now, step);
            if (announcer.countdownValue == before) continue;
            Beat beat{0.0f, -1, L""};
            for (uint32_t d = 0; d < 10; ++d)
                if (announcer.CountdownDigit(d).IsVisible()) beat.digit = int(announcer.CountdownDigit(d).GetWidth()) - 60;
            if (announcer.PlayedSounds().size() > heard) beat.sound = announcer.PlayedSounds().back().substr(kSounds.size());
            heard = announcer.PlayedSounds().size();
            beat.at = float(std::lround(announcer.countdownEnd - now + 0.5f));
            beats.push_back(beat);
        }
        return beats;
    }
};

}  // namespace

TEST_F(PvPHud, TheTimerReadsWholeMinutesAndSecondsRoundedUp)
{
    struct Case {
        float remaining;
        const wchar_t* text;
    };
    for (const Case c : {Case{95.0f, L"01:35"}, Case{94.2f, L"01:35"}, Case{600.0f, L"10:00"}, Case{59.5f, L"01:00"},
                         Case{119.0f, L"01:59"}, Case{0.5f, L"00:01"}, Case{0.0f, L"00:00"}, Case{-0.5f, L"00:00"},
                         Case{-3.0f, L"00:00"}, Case{6000.0f, L"100:00"}})
        EXPECT_EQ(UI::PvPTimerText(c.remaining), c.text) << c.remaining;

    UI::PvPMatchTimer timer;
    EXPECT_EQ(timer.GetWidth(), 640.0f);
    EXPECT_EQ(timer.TimerLabel().GetText(), L"--:--");
    timer.Update(3.0f, 0.1f);
    EXPECT_EQ(timer.TimerLabel().GetText(), L"--:--");
    timer.StartTimer(95.0f);  // no root: its clock is 0
    for (const auto& [now, text] : std::vector<std::pair<float, std::wstring>>{
             {0.0f, L"01:35"}, {35.0f, L"01:00"}, {94.5f, L"00:01"}, {95.0f, L"00:00"}, {97.0f, L"00:00"}}) {
        timer.Update(now, 0.1f);
        EXPECT_EQ(timer.TimerLabel().GetText(), text) << now;
    }
    // A stopped timer keeps its text in its stopped colour; StopTimer blanks it.
    timer.StartTimer(60.0f);
    timer.Update(0.0f, 0.1f);
    timer.stopped = true;
    timer.TimerLabel().SetForegroundColour(UI::PvPMatchTimer::kStoppedColour);
    timer.Update(30.0f, 0.1f);
    EXPECT_EQ(timer.TimerLabel().GetText(), L"01:00");
    timer.StopTimer();
    EXPECT_EQ(timer.TimerLabel().GetText(), L"--:--");
    EXPECT_EQ(timer.TimerLabel().GetForegroundColour(), 0xFFE0C080u);
    timer.StartTimer(10.0f);
    EXPECT_FALSE(timer.stopped);
}

TEST_F(PvPHud, EachTeamHasAPipPerRoundToWinLessHalfTheDraws)
{
    struct Case {
        uint32_t rounds, red, blue, draws;
        std::string redPips, bluePips;
    };
    const Case cases[] = {
        {3, 0, 0, 0, "EEE", "EEE"},
        {3, 0, 0, 2, "EE", "EE"},
        {3, 0, 0, 1, "EED", "EED"},
        {3, 2, 1, 0, "WWE", "WEE"},
        {3, 2, 0, 1, "WWD", "EED"},
        {2, 1, 0, 3, "W", "D"},
        {1, 0, 0, 4, "", ""},   // more draws than rounds: no pips, no wrap-around
        {0, 0, 0, 0, "", ""},
    };
    const auto letters = [](const std::vector<UI::PvPPip>& row) {
        std::string text;
        for (UI::PvPPip pip : row) text += static_cast<char>(pip);
        return text;
    };
    for (const Case& c : cases) {
        const UI::PvPPipRows rows = UI::PvPPips(c.rounds, c.red, c.blue, c.draws);
        EXPECT_EQ(letters(rows.red), c.redPips) << c.rounds << ' ' << c.red << ' ' << c.blue << ' ' << c.draws;
        EXPECT_EQ(letters(rows.blue), c.bluePips) << c.rounds << ' ' << c.red << ' ' << c.blue << ' ' << c.draws;
    }
}

TEST_F(PvPHud, ACountdownShowsAtMostFiveDigitsEachWithItsSound)
{
    UI::PvPRoundAnnouncer announcer;
    EXPECT_EQ(announcer.GetWidth(), 1920.0f);
    announcer.StartCountdown(7.0f, true);  // no root: from clock 0
    EXPECT_EQ(announcer.countdownValue, 5u);
    EXPECT_EQ(Run(announcer, 0.0f, 6.5f),
              (std::vector<Beat>{{5, 5, L"Countdown_05.ogg"},
                                 {4, 4, L"Countdown_04.ogg"},
                                 {3, 3, L"Countdown_03.ogg"},
                                 {2, 2, L"Countdown_02.ogg"},
                                 {1, 1, L"Countdown_01.ogg"}}));
    // Each digit is shown a quarter down the screen and hidden when its second is over.
    EXPECT_TRUE(announcer.CountdownDigit(1).IsVisible());
    EXPECT_FLOAT_EQ(announcer.CountdownDigit(1).GetY(), 1080.0f * 0.25f - 56.0f);
    EXPECT_FALSE(announcer.CountdownDigit(2).IsVisible());
    UI::UpdateControlTree(announcer, 7.2f, 0.7f);
    EXPECT_FALSE(announcer.CountdownDigit(1).IsVisible());

    // Three seconds count 3, 2, 1; without digits only the sounds come.
    announcer.StartCountdown(3.0f, false);
    announcer.countdownEnd = 13.0f;
    EXPECT_EQ(Run(announcer, 10.0f, 14.0f),
              (std::vector<Beat>{{3, -1, L"Countdown_03.ogg"}, {2, -1, L"Countdown_02.ogg"}, {1, -1, L"Countdown_01.ogg"}}));
    // A cleared countdown stops at once.
    announcer.StartCountdown(4.0f, true);
    announcer.countdownEnd = 24.0f;
    announcer.ClearCountdown();
    EXPECT_TRUE(Run(announcer, 20.0f, 25.0f).empty());
    // A value the owner writes past the ten digits counts from 9.
    announcer.countdownValue = 40;
    announcer.countdownEnd = 30.0f;
    UI::UpdateControlTree(announcer, 29.9f, 0.1f);
    EXPECT_EQ(announcer.countdownValue, 8u);
}

TEST_F(PvPHud, TheRoundNumberAndTheFightBannerComeAndFade)
{
    UI::PvPRoundAnnouncer announcer;
    for (uint32_t started : {0u, 11u}) {
        announcer.score.roundsStarted = started;
        announcer.ShowRoundNumber();
        EXPECT_EQ(announcer.score.roundsStarted, started + 1);
        UI::PvPRoundNumber& number = announcer.RoundNumber();
        EXPECT_TRUE(number.IsVisible());
        EXPECT_EQ(number.Digit().GetX(), 384.0f);
        // Round 1 shows the 1; round 12 the 9.
        EXPECT_EQ(number.Digit().GetWidth(), started == 0 ? 61.0f : 69.0f);
        EXPECT_FLOAT_EQ(number.Digit().GetY(), (128.0f - 112.0f) / 2.0f);
        EXPECT_FLOAT_EQ(number.GetY(), (1080.0f - 128.0f) / 2.0f);
        // 0.7 s in, 0.5 s out, then hidden.
        UI::UpdateControlTree(announcer, 100.0f * float(started + 1), 0.0f);
        UI::UpdateControlTree(announcer, 100.0f * float(started + 1) + 0.8f, 0.8f);
        EXPECT_TRUE(number.IsVisible());
        UI::UpdateControlTree(announcer, 100.0f * float(started + 1) + 1.4f, 0.6f);
        EXPECT_FALSE(number.IsVisible());
    }
    EXPECT_TRUE(announcer.PlayedSounds().empty());

    announcer.ShowFightBanner();
    EXPECT_TRUE(announcer.FightBanner().IsVisible());
    EXPECT_EQ(announcer.PlayedSounds(), std::vector<std::wstring>{kSounds + L"Start_Round.ogg"});
    EXPECT_EQ(Playing(), 1);
}

TEST_F(PvPHud, RoundAndMatchSoundsAreHeardFromTheLocalTeam)
{
    struct Case {
        UI::PvPScore before;
        int32_t winner, team;
        std::wstring sound;
    };
    const Case cases[] = {
        {{3, 1, 0, 0, 0}, 0, 0, L"End_Win.ogg"},
        {{3, 1, 0, 0, 0}, 1, 0, L"End_Lose.ogg"},
        {{3, 1, 0, 0, 0}, 1, 1, L"End_Win.ogg"},
        {{3, 1, 0, 0, 0}, -1, 1, L"End_Draw.ogg"},
        {{3, 3, 2, 0, 0}, 0, 0, L""},   // the third red win decides the match
        {{2, 2, 1, 0, 1}, -1, 0, L""},  // the second draw lowers what red needs to its one win
        {{3, 5, 1, 1, 2}, -1, 0, L""},  // the last round there can be
        {{3, 2, 0, 0, 0}, 7, 0, L"End_Lose.ogg"},  // any other winner counts as a draw, heard as the other team
    };
    for (const Case& c : cases) {
        UI::PvPScore score = c.before;
        const std::wstring sound = UI::CountRoundEnd(score, c.winner, c.team);
        EXPECT_EQ(sound, c.sound.empty() ? L"" : kSounds + c.sound) << c.winner << ' ' << c.team;
        EXPECT_EQ(score.redWins + score.blueWins + score.draws,
                  c.before.redWins + c.before.blueWins + c.before.draws + 1);
        EXPECT_EQ(score.draws, c.before.draws + (c.winner == 0 || c.winner == 1 ? 0 : 1));
    }
    EXPECT_EQ(UI::MatchEndSound(-1, 0), kSounds + L"End_Draw.ogg");
    EXPECT_EQ(UI::MatchEndSound(1, 1), kSounds + L"Match_Win.ogg");
    EXPECT_EQ(UI::MatchEndSound(0, 1), kSounds + L"Match_Lose.ogg");

    // The announcer learns its team from the session's local player: blue.
    ot_.Registry().Emplace<Game::SimpleComponentFactory<TestObjects::BarePlayerType>>();
    Write("Metadata/Blue.ot", L"version 2 extends \"nothing\" BaseEvents { no_serialise = true } Player { }");
    Game::GameObject& local =
        Game::GameObject::CreateLocal(world_, Game::GetGameObjectType(L"Metadata/Blue", resources_, reg_));
    local.SetTeam(0x81);
    world_.GetObjectManager().FlushPending();
    Assign(local);
    UI::PvPRoundAnnouncer announcer;
    EXPECT_EQ(announcer.LocalTeam(), -1);
    announcer.SetSession(session_.get());
    EXPECT_EQ(announcer.LocalTeam(), 1);
    announcer.score = {2, 1, 0, 0, 0};
    announcer.OnRoundEnd(1);
    announcer.OnRoundEnd(0);
    announcer.score.roundsStarted = 3;
    announcer.OnRoundEnd(1);  // decides it: no round sound
    announcer.OnMatchEnd(1);
    EXPECT_EQ(announcer.PlayedSounds(), (std::vector<std::wstring>{kSounds + L"End_Win.ogg", kSounds + L"End_Lose.ogg",
                                                                   kSounds + L"Match_Win.ogg"}));
    EXPECT_EQ(announcer.score.blueWins, 2u);
    EXPECT_EQ(announcer.score.redWins, 1u);
}

TEST_F(PvPHud, AMissingSoundIsReportedAndNothingPlays)
{
    std::filesystem::remove(Dir() / "Audio/Sound Effects/UI/PVP/End_Draw.ogg");
    UI::PvPRoundAnnouncer announcer;
    announcer.score = {3, 1, 0, 0, 0};
    announcer.OnRoundEnd(-1);
    EXPECT_EQ(announcer.score.draws, 1u);
    EXPECT_TRUE(announcer.PlayedSounds().empty());
    EXPECT_EQ(Playing(), 0);
    // Without a local player every winner is the other team.
    announcer.OnRoundEnd(0);
    announcer.OnMatchEnd(5);
    EXPECT_EQ(announcer.PlayedSounds(), (std::vector<std::wstring>{kSounds + L"End_Lose.ogg", kSounds + L"Match_Lose.ogg"}));
}
