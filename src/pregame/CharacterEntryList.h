// CharacterEntryList: the scrolling list of the character selection. It stacks clones of
// one template row, keeps one row selected (full brightness and colour) and dims the
// others, and reports presses and double clicks. Rows its owner hides keep their place
// and their index but take no room and do not count for scrolling.
#pragma once

#include "app/CallbackList.h"
#include "ui/controls/ScrollableFrame.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace UI {
class VerticalLayout;
}

namespace States {

class CharacterEntryList : public UI::ScrollableFrame {
public:
    static constexpr float kDimBrightness = 0.88f;
    static constexpr float kDimSaturation = 0.5f;

    struct Entry {
        UI::Control* control = nullptr;   // owned by the content layout
        uint32_t value = 0;
    };

    CharacterEntryList();
    ~CharacterEntryList() override;

    // The row template; its height and vertical margins make the scroll step.
    void SetTemplate(std::unique_ptr<UI::Control> row);
    UI::Control* Template() const { return template_.get(); }
    // A clone of the template at the end; the first row of an empty list is selected.
    std::shared_ptr<Entry> AddEntry(uint32_t value);
    void Clear();
    // Clamped to the last row; -1 clears; nothing on an empty list. No event.
    void Select(int32_t index);
    void ScrollIntoView();
    // Null past the end.
    std::shared_ptr<Entry> GetEntry(int32_t index) const;
    std::shared_ptr<Entry> GetSelectedEntry() const { return GetEntry(selected_); }
    void Refresh();

    int32_t SelectedIndex() const { return selected_; }
    int32_t Count() const { return static_cast<int32_t>(rows_.size()); }
    int32_t ShownCount() const { return shown_; }
    // The shown rows before a row.
    int32_t ShownBefore(int32_t index) const;
    // Rows a page holds: the list's height over the row pitch.
    int32_t PageRows() const;
    UI::VerticalLayout* Content() const { return content_; }

    Utility::CallbackList<> Activated;
    // The index selected before the change.
    Utility::CallbackList<int32_t> SelectionChanged;

private:
    class Rows final : public UI::CellLayout {
    public:
        explicit Rows(const CharacterEntryList& list) : list_(list) {}
        UI::RectF GetCellRect(uint32_t column, uint32_t row) const override;

    private:
        const CharacterEntryList& list_;
    };

    float Pitch() const;
    int32_t IndexOf(const UI::Control* row) const;
    void Dim(UI::Control& row, bool selected) const;
    // Keeps the shown rows' count (laying out when it changed) and fits the scrollbar to it.
    void ApplyShownCount(int32_t shown);
    void OnEntryMouseDown(UI::Control* row, UI::MouseEvent* event);
    void OnEntryDoubleClick(UI::Control* row, UI::MouseEvent* event);
    void OnEntryVisibilityChanged(UI::Control*) { Refresh(); }

    Rows rowsLayout_{*this};
    std::unique_ptr<UI::Control> template_;
    std::vector<std::shared_ptr<Entry>> rows_;
    UI::VerticalLayout* content_ = nullptr;
    int32_t selected_ = -1;
    int32_t shown_ = -1;
};

}  // namespace States
