// TabContainerItemPopup: the tab control. A strip of tab buttons above a stack of pages,
// of which only the selected tab's page is shown and enabled. Tabs wider than the control
// turn the strip into a sideways-scrolling one with two arrow buttons, the wheel and a
// button that opens the list of every tab name; with dragging on, the user reorders tabs
// by dragging a button over its neighbours. Layouts make it by its type name, yet it
// reports the type of a Frame.
#pragma once

#include "Resource/ResourceManager.h"
#include "ui/Frame.h"

#include <optional>
#include <string>
#include <vector>

namespace Audio {
class SoundResource;
}

namespace UI {

class ButtonBase;
class TabButton;
class TabList;

enum TabAlignment : int32_t { kTabsLeft = 0, kTabsCentre = 1, kTabsRight = 2 };

struct TabEntry {
    Frame* page = nullptr;
    TabButton* button = nullptr;
    std::wstring name;
};

class TabContainerItemPopup : public Frame {
public:
    TabContainerItemPopup();
    ~TabContainerItemPopup() override;

    void Update(float now, float elapsed) override;
    void OnResized() override;

    // Adds a tab at the end and returns its page for the caller to fill; the first tab
    // selects itself.
    Frame* AddTab(const std::wstring& name);
    void RemoveTab(int32_t index);
    void RemoveAllTabs();
    // Nothing for the selected index, -1 or an index past the tabs.
    void SelectTab(int32_t index);
    void SelectNextTab();
    void SelectPreviousTab();
    void SetTabName(int32_t index, const std::wstring& name);
    // Colour 0 means the default tab colour.
    void SetTabColour(int32_t index, uint32_t colour);
    // Every tab drawn with one middle image and no caps.
    void SetTabImage(const ImageReference& image);
    void SetInactiveTabBrightness(bool fadeBarShown);
    void SwapTabs(int32_t a, int32_t b);
    // Scrolls the strip so that the tab's button is in view.
    void ScrollToTab(int32_t index);
    // Places the buttons, the arrows, the strip and the pages.
    void Layout();

    int32_t GetTabCount() const { return static_cast<int32_t>(tabs_.size()); }
    int32_t GetSelectedTab() const { return selected_tab_; }
    const std::vector<TabEntry>& Tabs() const { return tabs_; }
    bool IsOverflowing() const;
    // The strip's scroll offset (the child offset of the buttons container).
    float ScrollOffset() const;

    Frame* ButtonsContainer() const { return buttons_container_; }
    Frame* FadeBar() const { return fade_bar_; }
    Frame* PagesContainer() const { return pages_container_; }
    ButtonBase* TabListButton() const { return tab_list_button_; }
    TabList* List() const { return tab_list_; }
    ButtonBase* ScrollLeftButton() const { return scroll_left_button_; }
    ButtonBase* ScrollRightButton() const { return scroll_right_button_; }
    TabButton* DraggedButton() const { return dragged_button_; }

    // (tab index, mouse button) on every press on a tab button.
    Utility::CallbackList<int32_t, int32_t> TabClicked;
    // (tab index, page) when the selection changes or the selected tab moves.
    Utility::CallbackList<int32_t, Frame*> TabSelected;
    Utility::CallbackList<int32_t, int32_t> TabsSwapped;

    // Owners write these; a changed alignment shows at the next Layout.
    int32_t tab_alignment = kTabsLeft;
    bool drag_enabled = false;

private:
    TabButton* CreateTabButton(const std::wstring& name);
    Frame* CreateTabPage();
    int32_t IndexOfButton(const Control* button) const;
    std::optional<int32_t> LeftEdgeTab() const;
    std::optional<int32_t> RightEdgeTab() const;
    void UpdateArrowStates();
    void SetScrollOffset(float x);

    void OnButtonClicked(Control* button);
    void OnWheel(Control*, MouseEvent* event);
    void OnTabListChosen(int32_t index);
    void HideListOnOutsidePress(Control*, MouseEvent* event);
    void HideList(Control*);
    void UpdateTabListTooltip(Control*);
    void OnTabMouseDown(Control* sender, MouseEvent* event);
    void OnTabMouseUp(Control* sender, MouseEvent* event);
    void EndDrag(TabButton*);
    void OnTabResized(Control*) { Layout(); }

    Frame* buttons_container_ = nullptr;
    Frame* fade_bar_ = nullptr;
    Frame* pages_container_ = nullptr;
    ButtonBase* tab_list_button_ = nullptr;
    TabList* tab_list_ = nullptr;
    ButtonBase* scroll_left_button_ = nullptr;
    ButtonBase* scroll_right_button_ = nullptr;
    std::vector<TabEntry> tabs_;
    int32_t selected_tab_ = -1;
    TabButton* dragged_button_ = nullptr;
    float next_swap_time_ = 0.0f;
    ImageReference left_tab_image_;
    ImageReference middle_tab_image_;
    ImageReference right_tab_image_;
    Resource::Handle<Audio::SoundResource> tab_press_sound_;
    Resource::Handle<Audio::SoundResource> tab_swap_sound_;
    bool laying_out_ = false;
};

}  // namespace UI
