// Message boxes. Headless: each box is recorded (tests read them back) and written to
// standard error as "caption: text"; it returns at once as if OK had been pressed.
#pragma once

#include <string>
#include <vector>

namespace Platform {

struct MessageBoxRecord {
    std::wstring text;
    std::wstring caption;
};

constexpr int IDOK = 1;

// OK button, no owner window.
int ShowMessageBox(const std::wstring& text, const std::wstring& caption);

std::vector<MessageBoxRecord> RecordedMessageBoxes();
void ClearRecordedMessageBoxes();

}  // namespace Platform
