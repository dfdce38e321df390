// The reward window: the rewards an NPC offers as a read-only grid from which the player
// takes one item by reference; its close button, "Choose Later", ends the interaction
// without a choice (46).
#pragma once

#include "ingameui/windows/InGameWindow.h"

#include <cstdint>
#include <memory>

namespace Network {
class InstanceSession;
}

namespace UI {

class Label;
class ShopItemGrid;

class RewardWindow : public InGameWindow {
public:
    static constexpr const wchar_t* kCaption = L"Select One Reward";
    static constexpr const wchar_t* kChooseLater = L"Choose Later";
    static constexpr const wchar_t* kGridSize = L"10x6";
    static constexpr float kSpacing = 10.0f;

    // Missing art throws Resource::Exception "Image resource doesn't exist".
    RewardWindow();
    ~RewardWindow() override;
    std::unique_ptr<Control> Clone() const override { return nullptr; }

    void SetSession(Network::InstanceSession* session) { session_ = session; }
    Network::InstanceSession* GetSession() const { return session_; }

    // Shows the rewards of the inventory (of the other party's set); a grid an earlier
    // opening left is replaced. Without a session the window stays as it is.
    void Open(uint32_t inventoryId);
    // While shown: hides, drops the grid, ends the interaction (46) with `sendEnd` and a
    // session, and lets go of a reward the cursor holds by reference.
    void Close(bool sendEnd);
    // Drops the grid (the in-game interface does when it binds a session).
    void RemoveGrid();

    void OnScreenResized(ScreenSize size) override;

    Label& Caption() const { return *captionLabel_; }
    // Null while the window is empty.
    ShopItemGrid* Grid() const { return grid_; }

private:
    void LayOut();

    Network::InstanceSession* session_ = nullptr;
    Label* captionLabel_ = nullptr;
    ShopItemGrid* grid_ = nullptr;
};

}  // namespace UI
