// The patcher's window without drawing: states to the log, errors in a message box.
#include "patching/PatchWindow.h"

#include "app/Log.h"
#include "platform/MessageBox.h"

namespace Patching {

namespace {

void WindowInfo(const std::wstring& text)
{
    Utility::LogMessage(text, 0x6101, Utility::LogLevel::Info);
}

}  // namespace

void PatchWindow::CheckingResources()
{
    WindowInfo(L"Checking resources...");
}

void PatchWindow::AllocatingSpace(uint64_t totalBytes)
{
    WindowInfo(L"Allocating Space... " + std::to_wstring(totalBytes));
}

void PatchWindow::SetDownloadTotal(uint64_t totalBytes)
{
    WindowInfo(L"Downloading " + std::to_wstring(totalBytes) + L" bytes");
}

void PatchWindow::DownloadProgress(uint64_t, float) {}

void PatchWindow::ShowError(const std::wstring& message)
{
    Utility::LogMessage(message, 0x6102, Utility::LogLevel::Crit);
    Platform::ShowMessageBox(message, L"Error");
}

}  // namespace Patching
