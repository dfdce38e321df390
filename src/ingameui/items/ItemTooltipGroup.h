// The frame that shows a hovered item's tooltip together with the tooltips it is
// compared with, the tooltips of the gems socketed in it and a notice at its corner.
#pragma once

#include "ui/Frame.h"

#include <vector>

namespace UI {

// Holds its controls as children as well; a control that leaves the children (deleted
// by its own owner, say) is forgotten. Only visible controls take part in the layout,
// which sets the group's size (it never sizes itself otherwise).
class ItemTooltipGroup : public LayoutFrame {
public:
    // Between the comparison column and the main tooltip, and before the side row.
    static constexpr float Gap = 25.0f;
    // Between stacked comparisons and between side tooltips.
    static constexpr float Spacing = 25.0f;

    ItemTooltipGroup();

    // A different control replaces the current one, which leaves the children (deleted
    // when the group owns it); null leaves none.
    void SetMain(Control* control);
    void SetCorner(Control* control);
    void AddComparison(Control* control);
    void AddSideTooltip(Control* control);
    // Every comparison leaves the children.
    void ClearComparisons();
    void RemoveSideTooltip(Control* control);
    // True: comparisons to the right of the main tooltip (the hovered item lies in the
    // left half of the screen); false: to its left. A change lays out at once.
    void SetComparisonsBeside(bool beside);

    Control* Main() const { return main_; }
    Control* Corner() const { return corner_; }
    const std::vector<Control*>& Comparisons() const { return comparisons_; }
    const std::vector<Control*>& SideTooltips() const { return sideTooltips_; }
    bool ComparisonsBeside() const { return comparisonsBeside_; }

    void OnChildRemoved(Control* child) override;

protected:
    void Layout() override;

private:
    // Holds the layout lock for a mutator's work.
    class Hold;
    void Replace(Control*& field, Control* control);

    float gap_ = Gap;
    Control* main_ = nullptr;
    std::vector<Control*> comparisons_;
    std::vector<Control*> sideTooltips_;
    Control* corner_ = nullptr;
    bool comparisonsBeside_ = true;
};

}  // namespace UI
