// The microtransaction panel: one tab per listed microtransaction stash tab in the order
// of their positions, each with a grid of the tab's inventory once the server has sent it;
// tabs dragged into a new order report their positions (message 90). "Online Shop" opens
// the game's own shop page in the browser; "Reclaim Effect" puts the game cursor into
// reclaim mode.
#pragma once

#include "ingameui/windows/InGamePanel.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Network {
class InstanceSession;
}

namespace UI {

class Button;
class InventoryGridControl;
class TabContainerItemPopup;

// What the panel asks of the game cursor and the chat (the HUD's own), as functions so
// that this library needs neither.
struct ReclaimCursorLink {
    std::function<int32_t()> mode;
    // Mode 0 empties the cursor, 4 puts it into reclaim mode.
    std::function<void(int32_t)> setMode;
    // A line of the local channel without a sender.
    std::function<void(const std::wstring&)> chatLine;
};

struct MicrotransactionTabEntry {
    InventoryGridControl* grid = nullptr;
    uint16_t record = 0;
    uint16_t position = 0;
};

class MicrotransactionPanel : public InGamePanel {
public:
    static constexpr int32_t ReclaimMode = 4;
    static constexpr uint32_t TabColour = 0xFF57712Cu;
    static constexpr const wchar_t* RemoveOnlySuffix = L" (Remove-only)";
    static constexpr const wchar_t* ShopLabel = L"Online Shop";
    static constexpr const wchar_t* ShopTooltip = L"Click to open the online shop in a web browser";
    static constexpr const wchar_t* ReclaimLabel = L"Reclaim Effect";
    static constexpr const wchar_t* CancelReclaimLabel = L"Cancel Reclaim";
    static constexpr const wchar_t* ReclaimTooltip =
        L"Reclaim a cosmetic effect from an item (click on this button then click on the item)";
    static constexpr const wchar_t* CancelReclaimTooltip = L"Cancel cosmetic effect reclamation (escape)";
    static constexpr const wchar_t* ReclaimHint =
        L"Click on an item to reclaim a cosmetic effect from it. This will move the effect back to your "
        L"microtransaction stash.";
    static constexpr const wchar_t* EmptyCursorHint = L"You must empty your cursor before you can enter reclaim mode.";
    static constexpr const wchar_t* BackgroundImage =
        L"Art/2DArt/UIImages/MicrotransactionPanel/MicrotransactionPanelBackground";

    MicrotransactionPanel();
    ~MicrotransactionPanel() override;

    void DrawBackground(const DrawContext& context) override;
    void OnVisibilityChanged() override;
    void OnResized() override;
    void OnScaleChanged() override;

    // Leaves the old session (its tabs go) and lists the new one's tabs.
    void SetSession(Network::InstanceSession* session);
    void SetCursorLink(ReclaimCursorLink link) { cursor_ = std::move(link); }
    // The cursor's mode changed: the reclaim button tells which way it goes.
    void OnCursorModeChanged(int32_t mode);
    void ToggleReclaimMode();
    void OpenShop();
    void SendTabPositions();
    void UpdateLayout();

    // The shop page: the game's own web host, always the same path.
    static std::wstring ShopAddress();

    TabContainerItemPopup& Tabs() const { return *tabs_; }
    Button& ShopButton() const { return *shopButton_; }
    Button& ReclaimButton() const { return *reclaimButton_; }
    const std::vector<MicrotransactionTabEntry>& Entries() const { return entries_; }

private:
    void CreateTabGrid(uint16_t record);
    void RemoveTabGrid(uint16_t record);
    void OnTabSelected(const int32_t& index, Frame* const& page);
    void OnTabMoved(const int32_t& index, const int32_t& other);
    void OnTabInventoryChanged(const uint16_t& record);
    void RequestTabOf(int32_t index);
    MicrotransactionTabEntry* EntryOf(uint16_t record, size_t* at = nullptr);

    Network::InstanceSession* session_ = nullptr;
    TabContainerItemPopup* tabs_ = nullptr;
    std::vector<MicrotransactionTabEntry> entries_;
    Button* shopButton_ = nullptr;
    Button* reclaimButton_ = nullptr;
    ImageReference background_;
    ReclaimCursorLink cursor_;
};

}  // namespace UI
