// The stash panel: one tab per stash tab of the bound session that is not hidden, in
// ascending display order, each page holding an item grid over that tab's inventory once
// its contents have arrived. The panel asks for a shown tab's contents (85, through the
// session's throttle), tells the server where dragged tabs now stand (90) and opens the
// stash tab edit window with a right click on a customisable tab.
#pragma once

#include "ingameui/windows/InGamePanel.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Network {
class InstanceSession;
struct StashTabRecord;
}  // namespace Network

namespace UI {

class InventoryGridControl;
class Label;
class StashTabEditWindow;
class TabContainerItemPopup;
class VerticalLayout;

// One tab-bar position of the stash panel.
struct StashTabEntry {
    // Null while the tab's contents have not arrived.
    InventoryGridControl* grid = nullptr;
    uint16_t tabIndex = 0;
    // The display order the panel last read or sent for the tab.
    uint16_t displayOrder = 0;
    bool customisable = false;
};

// The indices of the tabs that are not hidden, ordered by display order; tabs of equal
// order keep their list order.
std::vector<uint16_t> ShownStashTabs(const std::vector<Network::StashTabRecord>& tabs);

class StashPanel : public InGamePanel {
public:
    static constexpr float kPageSize = 946.0f;
    static constexpr float kGridInset = 5.0f;
    static constexpr float kNoticeY = 1236.0f;
    static constexpr uint32_t kNoticeColour = 0xFFFF0000u;
    static constexpr uint32_t kSocketDisplayMask = 14;
    static constexpr int32_t kRightButton = 2;
    static constexpr const wchar_t* kRemoveOnlySuffix = L" (Remove-only)";
    static constexpr const wchar_t* kRemoveOnlyNotice = L"This is a remove-only tab. You cannot place items in it.";
    static constexpr const wchar_t* kCustomiseHint = L"Right click to customise";

    // Missing art throws Resource::Exception "Image resource doesn't exist".
    StashPanel();
    ~StashPanel() override;
    std::unique_ptr<Control> Clone() const override { return nullptr; }

    // Leaves the bound session (its tabs and grids go) and builds the new session's tabs.
    void SetSession(Network::InstanceSession* session);
    Network::InstanceSession* GetSession() const { return session_; }
    // Where the first right click on a customisable tab finds the in-game interface's
    // edit window (null: none).
    void SetEditWindowSource(std::function<StashTabEditWindow*()> source) { editWindowSource_ = std::move(source); }

    void OnVisibilityChanged() override;
    void OnResized() override;
    void OnScreenResized(ScreenSize size) override;

    // The handlers of the session's and the tab container's events.
    void OnTabContentsArrived(uint16_t tabIndex);
    void OnTabSelected(int32_t position);
    void OnTabMoved(int32_t from, int32_t to);
    void OnTabButtonPressed(int32_t position, int32_t button);
    void OnTabEdited(uint16_t tabIndex, int32_t position, const std::wstring& name, uint32_t colour);

    // The current tab's stash tab index: 0xFFFF without one.
    uint16_t CurrentTabIndex() const;

    bool TabsBuilt() const { return tabsBuilt_; }
    const std::vector<StashTabEntry>& Entries() const { return entries_; }
    TabContainerItemPopup& Tabs() const { return *tabs_; }
    VerticalLayout& Column() const { return *layout_; }
    Label& RemoveOnlyLabel() const { return *removeOnlyLabel_; }
    StashTabEditWindow* EditWindow() const { return editWindow_; }

private:
    void SizeTabs();
    void CreateGrid(uint16_t tabIndex);
    void RemoveGrid(uint16_t tabIndex);
    StashTabEntry* EntryOf(uint16_t tabIndex);
    std::wstring DisplayName(uint16_t tabIndex, const std::wstring& name) const;
    void OnTabSelectedEvent(int32_t position, Frame*) { OnTabSelected(position); }

    Network::InstanceSession* session_ = nullptr;
    bool tabsBuilt_ = false;
    VerticalLayout* layout_ = nullptr;
    TabContainerItemPopup* tabs_ = nullptr;
    std::vector<StashTabEntry> entries_;
    Label* removeOnlyLabel_ = nullptr;
    StashTabEditWindow* editWindow_ = nullptr;
    std::function<StashTabEditWindow*()> editWindowSource_;
};

}  // namespace UI
