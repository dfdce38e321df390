// The item tooltip group's layout.
#include "ingameui/items/ItemTooltipGroup.h"

#include <algorithm>

namespace UI {

// Taking the lock in the constructor and giving it back in the destructor ties it to the scope, so
// each return path of a mutator releases it.
class ItemTooltipGroup::Hold {
public:
    explicit Hold(ItemTooltipGroup& group) : group_(group) { group_.LockLayout(); }
    ~Hold() { group_.UnlockLayout(); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    ItemTooltipGroup& group_;
};

ItemTooltipGroup::ItemTooltipGroup()
{
    SetAutoSize(false, false);
}

void ItemTooltipGroup::Replace(Control*& field, Control* control)
{
    // Setting the same control again must stop here: going on would delete it, when the group owns
    // it, and then append the dangling pointer.
    if (control == field) return;
    const Hold hold(*this);
    // Leaving the children clears the field (OnChildRemoved).
    if (field != nullptr) Children().Delete(field);
    field = control;
    if (control != nullptr) Children().Append(control);
}

void ItemTooltipGroup::SetMain(Control* control)
{
    Replace(main_, control);
}

void ItemTooltipGroup::SetCorner(Control* control)
{
    Replace(corner_, control);
}

void ItemTooltipGroup::AddComparison(Control* control)
{
    if (control == nullptr) return;
    const Hold hold(*this);
    comparisons_.push_back(control);
    Children().Append(control);
}

void ItemTooltipGroup::AddSideTooltip(Control* control)
{
    if (control == nullptr) return;
    const Hold hold(*this);
    sideTooltips_.push_back(control);
    Children().Append(control);
}

void ItemTooltipGroup::ClearComparisons()
{
    const Hold hold(*this);
    while (!comparisons_.empty()) {
        Control* control = comparisons_.back();
        // Popped before the delete, so the loop shortens by itself; the erase in OnChildRemoved
        // then finds nothing for this control.
        comparisons_.pop_back();
        Children().Delete(control);
    }
}

void ItemTooltipGroup::RemoveSideTooltip(Control* control)
{
    // A control that is not listed is only compared by address, never dereferenced, so a repeated
    // removal does nothing.
    if (std::find(sideTooltips_.begin(), sideTooltips_.end(), control) == sideTooltips_.end()) return;
    const Hold hold(*this);
    std::erase(sideTooltips_, control);
    Children().Delete(control);
}

void ItemTooltipGroup::SetComparisonsBeside(bool beside)
{
    if (beside == comparisonsBeside_) return;
    comparisonsBeside_ = beside;
    RequestLayout();
}

// Drops each pointer the group keeps to the leaving child, however it came to leave, so that
// Layout cannot reach a deleted control.
void ItemTooltipGroup::OnChildRemoved(Control* child)
{
    if (main_ == child) main_ = nullptr;
    if (corner_ == child) corner_ = nullptr;
    std::erase(comparisons_, child);
    std::erase(sideTooltips_, child);
    LayoutFrame::OnChildRemoved(child);
}

// Places from left to right while width and height grow to the extent of what is placed so far.
// With comparisons 300 and 200 wide on the left and a main tooltip of 400, the column takes 0 to
// 300, the main tooltip 325 to 725, and the side row starts at 750.
void ItemTooltipGroup::Layout()
{
    float width = 0;
    float height = 0;
    const auto extend = [&](const Control& control) {
        width = std::max(width, control.GetX() + control.GetWidth());
        height = std::max(height, control.GetY() + control.GetHeight());
    };
    const auto shown = [](const Control* control) { return control != nullptr && control->IsVisible(); };
    // The comparisons top to bottom at x from y 0.
    const auto stackComparisons = [&](float x) {
        float y = 0;
        for (Control* control : comparisons_) {
            if (!shown(control)) continue;
            control->SetPosition(x, y);
            extend(*control);
            y = control->GetY() + control->GetHeight() + Spacing;
        }
    };

    float before = 0;
    if (!comparisonsBeside_) {
        stackComparisons(0);
        // A second pass, because the column's width is known only once all are stacked: the 200
        // wide comparison in a column of 300 moves to x 100, its right edge towards the main
        // tooltip.
        for (Control* control : comparisons_)
            if (shown(control)) control->SetPosition(width - control->GetWidth(), control->GetY());
        before = width;
    }
    Control* main = shown(main_) ? main_ : nullptr;
    if (main != nullptr) {
        main->SetPosition(before > 0 ? gap_ + before : 0, 0);
        extend(*main);
    }
    if (comparisonsBeside_) {
        const float mainRight = main != nullptr ? main->GetX() + main->GetWidth() : 0;
        stackComparisons(mainRight + (width == 0 ? 0 : Spacing));
    }
    // A width of 0 means nothing has been placed, so the row starts at the left edge without a
    // gap.
    float x = width == 0 ? 0 : gap_ + width;
    for (Control* control : sideTooltips_) {
        if (!shown(control)) continue;
        control->SetPosition(x, 0);
        extend(*control);
        x = control->GetX() + control->GetWidth() + Spacing;
    }
    // The main tooltip and the side row centred on the tallest element.
    const auto centre = [&](Control& control) {
        // Only y changes: a control 400 high in a group of 600 goes to y 100. The comparisons are
        // not centred and keep their stack from y 0.
        if (control.GetHeight() < height) control.SetPosition(control.GetX(), height / 2 - control.GetHeight() / 2);
    };
    if (main != nullptr) centre(*main);
    for (Control* control : sideTooltips_)
        if (shown(control)) centre(*control);
    // Comes after the centring because it hangs on the main tooltip's final top right corner. It
    // can still enlarge the group, but nothing is centred again.
    if (main != nullptr && shown(corner_)) {
        corner_->SetPosition(main->GetX() + main->GetWidth(), main->GetY());
        extend(*corner_);
    }
    SetSize(width, height);
}

}  // namespace UI
