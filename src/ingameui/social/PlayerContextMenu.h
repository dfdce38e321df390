// The context menu for another player: whom it acts on (account and character name,
// the message and report target that came with a chat line) and its two flags, set
// before the menu opens.
#pragma once

#include "ui/controls/Popup.h"

#include <array>
#include <cstdint>
#include <string>

namespace Network {
class InstanceSession;
}

namespace UI {

class UIRoot;

// It lists no entries yet (whisper, invite, trade, report and the rest come with the
// chat and social panels); it only keeps whom it was opened for.
class PlayerContextMenu : public ContextMenu {
public:
    explicit PlayerContextMenu(Network::InstanceSession* session);
    std::unique_ptr<Control> Clone() const override { return nullptr; }

    void SetSession(Network::InstanceSession* session) { session_ = session; }
    // An empty message text and an all-zero report target come with it.
    void SetPlayer(const std::wstring& accountName, const std::wstring& characterName, bool firstFlag,
                   bool secondFlag);

    // Fills the menu as SetPlayer does, makes it the root frame's context menu and opens
    // it at the root's mouse position, kept on the screen.
    void OpenAt(UIRoot& root, const std::wstring& accountName, const std::wstring& characterName, bool firstFlag,
                bool secondFlag);

    Network::InstanceSession* Session() const { return session_; }
    const std::wstring& AccountName() const { return accountName_; }
    const std::wstring& CharacterName() const { return characterName_; }
    const std::wstring& MessageText() const { return messageText_; }
    const std::array<uint8_t, 32>& ReportTarget() const { return reportTarget_; }
    bool FirstFlag() const { return firstFlag_; }
    bool SecondFlag() const { return secondFlag_; }

private:
    Network::InstanceSession* session_ = nullptr;
    std::wstring accountName_;
    std::wstring characterName_;
    std::wstring messageText_;
    std::array<uint8_t, 32> reportTarget_{};
    bool firstFlag_ = false;
    bool secondFlag_ = false;
};

}  // namespace UI
