// The pre-game state on the headless window over the sample content: its message log,
// the instance ticket it switches to play on, the options panel it opens over the
// screens, a login connection that drops under a screen, its menu music and ambience
// heard on the loopback device, and the folder sounds it hands the options panel.
#include "pregame/PreGameState.h"

#include "AudioTesting.h"
#include "Resource/ResourceManager.h"
#include "audio/MusicPlayer.h"
#include "audio/SoundResources.h"
#include "audio/StreamedSound.h"
#include "data/BackendErrors.h"
#include "file/FileAccess.h"
#include "file/PackFile.h"
#include "ingameui/hud/MessageList.h"
#include "network/LoginSession.h"
#include "settings/GameConfig.h"
#include "settings/options/OptionsPanel.h"
#include "support/PreGameHarness.h"
#include "support/TestSupport.h"
#include "ui/Frame.h"
#include "ui/controls/Label.h"
#include "ui/controls/TextBox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <new>

namespace {

using Tools::PreGameHarness;

// The harness in the sample content's folder.
class PreGame : public ::testing::Test {
protected:
    PreGame() : previous_(std::filesystem::current_path())
    {
        std::filesystem::current_path(TestSupport::SourceDir() / "content/files");
        harness_ = std::make_unique<PreGameHarness>();
        harness_->Enter();
    }
    ~PreGame() override
    {
        harness_.reset();
        std::filesystem::current_path(previous_);
    }

    PreGameHarness& H() { return *harness_; }
    States::PreGameState& State() { return harness_->PreGame(); }
    App::GameStatePtr Top() { return harness_->Manager().Top(); }
    size_t StackSize() { return harness_->Manager().StackSize(); }

    std::filesystem::path previous_;
    std::unique_ptr<PreGameHarness> harness_;
};

Network::InstanceTicket Ticket(uint32_t number, uint8_t keyByte)
{
    Network::InstanceTicket ticket;
    ticket.ticket = number;
    ticket.keyBlock.bytes.fill(keyByte);
    return ticket;
}

std::vector<std::wstring> LogTexts(const UI::MessageList& log)
{
    std::vector<std::wstring> texts;
    for (const auto& entry : log.Entries()) texts.push_back(entry.line->TextLabel().GetText());
    return texts;
}

}  // namespace

TEST_F(PreGame, EnteringBuildsTheAreasLogAndPanelAndPushesTheLoginScreen)
{
    EXPECT_EQ(StackSize(), 2u);
    EXPECT_EQ(Top().get(), &H().Login());
    ASSERT_NE(State().Login(), nullptr);
    // Every overlay shares the one root; the later area assignment holds for deletion.
    EXPECT_EQ(H().Login().ScreenRoot(), &State().Root());
    EXPECT_EQ(H().Login().ScreenArea(), State().FirstSubStateArea());
    EXPECT_EQ(H().SelectCharacter().ScreenArea(), State().FirstSubStateArea());
    EXPECT_EQ(H().CreateCharacter().ScreenArea(), State().SecondSubStateArea());
    const auto* deletion = dynamic_cast<States::PreGameOverlay*>(H().Manager().GetState(L"DeleteCharacterState").get());
    ASSERT_NE(deletion, nullptr);
    EXPECT_EQ(deletion->ScreenArea(), State().SecondSubStateArea());
    EXPECT_EQ(H().Login().LoginSessionHeld(), State().Login());

    // The root's last children in order: the panel (hidden), the visible area, both
    // sub-state areas and the input blocker (hidden, dark), each scaled per axis.
    const UI::ControlChildren& children = State().Root().GetRootFrame()->Children();
    const int32_t first = children.Count() - 4;
    ASSERT_GE(first, 1);
    EXPECT_LT(children.IndexOf(State().Options()), first);
    EXPECT_FALSE(State().Options()->IsVisible());
    const std::vector<std::wstring> names{L"visible_area", L"sub_state_area", L"sub_state_area", L"block_input"};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(children.At(first + i)->GetName(), names[size_t(i)]);
        EXPECT_EQ(children.At(first + i)->GetScaleMode(), UI::kScaleBoth);
    }
    EXPECT_FALSE(State().VisibleArea()->GetPropagateProperties());
    EXPECT_FALSE(State().FirstSubStateArea()->GetPropagateProperties());
    EXPECT_TRUE(State().SecondSubStateArea()->GetPropagateProperties());
    EXPECT_FALSE(State().InputBlocker()->IsVisible());
    EXPECT_EQ(State().InputBlocker()->GetBackgroundColour(), 0xC8000000u);
    EXPECT_EQ(State().MessageLog()->GetParent(), State().VisibleArea());
    EXPECT_EQ(State().MessageLog()->GetWidth(), 502.0f);
    // The log ends 10 above the bottom of the sample layouts' 1600 units.
    EXPECT_EQ(State().MessageLog()->GetPosition(), (UI::PointF{10.0f, 1590.0f}));
    EXPECT_EQ(State().InputBlocker()->GetSize(), State().Root().GetRootFrame()->GetSize());
    EXPECT_EQ(State().OceanLabel()->GetText(), L"");
    EXPECT_EQ(H().Backdrop().calls, (std::vector<std::string>{"resize 1280x720", "create 1280x720"}));

    // Leaving takes the controls, the loops and the scene away.
    H().Manager().ExitAll();
    EXPECT_EQ(State().Root().GetRootFrame()->Children().Count(), 0);
    EXPECT_EQ(State().MessageLog(), nullptr);
    EXPECT_EQ(State().AboveDeck(), nullptr);
    EXPECT_EQ(H().Backdrop().calls.back(), "destroy");
}

// Lines of one frame reach the log on the next update, in order and with "> ", the
// newest lowest; each stays opaque for 7 s, is half faded at 12 s and goes at 17 s.
TEST_F(PreGame, LogLinesArriveInOrderOnTheNextUpdateAndFadeOnScreenTime)
{
    UI::MessageList& log = *State().MessageLog();
    State().AddMessage(L"first");
    State().AddMessage(L"second");
    State().AddMessage(L"third");
    EXPECT_TRUE(log.Entries().empty());
    H().Frame();
    const uint32_t added = H().Now();
    EXPECT_EQ(LogTexts(log), (std::vector<std::wstring>{L"> first", L"> second", L"> third"}));
    EXPECT_TRUE(State().MessageQueue().empty());
    const auto& entries = log.Entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_LT(entries[0].line->GetY(), entries[1].line->GetY());
    EXPECT_LT(entries[1].line->GetY(), entries[2].line->GetY());
    EXPECT_FLOAT_EQ(entries[2].line->GetY() + entries[2].line->GetHeight(), 0.0f);

    // A line whose text wraps to two rows pushes the older ones up by its full height.
    const float oneRow = entries[2].line->GetHeight();
    const float oldestBefore = entries[0].line->GetY();
    State().AddMessage(std::wstring(200, L'w') + L" " + std::wstring(200, L'w'));
    H().Frame();
    ASSERT_EQ(entries.size(), 4u);
    const float tall = entries[3].line->GetHeight();
    EXPECT_GT(tall, oneRow * 1.5f);
    EXPECT_FLOAT_EQ(entries[0].line->GetY(), oldestBefore - tall);

    H().Run(7000 - 2 * PreGameHarness::kFrameMs);
    EXPECT_EQ(entries[0].line->GetOpacity(), 1.0f);
    H().Frame(12000 - (H().Now() - added));
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_NEAR(entries[0].line->GetOpacity(), 0.5f, 0.01f);
    H().Frame(17000 - (H().Now() - added) - 1);
    EXPECT_EQ(entries.size(), 4u);
    H().Frame(1);
    EXPECT_EQ(entries.size(), 1u);
}

// Two tickets before an update: the second is played, the first's key block is wiped
// when it is replaced; the stack is emptied and the login session goes along to play.
TEST_F(PreGame, TheLastTicketBeforeAnUpdateIsPlayedAndTheSessionGoesWithIt)
{
    Network::LoginSession* session = State().Login();
    session->InstanceTicketReceived.Invoke(Ticket(7, 0x11), L"Ann", {});
    session->InstanceTicketReceived.Invoke(Ticket(8, 0x22), L"Bo", {});
    EXPECT_TRUE(State().TicketPending());
    EXPECT_TRUE(H().InGame().received.empty());
    H().Frame();
    ASSERT_EQ(H().InGame().received.size(), 1u);
    const auto& received = H().InGame().received[0];
    EXPECT_EQ(received.ticket, 8u);
    EXPECT_EQ(received.characterName, L"Bo");
    std::array<uint8_t, 64> keys{};
    keys.fill(0x22);
    EXPECT_EQ(received.keyBlock, keys);
    EXPECT_TRUE(received.withLogin);
    EXPECT_EQ(H().InGame().login.get(), session);
    EXPECT_EQ(StackSize(), 1u);
    EXPECT_EQ(Top().get(), &H().InGame());
    EXPECT_EQ(State().Login(), nullptr);
    EXPECT_FALSE(State().TicketPending());
    // The session no longer reaches the pre-game state.
    session->InstanceTicketReceived.Invoke(Ticket(9, 0x33), L"Cy", {});
    EXPECT_FALSE(State().TicketPending());
}

// A ticket's key block is overwritten by its own type as the ticket goes: what is left
// of the storage holds zeros where the keys were.
TEST(PreGameTicket, AGoneTicketLeavesNoKeyBytes)
{
    alignas(Network::InstanceTicket) unsigned char storage[sizeof(Network::InstanceTicket)];
    auto* ticket = new (storage) Network::InstanceTicket(Ticket(3, 0xAB));
    const auto offset = reinterpret_cast<unsigned char*>(&ticket->keyBlock.bytes) - storage;
    ticket->~InstanceTicket();
    for (size_t i = 0; i < Network::SessionKeyBlock::kSize; ++i) EXPECT_EQ(storage[size_t(offset) + i], 0) << i;
}

TEST_F(PreGame, TheOptionsPanelTakesTheFocusAndTheRightOfTheScreenAndGivesThemBack)
{
    // The login screen's account name box and its message of the day.
    UI::TextBox* name = H().Login().UsernameBox();
    ASSERT_NE(name, nullptr);
    ASSERT_NE(H().Login().LoginFrame(), nullptr);
    UI::Control* motdFrame = H().Login().LoginFrame()->FindChildByPath(L"MotdFrame");
    ASSERT_NE(motdFrame, nullptr);
    State().Root().SetFocus(name);
    ASSERT_EQ(State().Root().GetFocus(), name);
    const UI::PointF fullSize = State().VisibleArea()->GetSize();

    // Closing a panel that is not shown changes nothing.
    State().CloseOptionsPanel();
    EXPECT_EQ(State().Root().GetFocus(), name);
    EXPECT_FALSE(State().InputBlocker()->IsVisible());

    State().ToggleOptionsPanel();
    H().Frame();
    Settings::OptionsPanel& panel = *State().Options();
    EXPECT_TRUE(panel.IsShownOnScreen());
    EXPECT_EQ(State().Root().GetFocus(), nullptr);
    EXPECT_TRUE(State().InputBlocker()->IsVisible());
    const auto& rootChildren = State().Root().GetRootFrame()->Children();
    EXPECT_EQ(rootChildren.At(rootChildren.Count() - 1), &panel);
    EXPECT_FALSE(motdFrame->IsVisible());
    // The areas cover the screen beside the panel, anchored to the right.
    const UI::RectF panelRect = panel.GetScreenRect();
    for (UI::Frame* each : {State().VisibleArea(), State().FirstSubStateArea(), State().SecondSubStateArea()}) {
        EXPECT_EQ(each->GetAnchorMode(), UI::kAnchorInsideRight);
        const UI::RectF rect = each->GetScreenRect();
        EXPECT_NEAR(rect.left, panelRect.right, 1.0f);
        EXPECT_NEAR(rect.right, float(PreGameHarness::kWidth), 1.0f);
    }

    // The panel's close button closes it like the options button does.
    panel.Close();
    H().Frame();
    EXPECT_FALSE(panel.IsVisible());
    EXPECT_EQ(State().Root().GetFocus(), name);
    EXPECT_FALSE(State().InputBlocker()->IsVisible());
    EXPECT_TRUE(motdFrame->IsVisible());
    EXPECT_EQ(motdFrame->GetAnchorMode(), UI::kAnchorInsideRight);
    EXPECT_EQ(motdFrame->GetAnchorOffset(), 18.0f);
    for (UI::Frame* each : {State().VisibleArea(), State().FirstSubStateArea(), State().SecondSubStateArea()}) {
        EXPECT_EQ(each->GetAnchorMode(), UI::kAnchorInsideLeft);
        EXPECT_EQ(each->GetSize(), fullSize);
    }
}

TEST_F(PreGame, TheScreenshotKeyFollowsItsSettingAtOnce)
{
    Settings::GameConfig& config = Settings::GameConfig::Instance();
    int32_t key = 0;
    ASSERT_TRUE(config.GetActionKey(States::PreGameState::kScreenshotAction, key));
    EXPECT_EQ(key, 119);
    const auto press = [&](Platform::WPARAM code) {
        H().Key(code, true);
        H().Key(code, false);
    };
    // The login screen focuses its password box, which takes typed characters first;
    // the keys here reach the screen with nothing focused.
    State().Root().ClearFocus();
    press(119);
    EXPECT_EQ(H().Screenshots(), 1);
    config.SetActionKeys({{States::PreGameState::kScreenshotAction, 'P'}});
    press(119);
    EXPECT_EQ(H().Screenshots(), 1);
    press('P');
    EXPECT_EQ(H().Screenshots(), 2);
}

// A connection that drops while the character creation is on top takes the stack back
// to the pre-game state and the login screen, with the close code's text in the log.
TEST_F(PreGame, ADropDuringCreationReturnsToTheLoginScreenWithTheErrorLine)
{
    App::PushState(H().Manager(), H().Manager().GetState(L"SelectCharacterState"));
    App::PushState(H().Manager(), H().Manager().GetState(L"CreateCharacterState"));
    ASSERT_EQ(StackSize(), 4u);
    State().Login()->Disconnect(4);
    EXPECT_EQ(StackSize(), 2u);
    EXPECT_EQ(Top().get(), &H().Login());
    H().Frame();
    EXPECT_EQ(LogTexts(*State().MessageLog()), std::vector<std::wstring>{L"> " + Data::GetBackendErrorText(4)});
    // Already at the login screen, a second drop only adds its line.
    State().Login()->Disconnect(5);
    EXPECT_EQ(StackSize(), 2u);
    H().Frame();
    EXPECT_EQ(State().MessageLog()->Entries().size(), 2u);
}

// Entering starts the menu track and the above-deck loop; the character selection
// cross-fades to the below-deck loop over 3 s and back when it is left.
TEST_F(PreGame, TheMenuAmbienceCrossFadesIntoTheHoldAndBack)
{
    using Audio::Testing::ToneLevel;
    Audio::MusicPlayer& music = Audio::GetMusicPlayer();
    EXPECT_EQ(music.Track(), L"Audio/Music/MainMenu.ogg");
    ASSERT_NE(music.Current(), nullptr);
    Audio::StreamedSound* above = State().AboveDeck();
    Audio::StreamedSound* below = State().BelowDeck();
    ASSERT_NE(above, nullptr);
    ASSERT_NE(below, nullptr);
    EXPECT_EQ(above->Path(), States::MenuAmbientAboveDeck);
    EXPECT_EQ(below->Path(), States::MenuAmbientBelowDeck);
    for (const Audio::StreamedSound* loop : {above, below}) {
        EXPECT_TRUE(loop->IsLooping());
        EXPECT_EQ(loop->Kind(), Audio::StreamedSoundKind::Effects);
    }
    EXPECT_TRUE(above->IsRegistered());
    EXPECT_FALSE(below->IsRegistered());

    Audio::AudioDevice& device = H().Audio();
    const auto listen = [&](double seconds) {
        std::vector<int16_t> heard;
        const int frames = int(seconds / Audio::Testing::kFrameSeconds);
        for (int i = 0; i < frames; ++i) {
            std::vector<int16_t> samples(Audio::Testing::kFrameSamples * 2);
            device.Render(samples);
            device.RunStreamPass(Audio::Testing::kFrameSeconds);
            device.Update(Audio::Testing::kFrameSeconds);
            if (i >= frames - 4) heard.insert(heard.end(), samples.begin(), samples.end());
        }
        return heard;
    };
    // The deck loop is 330 Hz, the hold's 550 Hz.
    const std::vector<int16_t> deck = listen(1.0);
    EXPECT_GT(ToneLevel(deck, 330), 5 * ToneLevel(deck, 550));

    App::PushState(H().Manager(), H().Manager().GetState(L"SelectCharacterState"));
    EXPECT_EQ(H().Backdrop().calls.back(), "descend");
    EXPECT_EQ(above->Fade(), Audio::FadeState::Out);
    EXPECT_EQ(below->Fade(), Audio::FadeState::In);
    const std::vector<int16_t> hold = listen(3.5);
    EXPECT_GT(ToneLevel(hold, 550), 5 * ToneLevel(hold, 330));

    App::PopStates(1, H().Manager());
    EXPECT_EQ(H().Backdrop().calls.back(), "ascend");
    EXPECT_EQ(below->Fade(), Audio::FadeState::Out);
    EXPECT_EQ(above->Fade(), Audio::FadeState::In);
    const std::vector<int16_t> back = listen(3.5);
    EXPECT_GT(ToneLevel(back, 330), 5 * ToneLevel(back, 550));
}

// The sample pack's vocal folder holds two sounds and a sub-folder: two handles, in the
// folder's record order; a folder found nowhere leaves the list as it was.
TEST(FolderSounds, AFolderGivesItsOwnFilesInRecordOrder)
{
    const std::unique_ptr<File::PackFile> pack =
        File::PackFile::Open((TestSupport::BuildDir() / "Content.dskp").wstring(), false);
    File::SetProcessPack(pack.get());
    Audio::AudioDevice device{Audio::AudioDeviceOptions{.loopback = true}};
    const Audio::ScopedAudioDevice use{device};
    std::vector<std::wstring> listed;
    File::ListDirectory(States::MenuVocalTestSounds, listed);
    std::vector<Audio::SoundHandle> sounds;
    Audio::LoadDirectorySounds(States::MenuVocalTestSounds, sounds);
    ASSERT_EQ(sounds.size(), 2u);
    ASSERT_EQ(listed.size(), 2u);
    for (size_t i = 0; i < sounds.size(); ++i) EXPECT_EQ(sounds[i]->Name(), listed[i]);
    for (const std::wstring& path : listed) EXPECT_EQ(path.find(L"/Pain/"), std::wstring::npos);

    Audio::LoadDirectorySounds(L"Audio/Sound Effects/CharacterSounds/Vocal/Nobody", sounds);
    EXPECT_EQ(sounds.size(), 2u);

    // The music table is read once a manager: the second getter only counts.
    Resource::ResourceManager manager;
    const auto first = Data::GetMusicTable(manager);
    const auto second = Data::GetMusicTable(manager);
    EXPECT_EQ(first.Get(), second.Get());
    // The sounds go before the device does.
    sounds.clear();
    Resource::CollectGarbage(0);
    File::SetProcessPack(nullptr);
}
