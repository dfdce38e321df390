// The reward window: the rewards an NPC offers as a read-only grid from which the player
// takes one item by reference; its close button, "Choose Later", ends the interaction
// without a choice (46).
#pragma once

#include "ingameui/windows/OfferWindow.h"

#include <cstdint>
#include <memory>

namespace UI {

class ShopItemGrid;

class RewardWindow : public OfferWindow {
public:
    static constexpr const wchar_t* kCaption = L"Select One Reward";
    static constexpr const wchar_t* kChooseLater = L"Choose Later";
    static constexpr const wchar_t* kGridSize = L"10x6";

    // Missing art throws Resource::Exception "Image resource doesn't exist".
    RewardWindow();
    ~RewardWindow() override;
    std::unique_ptr<Control> Clone() const override { return nullptr; }

    // Shows the rewards of the inventory (of the other party's set); a grid an earlier
    // opening left is replaced. Without a session the window stays as it is.
    void Open(uint32_t inventoryId);
    // Drops the grid (the in-game interface does when it binds a session).
    void RemoveGrid();

    void OnScreenResized(ScreenSize size) override;

    // Null while the window is empty.
    ShopItemGrid* Grid() const { return grid_; }

protected:
    void DropContent() override { RemoveGrid(); }

private:
    void LayOut();

    ShopItemGrid* grid_ = nullptr;
};

}  // namespace UI
