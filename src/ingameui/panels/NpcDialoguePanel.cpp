// The NPC dialogue panel's session, NPC and visibility.
#include "ingameui/panels/NpcDialoguePanel.h"

namespace UI {

NpcDialoguePanel::NpcDialoguePanel()
{
    SetName(L"NpcDialoguePanel");
}

NpcDialoguePanel::~NpcDialoguePanel() = default;

void NpcDialoguePanel::Open(Game::GameObject* npc)
{
    npc_ = npc;
    SetVisible(true);
}

}  // namespace UI
