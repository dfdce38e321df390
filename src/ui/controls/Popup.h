// Popup: a rich-text label dressed as a tooltip box (the global UI font, white text on
// the global background colour, a small padding). ContextMenu: a framed box with an
// optional title and a column of text items, each a button whose click closes the menu
// and raises the item's own Selected.
#pragma once

#include "ui/controls/Label.h"

#include <memory>
#include <vector>

namespace UI {

class Button;
class VerticalLayout;

// The global UI font: "$fontName" at "$globalFontSizeNormal" (no face or size while the
// constants are missing).
FontDescription GlobalFont();

class Popup : public AdvancedLabel {
public:
    Popup();
    ~Popup() override;

    std::unique_ptr<Control> Clone() const override { return std::unique_ptr<Control>(new Popup(*this)); }
    virtual std::wstring GetDescriptionText() const { return GetText(); }
    virtual void SetDescriptionText(const std::wstring& text) { SetText(text); }

protected:
    Popup(const Popup& source) = default;
};

struct ContextMenuItem {
    Utility::CallbackList<> Selected;
    Button* button = nullptr;
};

// A further entry of the list: a control the menu shows among its items.
struct ContextMenuEntry {
    Control* control = nullptr;
};

class ContextMenu : public Frame {
public:
    explicit ContextMenu(const std::wstring& title);
    ~ContextMenu() override;

    // A copy of the frame part alone: no items, no layout, no title.
    std::unique_ptr<Control> Clone() const override { return std::unique_ptr<Control>(new ContextMenu(*this)); }

    virtual void UpdateItemWidths();
    virtual void OnItemClicked(Control* button);

    std::shared_ptr<ContextMenuItem> AddItem(const std::wstring& text);
    bool RemoveItem(const std::shared_ptr<ContextMenuItem>& item);
    bool RemoveEntry(const std::shared_ptr<ContextMenuEntry>& entry);
    void RemoveControls();
    void ClearItems();

    const std::vector<std::shared_ptr<ContextMenuItem>>& Items() const { return items_; }
    VerticalLayout* Layout() const { return layout_; }
    Label* TitleLabel() const { return titleLabel_; }

protected:
    ContextMenu(const ContextMenu& source);

private:
    std::vector<std::shared_ptr<ContextMenuItem>> items_;
    std::vector<std::shared_ptr<ContextMenuEntry>> entries_;
    std::vector<Control*> controls_;
    VerticalLayout* layout_ = nullptr;
    Label* titleLabel_ = nullptr;
};

}  // namespace UI
