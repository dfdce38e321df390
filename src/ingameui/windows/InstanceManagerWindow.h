// InstanceManagerWindow: the open instances of the area the player travels to, one row
// each with an "Enter" button, the players in it, how long an empty instance stays open,
// when it was made and its realm, and outside towns a last "New" row. The chosen row is
// sent back to the server; every other way of closing sends nothing.
#pragma once

#include "data/DataTable.h"
#include "data/WorldAreas.h"
#include "ingameui/windows/InGameWindow.h"
#include "network/game/GameMessages.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace Network {
class InstanceSession;
}

namespace UI {

class AdvancedLabel;
class Table;

class InstanceManagerWindow : public InGameWindow {
public:
    static constexpr uint32_t kEvenRowColour = 0x64090909u;
    static constexpr uint32_t kOddRowColour = 0x64181818u;
    static constexpr uint32_t kNewRowColour = 0x50F2AB0Au;
    static constexpr uint8_t kNewInstance = 255;
    static constexpr float kHiddenRefreshSeconds = 0.5f;

    // Seconds since 1970; the C library's clock unless a test sets another.
    using Clock = std::function<int64_t()>;

    InstanceManagerWindow();
    ~InstanceManagerWindow() override;

    void BindSession(Network::InstanceSession* session) { session_ = session; }
    void SetClock(Clock clock) { clock_ = std::move(clock); }

    // Rebuilds the table for the area's instances and shows the window. An area without
    // a row shows nothing (the message named no area the client knows) and is logged.
    void Show(const Data::RowRef<Data::WorldAreas_Row>& area, const std::vector<Network::InstanceEntry>& instances);
    // Empties the table and hides the window; sends nothing.
    void Close();

    void Update(float now, float elapsed) override;
    void OnKeyDown(KeyEvent& event) override;
    void OnMouseDown(MouseEvent& event) override;

    AdvancedLabel* Description() const { return description_; }
    Table* InstanceTable() const { return table_; }
    Frame* HeaderFrame() const { return header_; }
    size_t PendingCountdowns() const { return countdowns_.size(); }

private:
    struct PendingCountdown {
        int64_t closeTime;
        AdvancedLabel* label;
    };
    struct RowTexts {
        const wchar_t* button;
        std::wstring players, timeLeft, created;
    };

    void AddHeaderLabel(const wchar_t* column, const wchar_t* text, float& x);
    void AddInstanceRow(const Network::InstanceEntry& entry, uint32_t textColour, const RowTexts& texts,
                        uint32_t background, uint8_t choice);
    AdvancedLabel* AddCellLabel(Frame& cell, const std::wstring& text);
    void Choose(uint8_t choice);
    void RefreshCountdowns();
    int64_t Now() const;

    Network::InstanceSession* session_ = nullptr;
    AdvancedLabel* description_ = nullptr;
    Table* table_ = nullptr;
    Frame* header_ = nullptr;
    float refreshTimer_ = 0.0f;
    std::vector<PendingCountdown> countdowns_;
    Clock clock_;
};

// The text a row shows in its "Time Left" cell for d seconds to go: the time left, or
// "Closed" once it has passed.
std::wstring CountdownText(double secondsLeft);

}  // namespace UI
