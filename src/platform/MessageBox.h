// Message boxes. Each box is recorded (tests read them back), handed to the program's
// log and written to standard error as "caption: text"; with a desktop (an SDL window) a
// person then reads it and closes it, without one it returns at once as if OK had been
// pressed.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace Platform {

struct MessageBoxRecord {
    std::wstring text;
    std::wstring caption;
};

constexpr int IDOK = 1;

// OK button, modal: returns once the box is closed.
int ShowMessageBox(const std::wstring& text, const std::wstring& caption);

// Where every box is logged before it is shown (none: only standard error).
void SetMessageBoxLog(std::function<void(const MessageBoxRecord&)> log);

std::vector<MessageBoxRecord> RecordedMessageBoxes();
void ClearRecordedMessageBoxes();

}  // namespace Platform
