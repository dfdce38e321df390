// The builders that turn an item description's structured lines into rich-text labels
// of an item tooltip's lines column: property lines (a label and its values), the one
// requirement line ("Requires ..."), the price block of currency items with their
// pictures, and the experience bar of skill gems.
#pragma once

#include "items/ItemDescription.h"
#include "ui/Frame.h"
#include "ui/FontDescription.h"

#include <memory>

#include <string>
#include <vector>

namespace Game {
class InventorySet;
}

namespace UI {

class AdvancedLabel;
class HorizontalLayout;
class VerticalLayout;

// A gem's progress to its next level: a left label, the bar art with its fill, a right
// label, centred on one row; the labels take the bar's font.
class ItemExperienceBar : public Frame {
public:
    static constexpr const wchar_t* BarArt = L"Art/2DArt/UIImages/Items/ExperienceBar";
    static constexpr const wchar_t* FillArt = L"Art/2DArt/UIImages/Items/ExperienceFill";

    ItemExperienceBar();
    std::unique_ptr<Control> Clone() const override { return nullptr; }
    void OnFontChanged() override;

    // The fill covers `fraction` (0 to 1) of the bar's inside (its width less 8).
    void SetProgress(float fraction, const std::wstring& valueText, const std::wstring& leftText);

    AdvancedLabel& LeftLabel() const { return *left_; }
    AdvancedLabel& RightLabel() const { return *right_; }
    Frame& Bar() const { return *bar_; }
    Frame& Fill() const { return *fill_; }
    float Fraction() const { return fraction_; }

private:
    HorizontalLayout* row_ = nullptr;
    AdvancedLabel* left_ = nullptr;
    Frame* bar_ = nullptr;
    Frame* fill_ = nullptr;
    AdvancedLabel* right_ = nullptr;
    float fraction_ = 0.0f;
};

// Appends the control to the parent (which takes it) and gives it back.
template <class T> T& AppendChild(Control& parent, std::unique_ptr<T> control)
{
    T& added = *control;
    parent.Children().Append(control.release());
    return added;
}

// A control's pending layout now: a layout frame lays its children out, a frame applies
// its auto size and span.
void UpdateLayout(Control& control);

// One control per line, appended to the column in order: an experience bar for a
// progress line, else a label.
void AddPropertyLines(VerticalLayout& column, const std::vector<Items::DescriptionLine>& lines);
// The text of a label line (every kind but the experience bar).
std::wstring PropertyLineText(const Items::DescriptionLine& line);
// One label for all the lines: "Requires " and the lines separated by ", ".
void AddRequirementLine(VerticalLayout& column, const std::vector<Items::DescriptionLine>& lines);
std::wstring RequirementLineText(const std::vector<Items::DescriptionLine>& lines);
// The caption "Cost:" and a row per entry. An entry is affordable when the inventories
// (the owner session's; none: nothing is) hold its count of items of its type.
void AddCostBlock(VerticalLayout& costLayout, const std::vector<Items::CostEntry>& costs,
                  const Game::InventorySet* inventories, const FontDescription& font);
// One row: the count ("1e+06x"), the currency's picture and its base type's name, in the
// currency colour when affordable, else in the unmet colour.
void AddCostEntry(VerticalLayout& costLayout, const Game::InventorySet* inventories, const FontDescription& font,
                  const Items::CostEntry& entry);

}  // namespace UI
