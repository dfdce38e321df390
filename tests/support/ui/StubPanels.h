// The HUD owner's parts for tests and tools: real in-game panels, and recording doubles
// of the chat window, the NPC dialogue and the windows whose classes come later (closing an offer is recorded and hides it; the trade value is set by hand).
// RecordingSession is an instance session over a stream without a socket whose requests
// are read back as text.
#pragma once

#include "ingame/ClientWorld.h"
#include "ingameui/hud/HudParts.h"
#include "ingameui/hud/InGameUI.h"
#include "ingameui/panels/NpcDialoguePanel.h"
#include "ingameui/social/ChatWindow.h"
#include "network/SocketStream.h"
#include "network/instance/InstanceSession.h"

#include <memory>
#include <string>
#include <vector>

namespace HudTest {

class RecordingChatWindow : public UI::ChatWindow {
public:
    void SelectChannel(int32_t channel) override;
    void OpenInput() override;
    void CloseInput() override;
    void SubmitInput() override;
    void AddMessage(const std::wstring& text, int32_t channel, const std::wstring& sender) override;
    // "channel 1", "open", "close", "submit" in call order.
    std::vector<std::wstring> calls;
    // The client's own texts, as added (the log shows them from its next update).
    struct Message {
        std::wstring text;
        int32_t channel = 0;
        std::wstring sender;
    };
    std::vector<Message> messages;
};

class RecordingNpcDialogue : public UI::NpcDialoguePanel {
public:
    void StopVoice() override
    {
        ++voicesStopped;
        UI::NpcDialoguePanel::StopVoice();
    }
    int voicesStopped = 0;
};

class StubPanels : public UI::HudParts {
public:
    // With realOptions the options panel is the game's (its pages over a graphics source
    // without a device), else a plain panel as the other panels are.
    std::unique_ptr<UI::InGamePanel> MakePanel(UI::HudPanel panel) override;
    std::unique_ptr<UI::Frame> MakeWindow(UI::HudWindow window) override;
    std::unique_ptr<UI::ChatWindow> MakeChatWindow() override;
    std::unique_ptr<UI::NpcDialoguePanel> MakeNpcDialoguePanel() override;
    void CloseOffer(UI::Frame& window, bool sendEnd) override;
    int64_t TradeValue(const UI::Frame&) const override { return tradeValue; }
    void ShowAreaTab(UI::InGamePanel&, int32_t area) override { areaTabs.push_back(area); }
    void PlaySound(const std::wstring& path) override { sounds.push_back(path); }
    Audio::SoundHandle LoadSound(const std::wstring& path) override
    {
        sounds.push_back(path);
        return UI::HudParts::LoadSound(path);
    }
    void AttachEffect(Game::GameObject&, uint32_t row) override { effects.push_back(row); }
    void SelectAdjacentTab(UI::Control& owner, bool next) override
    {
        tabSwitches.push_back(owner.GetName() + (next ? L" next" : L" previous"));
    }

    bool realOptions = false;
    RecordingChatWindow* chat = nullptr;
    RecordingNpcDialogue* npc = nullptr;
    int64_t tradeValue = -1;
    // The control names of the windows closed through CloseOffer, in order.
    std::vector<std::wstring> closedOffers;
    std::vector<int32_t> areaTabs;
    // The notices' sounds (paths played or loaded), the attached effect rows and the tab
    // switches, in order.
    std::vector<std::wstring> sounds;
    std::vector<uint32_t> effects;
    std::vector<std::wstring> tabSwitches;
};

// The in-game state as the owner reads it, set by hand.
class StubState : public UI::InGameStateLink {
public:
    int32_t GetLifeMode() const override { return lifeMode; }
    Game::GameObject* HoveredEntity() const override { return hovered; }
    Renderer::PerspectiveCamera* ViewCamera() override { return camera; }

    Game::GameObject* InteractionTarget() const override { return interactionTarget; }
    void SetCorpseTargeting(bool on) override { calls.push_back(on ? L"corpse on" : L"corpse off"); }
    void SetZoomSpeed(float speed) override { calls.push_back(L"zoom " + std::to_wstring(speed)); }
    void AttackInPlace() override { calls.push_back(L"attack in place"); }
    void OpenEscapeMenu() override { calls.push_back(L"escape menu"); }
    void TakeScreenshot() override { calls.push_back(L"screenshot"); }

    int32_t lifeMode = 0;
    Game::GameObject* hovered = nullptr;
    Game::GameObject* interactionTarget = nullptr;
    Renderer::PerspectiveCamera* camera = nullptr;
    // What the key handlers asked of the state, in order.
    std::vector<std::wstring> calls;
};

class RecordingSession {
public:
    RecordingSession();
    ~RecordingSession();
    Network::InstanceSession& Session() { return *session_; }
    // The requests sent since the last call: "70:<value>" or the message id, in order.
    std::vector<std::string> TakeRequests();
    // The plain bytes sent since the last take, as hex ("04 00 02 ...").
    std::string TakeHex();
    // The same, one hex text per send of the session (a message and whatever waited in
    // its buffer).
    std::vector<std::string> TakeSends();

private:
    struct Cipher;
    InGame::ClientWorld world_;
    Network::MemoryPeer* peer_ = nullptr;
    std::unique_ptr<Network::InstanceSession> session_;
    std::unique_ptr<Cipher> cipher_;
    size_t read_ = 0;
};

}  // namespace HudTest
