// The NPC dialogue panel as far as the HUD owner drives it: the session and NPC of the
// open dialogue, and stopping the NPC's voice line. Not built yet: the dialogue's
// options, its text and the voice lines themselves.
#pragma once

#include "ui/Frame.h"

namespace Game {
class GameObject;
}
namespace Network {
class InstanceSession;
}

namespace UI {

class NpcDialoguePanel : public Frame {
public:
    NpcDialoguePanel();
    ~NpcDialoguePanel() override;
    std::unique_ptr<Control> Clone() const override { return nullptr; }

    void SetSession(Network::InstanceSession* session) { session_ = session; }
    Network::InstanceSession* GetSession() const { return session_; }
    // Shows the panel for the NPC.
    virtual void Open(Game::GameObject* npc);
    virtual void Reset() { npc_ = nullptr; }
    virtual void StopVoice() {}
    Game::GameObject* GetNpc() const { return npc_; }

private:
    Network::InstanceSession* session_ = nullptr;
    Game::GameObject* npc_ = nullptr;
};

}  // namespace UI
