// Message boxes: recorded, logged, written to standard error, shown on the desktop.
#include "platform/MessageBox.h"

#include "platform/Desktop.h"
#include "platform/Text.h"

#include <cstdio>
#include <mutex>

namespace Platform {

namespace {
std::mutex g_boxLock;
std::vector<MessageBoxRecord> g_boxes;
std::function<void(const MessageBoxRecord&)> g_log;
}  // namespace

int ShowMessageBox(const std::wstring& text, const std::wstring& caption)
{
    std::function<void(const MessageBoxRecord&)> log;
    {
        std::lock_guard<std::mutex> guard(g_boxLock);
        g_boxes.push_back(MessageBoxRecord{text, caption});
        log = g_log;
    }
    if (log) log(MessageBoxRecord{text, caption});
    const std::string line = caption.empty() ? Utf8FromWide(text) + "\n"
                                             : Utf8FromWide(caption) + ": " + Utf8FromWide(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    // A box the desktop cannot show has been written out above; the caller goes on as
    // after OK.
    if (Desktop* desktop = GetDesktop()) desktop->ShowMessageBox(text, caption);
    return IDOK;
}

void SetMessageBoxLog(std::function<void(const MessageBoxRecord&)> log)
{
    std::lock_guard<std::mutex> guard(g_boxLock);
    g_log = std::move(log);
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
