// Recorded message boxes, echoed to standard error.
#include "platform/MessageBox.h"

#include "platform/Text.h"

#include <cstdio>
#include <mutex>

namespace Platform {

namespace {
std::mutex g_boxLock;
std::vector<MessageBoxRecord> g_boxes;
}  // namespace

int ShowMessageBox(const std::wstring& text, const std::wstring& caption)
{
    {
        std::lock_guard<std::mutex> guard(g_boxLock);
        g_boxes.push_back(MessageBoxRecord{text, caption});
    }
    const std::string line = caption.empty() ? Utf8FromWide(text) + "\n"
                                             : Utf8FromWide(caption) + ": " + Utf8FromWide(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    return IDOK;
}

std::vector<MessageBoxRecord> RecordedMessageBoxes()
{
    std::lock_guard<std::mutex> guard(g_boxLock);
    return g_boxes;
}

void ClearRecordedMessageBoxes()
{
    std::lock_guard<std::mutex> guard(g_boxLock);
    g_boxes.clear();
}

}  // namespace Platform
