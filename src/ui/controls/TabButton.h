// The two controls a tab container builds for itself. TabButton is one tab of the button
// strip: a left cap, a tiled middle and a right cap tinted in the tab's colour, a centred
// name whose colours contrast with that colour, and a dimmer look while not selected.
// TabList is the drop-down list of every tab name that opens when the tabs overflow; a
// click on a name hides the list and reports the name's index. Neither adds a type id:
// a TabButton reports the type of a Frame and a TabList that of a ScrollableFrame.
#pragma once

#include "ui/controls/Label.h"
#include "ui/controls/ScrollableFrame.h"

#include <string>
#include <vector>

namespace UI {

class VerticalLayout;

// Perceived lightness of a colour's red, green and blue (alpha ignored), 0 to 1.
float PerceivedLightness(uint32_t argb);

class TabButton : public Frame {
public:
    TabButton(const ImageReference& left, const ImageReference& middle, const ImageReference& right);
    ~TabButton() override;

    void DrawBorder(const DrawContext& context) override;
    void OnCaptureLost() override;

    // The height becomes the tallest image's, also as the maximum; the minimum width the
    // three widths together.
    void SetImages(const ImageReference& left, const ImageReference& middle, const ImageReference& right);
    // Also re-applies the look after the colour or the inactive brightness changed.
    void SetSelected(bool selected);
    bool IsSelected() const { return selected_; }
    AdvancedLabel* Label() const { return label_; }

    Utility::CallbackList<TabButton*> CaptureLost;

    ImageReference left_image;
    ImageReference middle_image;
    ImageReference right_image;
    // Owners write these, then call SetSelected to show them.
    float inactive_brightness = 1.0f;
    uint32_t tab_colour = 0xFFFFFFFFu;
    // The name's own colour, kept through every change of look; 0 leaves the name in the
    // colour that contrasts with the tab colour.
    uint32_t text_colour = 0;

private:
    void OnLabelResized(Control*);

    bool selected_ = false;
    AdvancedLabel* label_ = nullptr;
};

class TabList : public ScrollableFrame {
public:
    TabList();
    ~TabList() override;

    // A plain scrollable frame of the list's frame part, rows measured by its own layout.
    std::unique_ptr<Control> Clone() const override;
    void OnVisibilityChanged() override;
    void OnMouseDown(MouseEvent& event) override;
    void OnMouseMove(MouseEvent& event) override;
    void OnMouseLeave(MouseEvent& event) override;

    void AddItem(const std::wstring& name);
    void RemoveItem(int32_t index);
    void RemoveAllItems();
    void SetItemText(int32_t index, const std::wstring& name);
    void SetSelectedIndex(int32_t index);
    int32_t GetSelectedIndex() const { return selected_item_; }
    void SwapItems(int32_t a, int32_t b);
    // The hover item and the selected one get the selected colours, the rest the plain ones.
    void UpdateItemColours(int32_t hover);
    // As wide as the layout (plus the bar when it must scroll), at most the maximum height.
    void FitToContent(Control* = nullptr);
    RectF GetCellRect(uint32_t column, uint32_t row) const;

    const std::vector<UI::Label*>& Items() const { return items_; }
    VerticalLayout* Layout() const { return layout_; }

    Utility::CallbackList<int32_t> ItemChosen;

    float item_padding = 20.0f;

private:
    // The item under the pointer, or -1 when the pointer is outside the shown items.
    int32_t ItemAt(const MouseEvent& event) const;
    void Select(int32_t index);

    OwnerCellLayout<TabList> itemLayout_{*this};
    std::vector<UI::Label*> items_;
    VerticalLayout* layout_ = nullptr;
    int32_t selected_item_ = -1;
};

}  // namespace UI
