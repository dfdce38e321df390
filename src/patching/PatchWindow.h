// The patcher's window: status line, progress bar (in units of 16 bytes), patch notes
// and the launch button, kept on a thread of its own that takes the patcher's reports
// through a queue, with a second thread fetching the notes. What is shown goes to a face:
// HeadlessPatchWindow records it (the default, and what the tools use).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "patching/PatchingUI.h"

namespace Patching {

// n bytes as the window shows them: "1024B", "1.00KB", "2.50MB", "1.00GB".
std::wstring PatchSizeText(uint64_t bytes);
// "25.00%  Speed: 2.93KB/sec  512B of 2.00KB"; total must not be 0.
std::wstring PatchProgressText(uint64_t bytes, uint64_t total, float bytesPerSecond);

// One change of what the window shows.
struct PatchWindowChange {
    // Progress: the bar's position (value) with the title and status text, shown as those
    // three; a window shows only the latest, so a newer one replaces one still queued.
    enum class Kind { Title, Status, Marquee, Range, Position, LaunchEnabled, Flash, Notes, Closed, Progress };
    Kind kind;
    std::wstring text;       // Title, Status; Notes: the plain text shown
    uint64_t value = 0;      // Range: its top; Position; Notes: bytes fetched; Closed: the code
    bool richText = false;   // Notes
};

// The log line of a change: "title T", "status T", "bar marquee", "bar range 0 R",
// "bar position P", "launch enabled", "flash", "notes rtf|plain BYTES", "closed CODE".
std::string PatchWindowLogLine(const PatchWindowChange& change);

// Where the window's changes go; called on the window's thread only.
class PatchWindowFace {
public:
    // What a person did since the last poll.
    enum class Action { None, Launch, Close };

    virtual ~PatchWindowFace() = default;
    virtual void Apply(const PatchWindowChange& change) = 0;
    // A batch of changes has been applied (a face on a screen draws them once).
    virtual void Shown() {}
    // Whether a person can press the launch button on this face.
    virtual bool HasPerson() const { return false; }
    // Whether the window's thread polls the face about every kPollInterval, also while
    // nothing changes (a face on a screen: its events, its animation).
    virtual bool WantsPolls() const { return false; }
    virtual Action Poll() { return Action::None; }
    // The window's thread is about to end: the last call on it.
    virtual void Leave() {}
};

// The face without a screen: keeps every change (and the latest state), writes each
// as a log line to the given stream, and to standard error when that is a terminal.
class HeadlessPatchWindow final : public PatchWindowFace {
public:
    explicit HeadlessPatchWindow(std::ostream* log = nullptr);
    void Apply(const PatchWindowChange& change) override;

    std::vector<PatchWindowChange> Changes() const;
    std::wstring Title() const;

private:
    mutable std::mutex mutex_;
    std::vector<PatchWindowChange> changes_;
    std::wstring title_;
    std::ostream* log_;
    bool mirror_;
};

class PatchWindow final : public PatchingUI {
public:
    struct Options {
        // Null: a HeadlessPatchWindow.
        std::unique_ptr<PatchWindowFace> face;
        // Press Launch as soon as it is enabled and the notes fetch has ended. Faces
        // without a person always do; otherwise DUSKREACH_PATCHER_LAUNCH=auto asks for it.
        bool autoLaunch = false;
    };

    PatchWindow();
    explicit PatchWindow(Options options);
    // Stops the notes fetch and waits for it, then ends the window's thread.
    ~PatchWindow() override;
    PatchWindow(const PatchWindow&) = delete;
    PatchWindow& operator=(const PatchWindow&) = delete;

    void CheckingResources() override;
    void AllocatingSpace(uint64_t totalBytes) override;
    void AllocationProgress(uint64_t bytes) override;
    void SetDownloadTotal(uint64_t totalBytes) override;
    void DownloadProgress(uint64_t bytesReceived, float bytesPerSecond) override;
    // "Done", the launch button enabled; waits for Launch (true) or the window's close
    // (false).
    bool Done() override;
    bool WantsNotes() override { return true; }
    void ShowNotes(const std::wstring& url, const std::string& credentials) override;
    void ShowError(const std::wstring& message) override;

    // What a person does. Launch counts only once the button is enabled. Closing sets
    // the cancel flag (the downloads stop) and makes the process's exit code 2.
    void PressLaunch();
    void Close();

    // Set once the window is closed; the downloads watch it.
    const std::atomic<bool>& CancelFlag() const { return closed_; }
    bool Closed() const { return closed_.load(); }
    // Whether the run showed a failure: a run that ends on one is no success.
    bool ErrorShown() const { return errorShown_.load(); }
    static constexpr int kClosedExitCode = 2;
    static constexpr std::chrono::milliseconds kPollInterval{16};

    // Waits until every change sent so far has reached the face.
    void Flush();
    PatchWindowFace& Face() { return *face_; }

private:
    void Post(PatchWindowChange change);
    void SetText(const std::wstring& text);
    void WindowLoop();
    void FetchNotes(std::string url, std::string credentials, bool richText);
    void NotesEnded();
    void EndWindow(int code);
    // With the lock held: what pressing Launch and closing the window do.
    void LaunchLocked();
    void CloseLocked();

    std::unique_ptr<PatchWindowFace> face_;
    bool autoLaunch_;
    uint64_t total_ = 0;   // main thread only

    std::mutex mutex_;
    std::condition_variable work_;   // the window thread waits for changes
    std::condition_variable shown_;  // callers wait for changes shown, the notes, the end
    std::deque<PatchWindowChange> queue_;
    bool busy_ = false;          // the window thread is applying a change
    bool quit_ = false;
    bool idle_ = false;          // the window thread waits for changes
    bool flushing_ = false;      // a caller waits: no pause between batches
    bool launchEnabled_ = false;
    bool launched_ = false;
    bool notesRunning_ = false;
    bool ended_ = false;         // "closed" has been shown

    std::atomic<bool> closed_{false};
    std::atomic<bool> errorShown_{false};
    std::atomic<bool> notesCancel_{false};
    std::thread windowThread_;
    std::thread notesThread_;
};

}  // namespace Patching
