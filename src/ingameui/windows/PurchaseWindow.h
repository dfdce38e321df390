// The purchase window: what a vendor offers, one tab per vendor inventory ("-1-", "-2-",
// ...), each a grid of items the player picks up by reference and drops into an own
// inventory to buy. Closing it with its own button ends the interaction (46).
#pragma once

#include "ingameui/windows/OfferWindow.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace UI {

class ShopItemGrid;
class TabContainerItemPopup;

class PurchaseWindow : public OfferWindow {
public:
    static constexpr const wchar_t* kCaption = L"Select Items To Buy";
    static constexpr float kGridInset = 5.0f;

    // Missing art throws Resource::Exception "Image resource doesn't exist".
    PurchaseWindow();
    ~PurchaseWindow() override;
    std::unique_ptr<Control> Clone() const override { return nullptr; }

    // Replaces the content by one tab per vendor inventory (pages stay empty without a
    // session) and shows the window.
    void Open(const std::vector<uint32_t>& inventoryIds);
    // Removes the tab container with its tabs and grids.
    void Clear();

    void OnScreenResized(ScreenSize size) override;

    // Null while the window is empty.
    TabContainerItemPopup* Tabs() const { return tabs_; }
    const std::vector<ShopItemGrid*>& Grids() const { return grids_; }

protected:
    void DropContent() override { Clear(); }

private:
    void LayOut();

    TabContainerItemPopup* tabs_ = nullptr;
    std::vector<ShopItemGrid*> grids_;
};

}  // namespace UI
