// The purchase window: what a vendor offers, one tab per vendor inventory ("-1-", "-2-",
// ...), each a grid of items the player picks up by reference and drops into an own
// inventory to buy. Closing it with its own button ends the interaction (46).
#pragma once

#include "ingameui/windows/InGameWindow.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Network {
class InstanceSession;
}

namespace UI {

class Label;
class ShopItemGrid;
class TabContainerItemPopup;

class PurchaseWindow : public InGameWindow {
public:
    static constexpr const wchar_t* kCaption = L"Select Items To Buy";
    static constexpr float kSpacing = 10.0f;
    static constexpr float kGridInset = 5.0f;

    // Missing art throws Resource::Exception "Image resource doesn't exist".
    PurchaseWindow();
    ~PurchaseWindow() override;
    std::unique_ptr<Control> Clone() const override { return nullptr; }

    // The in-game interface sets the session, then clears the window.
    void SetSession(Network::InstanceSession* session) { session_ = session; }
    Network::InstanceSession* GetSession() const { return session_; }

    // Replaces the content by one tab per vendor inventory (pages stay empty without a
    // session) and shows the window.
    void Open(const std::vector<uint32_t>& inventoryIds);
    // While shown: hides, drops the content, ends the interaction (46) with `sendEnd` and
    // a session, and lets go of a vendor item the cursor holds by reference.
    void Close(bool sendEnd);
    // Removes the tab container with its tabs and grids.
    void Clear();

    void OnScreenResized(ScreenSize size) override;

    Label& Caption() const { return *captionLabel_; }
    // Null while the window is empty.
    TabContainerItemPopup* Tabs() const { return tabs_; }
    const std::vector<ShopItemGrid*>& Grids() const { return grids_; }

private:
    void LayOut();

    Network::InstanceSession* session_ = nullptr;
    Label* captionLabel_ = nullptr;
    TabContainerItemPopup* tabs_ = nullptr;
    std::vector<ShopItemGrid*> grids_;
};

}  // namespace UI
