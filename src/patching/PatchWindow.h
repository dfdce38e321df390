// The patcher's window. For now it draws nothing: it writes its states to the log and
// shows errors in a message box; the drawn window with its launch button comes later.
#pragma once

#include "patching/PatchingUI.h"

namespace Patching {

class PatchWindow final : public PatchingUI {
public:
    PatchWindow() = default;
    void CheckingResources() override;
    void AllocatingSpace(uint64_t totalBytes) override;
    void SetDownloadTotal(uint64_t totalBytes) override;
    void DownloadProgress(uint64_t bytesReceived, float bytesPerSecond) override;
    void ShowError(const std::wstring& message) override;
};

}  // namespace Patching
