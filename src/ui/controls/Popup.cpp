// Popup and ContextMenu.
#include "ui/controls/Popup.h"

#include "ui/ControlTypes.h"
#include "ui/UIRoot.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/LayoutFrames.h"
#include "ui/layout/UiConstants.h"

namespace UI {

// Builds the shared UI font and two controls styled from named UI constants: a text box and a
// menu. The menu hands its buttons to a column layout and keeps, in items_, shared records that
// point at them without owning them, so a button and its record's pointer must go together. Adding
// or removing an item locks the layout, changes its children, evens out the widths, unlocks, then
// applies the auto layout. A click runs from the button's Clicked list to OnItemClicked, which
// finds the record and raises its Selected.
FontDescription GlobalFont()
{
    const float* size = FindNumberConstant(L"$globalFontSizeNormal");
    // A missing, zero or negative constant gives 0 points. The cap at 65535 keeps the cast within
    // uint16_t, and the cast drops fractions, so 12.9 becomes 12.
    const uint16_t points = size && *size > 0.0f ? static_cast<uint16_t>(std::min(*size, 65535.0f)) : uint16_t(0);
    return FontDescription(GetConstantText(L"$fontName").second, false, false, points, 1.0f, false);
}

// --- Popup ---

Popup::Popup()
{
    AddTypeId(kPopupTypeId);
    SetFont(GlobalFont());
    SetBackgroundColour(GetConstantColour(L"$globalBackgroundColour").second);
    SetForegroundColour(0xFFFFFFFFu);
    SetPadding(4.0f, 2.0f, 4.0f, 2.0f);
}

Popup::~Popup() = default;

// --- ContextMenu ---

ContextMenu::ContextMenu(const std::wstring& title)
{
    AddTypeId(kContextMenuTypeId);
    SetAcceptsFocus(false);
    SetMouseEnabled(true);
    SetKeyboardEnabled(true);
    SetPropagateProperties(false);
    SetAutoSize(true, true);
    SetForegroundColour(GetConstantColour(L"$globalTextColour").second);
    SetBackgroundImage(GetImageReference(L"Art/2DArt/UIImages/Background1"));
    SetBackgroundDisplayType(kBackgroundTile);
    const std::wstring prefix = L"Art/2DArt/UIImages/Borders/Border2";
    SetBorder(MakeFrameBorder({prefix + L"TopLeft", prefix + L"Top", prefix + L"TopRight", prefix + L"Left",
                               prefix + L"Right", prefix + L"BottomLeft", prefix + L"Bottom", prefix + L"BottomRight"}));
    SetBorderPosition(kBorderOutside);

    auto layout = std::make_unique<VerticalLayout>();
    // Taken before release() empties the unique_ptr; layout_ is a plain pointer to a control the
    // child list holds from then on.
    layout_ = layout.get();
    layout_->SetAutoSize(true, true);
    Children().Append(layout.release());

    auto label = std::make_unique<Label>();
    titleLabel_ = label.get();
    layout_->Children().Append(label.release());
    titleLabel_->SetHorizontalAnchor(kAnchorCentre, 0.0f);
    titleLabel_->SetText(title);
    titleLabel_->SetFont(GlobalFont());
    titleLabel_->SetForegroundColour(GetConstantColour(L"$globalTitleTextColour").second);
    titleLabel_->ClearText();
    titleLabel_->SetText(title);
    // A hidden title label is still a child of the layout, so UpdateItemWidths goes on counting
    // its width.
    titleLabel_->SetVisible(!title.empty());
    titleLabel_->SetPadding(10.0f, 7.0f, 10.0f, 7.0f);
}

// layout_ stays null in a copy, so AddItem returns null there and RemoveItem returns false.
ContextMenu::ContextMenu(const ContextMenu& source) : Frame(source) {}

ContextMenu::~ContextMenu()
{
    // The destructor body runs before the Frame base is torn down, so buttons still in the child
    // tree can be unhooked here.
    for (const auto& item : items_)
        if (item->button) item->button->Clicked.Remove(this, &ContextMenu::OnItemClicked);
}

// The caller subscribes to Selected on the returned record. items_ shares ownership of it, so the
// caller may drop its own reference.
std::shared_ptr<ContextMenuItem> ContextMenu::AddItem(const std::wstring& text)
{
    if (!layout_) return nullptr;
    layout_->LockLayout();
    auto item = std::make_shared<ContextMenuItem>();
    auto button = std::make_unique<Button>(true);
    button->SetText(text);
    button->SetMouseEnabled(true);
    const PointF measured = MeasureText(0, button->GetFont(), 0.0f, text);
    const float* height = FindNumberConstant(L"$buttonHeight");
    // The text width plus 34: a text measured at 60 gives a button of 94, which UpdateItemWidths
    // may widen.
    button->SetSize(measured.x + 34.0f, height ? *height : 0.0f);
    button->Clicked.Add(this, &ContextMenu::OnItemClicked);
    item->button = button.get();
    items_.push_back(item);
    layout_->Children().Append(button.release());
    UpdateItemWidths();
    layout_->UnlockLayout();
    ApplyAutoLayout();
    return item;
}

// Finds the widest child, then gives every child that width, the title label included: 80, 120 and
// 94 all become 120. Current widths are the input, so a width set by one call counts in the next.
void ContextMenu::UpdateItemWidths()
{
    if (!layout_) return;
    layout_->LockLayout();
    float widest = 0.0f;
    for (const Control* child : layout_->Children().List()) widest = std::max(widest, child->GetWidth());
    for (Control* child : layout_->Children().List()) child->SetWidth(widest);
    layout_->UnlockLayout();
}

void ContextMenu::OnItemClicked(Control* button)
{
    for (const auto& item : items_) {
        if (item->button != button) continue;
        // Held here: a callback may clear the items.
        const std::shared_ptr<ContextMenuItem> selected = item;
        // Done before the callback, so that a popup owner the callback sets is not cleared again.
        if (UIRoot* root = GetRoot()) root->SetPopupOwner(nullptr);
        // The callback may change items_ and so invalidate the loop's iterator, hence the return
        // straight after it.
        selected->Selected.Invoke();
        return;
    }
}

bool ContextMenu::RemoveItem(const std::shared_ptr<ContextMenuItem>& item)
{
    if (!layout_) return false;
    auto found = std::find(items_.begin(), items_.end(), item);
    if (found == items_.end()) {
        ApplyAutoLayout();
        return false;
    }
    layout_->LockLayout();
    // The argument may refer to the very element that gets erased, as with Items()[0]; this copy
    // keeps the record alive to the end. A record the caller still holds ends up with a null
    // button.
    const std::shared_ptr<ContextMenuItem> held = *found;
    if (Button* button = held->button) {
        button->Clicked.Remove(this, &ContextMenu::OnItemClicked);
        layout_->Children().Delete(button);
        held->button = nullptr;
    }
    items_.erase(std::find(items_.begin(), items_.end(), held));
    UpdateItemWidths();
    layout_->UnlockLayout();
    ApplyAutoLayout();
    return true;
}

bool ContextMenu::RemoveEntry(const std::shared_ptr<ContextMenuEntry>& entry)
{
    if (!layout_) return false;
    auto found = std::find(entries_.begin(), entries_.end(), entry);
    if (found == entries_.end()) {
        ApplyAutoLayout();
        return false;
    }
    layout_->LockLayout();
    if (Control* control = (*found)->control) layout_->Children().Delete(control);
    entries_.erase(found);
    UpdateItemWidths();
    layout_->UnlockLayout();
    ApplyAutoLayout();
    return true;
}

void ContextMenu::RemoveControls()
{
    if (!layout_) return;
    for (Control* control : controls_) layout_->Children().Delete(control);
    controls_.clear();
}

// Each successful removal erases one element, which is what ends the loops. Taking the last one
// spares the vector from shifting the rest.
void ContextMenu::ClearItems()
{
    RemoveControls();
    while (!entries_.empty()) RemoveEntry(entries_.back());
    while (!items_.empty()) RemoveItem(std::shared_ptr<ContextMenuItem>(items_.back()));
}

}  // namespace UI
