// The context menu for another player.
#include "ingameui/social/PlayerContextMenu.h"

#include "ui/Frame.h"
#include "ui/UIRoot.h"

namespace UI {

PlayerContextMenu::PlayerContextMenu(Network::InstanceSession* session) : ContextMenu(L""), session_(session)
{
    // Whoever shows it as their context menu never deletes it: the in-game UI does.
    SetOwnedByParent(false);
}

void PlayerContextMenu::SetPlayer(const std::wstring& accountName, const std::wstring& characterName, bool firstFlag,
                                  bool secondFlag)
{
    accountName_ = accountName;
    characterName_ = characterName;
    messageText_.clear();
    reportTarget_ = {};
    firstFlag_ = firstFlag;
    secondFlag_ = secondFlag;
}

void PlayerContextMenu::OpenAt(UIRoot& root, const std::wstring& accountName, const std::wstring& characterName,
                               bool firstFlag, bool secondFlag)
{
    SetPlayer(accountName, characterName, firstFlag, secondFlag);
    Frame* rootFrame = root.GetRootFrame();
    if (rootFrame == nullptr) return;
    rootFrame->SetContextMenu(this);
    rootFrame->ShowContextMenu(root.GetMousePosition(), true);
}

}  // namespace UI
