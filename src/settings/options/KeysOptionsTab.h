// The "Keys" page of the options panel: one row per bindable action with the name of
// its key. A left click on a row captures the next named key released for that action;
// another row that showed the same key is unbound, and all thirty bindings are written
// to the settings at once. "Reset Keys to Defaults" writes the default bindings.
#pragma once

#include "settings/ActionKeys.h"
#include "ui/Frame.h"

#include <cstdint>
#include <string>
#include <vector>

namespace UI {
class AdvancedLabel;
class Button;
class Table;
class TableRow;
}

namespace Settings {

class GameConfig;

inline constexpr uint32_t kKeyUnboundColour = 0xFFC2240Eu;
inline constexpr uint32_t kKeyBoundColour = 0xFFFFFFFFu;
inline constexpr uint32_t kKeyWaitingColour = 0xFFDFBE20u;
inline constexpr uint32_t kKeyChangedColour = 0xFFFFFFC8u;
inline constexpr uint32_t kRowChangedBackground = 0x64000628u;
inline constexpr uint32_t kRowEvenBackground = 0x320B0B0Bu;

class KeysOptionsTab : public UI::Frame {
public:
    // The page's width and height, as the tab container's page area gives them.
    KeysOptionsTab(float width, float height);
    ~KeysOptionsTab() override;

    // Snapshot := the settings' bindings, then the rows from them.
    void Refresh();
    void FillBindings(const std::vector<ActionKeyBinding>& bindings);
    // {row index, row key code} for every row, in row order.
    std::vector<ActionKeyBinding> CollectBindings() const;
    // Every row whose key text is exactly `name` shows `unboundName` and loses its key.
    void UnbindDuplicates(const std::wstring& name, const std::wstring& unboundName);
    void OnResetKeys(UI::Control* = nullptr);

    int32_t RowCount() const { return static_cast<int32_t>(rows_.size()); }
    UI::TableRow* Row(int32_t index) const { return rows_.at(static_cast<size_t>(index)).row; }
    UI::Table* Table() const { return table_; }
    UI::AdvancedLabel* KeyLabel(int32_t index) const { return rows_.at(static_cast<size_t>(index)).key; }
    UI::AdvancedLabel* Prompt(int32_t index) const { return rows_.at(static_cast<size_t>(index)).prompt; }
    int32_t RowKeyCode(int32_t index) const { return codes_.at(static_cast<size_t>(index)); }
    UI::Button* ResetButton() const { return reset_; }

private:
    struct BindingRow {
        UI::TableRow* row = nullptr;
        UI::AdvancedLabel* key = nullptr;
        UI::AdvancedLabel* prompt = nullptr;
    };

    void AddRow(int32_t action, const std::wstring& keyName);
    void RemoveLastRow();
    int32_t IndexOf(const UI::Control* row) const;
    void SetKeyText(int32_t index, const std::wstring& text, uint32_t colour);
    void OnSettingChanged(const std::wstring& category, const std::wstring& key);
    void OnRowMouseDown(UI::Control* row, UI::MouseEvent* event);
    void OnRowWheel(UI::Control* row, UI::MouseEvent* event);
    void OnRowKeyDown(UI::Control* row, UI::KeyEvent* event);
    void OnRowKeyUp(UI::Control* row, UI::KeyEvent* event);
    void OnRowFocusLost(UI::Control* row);

    GameConfig& config_;
    float width_;
    UI::Button* reset_ = nullptr;
    UI::Table* table_ = nullptr;
    int32_t descriptionColumn_ = -1;
    int32_t keyColumn_ = -1;
    std::vector<BindingRow> rows_;
    std::wstring captureText_;
    std::vector<int32_t> codes_;
    int32_t captureCode_ = 0;
    std::vector<ActionKeyBinding> snapshot_;
};

}  // namespace Settings
