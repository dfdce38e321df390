// How the patcher reports to the user: every step of a patch run goes through this
// interface (the patch window is the program's implementation; tools record the calls).
#pragma once

#include <cstdint>
#include <string>

namespace Patching {

class PatchingUI {
public:
    virtual ~PatchingUI() = default;
    // The patcher has started comparing.
    virtual void CheckingResources() = 0;
    // Space for the downloads is being reserved in the pack file.
    virtual void AllocatingSpace(uint64_t totalBytes) = 0;
    virtual void AllocationProgress(uint64_t) {}
    // The downloads are about to start.
    virtual void SetDownloadTotal(uint64_t totalBytes) = 0;
    virtual void DownloadProgress(uint64_t bytesReceived, float bytesPerSecond) = 0;
    // Patching finished and something changed (or a launch is required); may wait for
    // the user's launch button. The result becomes the run's.
    virtual bool Done() { return true; }
    // Whether patch notes can be shown.
    virtual bool WantsNotes() { return false; }
    // `credentials` ("user:password") are for fetching the notes only: never shown or kept.
    virtual void ShowNotes(const std::wstring&, const std::string&) {}
    virtual void ShowError(const std::wstring& message) = 0;
};

}  // namespace Patching
