// The patcher's window: the model on its own thread, the notes fetch, the headless face.
#include "patching/PatchWindow.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <unistd.h>

#include "app/Log.h"
#include "patching/DownloadTransfer.h"
#include "patching/PatchNotes.h"
#include "platform/MessageBox.h"
#include "platform/Text.h"

namespace Patching {

namespace {

std::wstring TwoDecimals(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    return Platform::WideFromUtf8(text);
}

}  // namespace

std::wstring PatchSizeText(uint64_t n)
{
    // The bounds are inclusive, so a unit changes one byte past its power of two: 1024 gives
    // "1024B" and 1025 gives "1.00KB", while 1048576 still reads "1024.00KB".
    if (n <= 1024) return std::to_wstring(n) + L"B";
    if (n <= 1048576) return TwoDecimals(static_cast<double>(n) / 1024.0) + L"KB";
    if (n <= 1073741824) return TwoDecimals(static_cast<double>(n) / 1048576.0) + L"MB";
    return TwoDecimals(static_cast<double>(n) / 1073741824.0) + L"GB";
}

std::wstring PatchProgressText(uint64_t bytes, uint64_t total, float bytesPerSecond)
{
    // Whole hundredths of a percent, cut rather than rounded, so "100.00%" appears only once bytes
    // reaches total: 512 of 2048 gives 5120000 / 2048 = 2500, shown as 25.00. The product fits 64
    // bits for bytes up to about 1.8e15.
    const uint64_t hundredths = bytes * 10000 / total;
    // A negative or NaN speed fails the comparison and becomes 0.
    const float clamped = bytesPerSecond > 0 ? bytesPerSecond : 0.0f;
    // Converting a float beyond the range of uint64_t is undefined, so speeds close to 2^64 (about
    // 1.845e19) and above, infinity included, are replaced before the cast.
    const auto speed = clamped >= 1.8e19f ? UINT64_MAX : static_cast<uint64_t>(clamped);
    return TwoDecimals(static_cast<double>(hundredths) * 0.01) + L"%  Speed: " + PatchSizeText(speed) + L"/sec  " +
           PatchSizeText(bytes) + L" of " + PatchSizeText(total);
}

std::string PatchWindowLogLine(const PatchWindowChange& change)
{
    using Kind = PatchWindowChange::Kind;
    switch (change.kind) {
    case Kind::Progress:
        // Three lines in one string, in the order in which Show hands the same change to a face.
        return "bar position " + std::to_string(change.value) + "\ntitle " + Platform::Utf8FromWide(change.text) +
               "\nstatus " + Platform::Utf8FromWide(change.text);
    case Kind::Title: return "title " + Platform::Utf8FromWide(change.text);
    case Kind::Status: return "status " + Platform::Utf8FromWide(change.text);
    case Kind::Marquee: return "bar marquee";
    case Kind::Range: return "bar range 0 " + std::to_string(change.value);
    case Kind::Position: return "bar position " + std::to_string(change.value);
    case Kind::LaunchEnabled: return "launch enabled";
    case Kind::Flash: return "flash";
    case Kind::Notes: return std::string("notes ") + (change.richText ? "rtf " : "plain ") + std::to_string(change.value);
    case Kind::Closed: return "closed " + std::to_string(change.value);
    }
    return {};
}

// The stream is borrowed and must outlive this face. Whether standard error is a terminal is asked
// once, here.
HeadlessPatchWindow::HeadlessPatchWindow(std::ostream* log) : log_(log), mirror_(isatty(STDERR_FILENO) == 1) {}

void HeadlessPatchWindow::Apply(const PatchWindowChange& change)
{
    // Held through the writing as well, so the log lines come in the same order as the recorded
    // changes.
    std::lock_guard lock(mutex_);
    changes_.push_back(change);
    if (change.kind == PatchWindowChange::Kind::Title) title_ = change.text;
    const std::string line = PatchWindowLogLine(change);
    if (log_) *log_ << line << std::endl;
    if (mirror_) std::cerr << "patch window: " << line << "\n";
}

// Returns a copy made under the lock, so a caller on another thread can go through it while the
// window's thread adds more.
std::vector<PatchWindowChange> HeadlessPatchWindow::Changes() const
{
    std::lock_guard lock(mutex_);
    return changes_;
}

std::wstring HeadlessPatchWindow::Title() const
{
    std::lock_guard lock(mutex_);
    return title_;
}

namespace {

bool AutoLaunchAsked()
{
    const char* launch = std::getenv("DUSKREACH_PATCHER_LAUNCH");
    return launch != nullptr && std::string_view(launch) == "auto";
}

}  // namespace

PatchWindow::PatchWindow() : PatchWindow(Options{}) {}

// face_ is declared before autoLaunch_ and so is initialised first; HasPerson must be asked of
// face_, since options.face has been moved from by then.
PatchWindow::PatchWindow(Options options)
    : face_(options.face ? std::move(options.face) : std::make_unique<HeadlessPatchWindow>()),
      autoLaunch_(options.autoLaunch || !face_->HasPerson() || AutoLaunchAsked())
{
    using Kind = PatchWindowChange::Kind;
    // Queued without the lock because the window's thread does not exist yet; it starts last, once
    // the members it uses are ready.
    queue_.push_back({Kind::Title, L"Connecting..."});
    queue_.push_back({Kind::Status, L"Connecting..."});
    queue_.push_back({Kind::Marquee, {}});
    windowThread_ = std::thread([this] { WindowLoop(); });
}

PatchWindow::~PatchWindow()
{
    // The notes thread goes first: it still posts changes and takes the mutex, and its fetch
    // watches this flag. The window's thread is told to quit after that, and applies what is
    // queued before it ends.
    notesCancel_ = true;
    if (notesThread_.joinable()) notesThread_.join();
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    work_.notify_all();
    if (windowThread_.joinable()) windowThread_.join();
}

void PatchWindow::Post(PatchWindowChange change)
{
    bool wake;
    {
        std::lock_guard lock(mutex_);
        if (ended_) return;
        // Only a Progress at the very back is replaced, which keeps the order among other kinds:
        // after Progress, Title, a new Progress is appended.
        if (change.kind == PatchWindowChange::Kind::Progress && !queue_.empty() &&
            queue_.back().kind == PatchWindowChange::Kind::Progress)
            queue_.back() = std::move(change);
        else
            queue_.push_back(std::move(change));
        // A notification is needed only while the loop waits for work. During a batch or the pause
        // after it, the loop finds the change on its next pass.
        wake = idle_;
    }
    if (wake) work_.notify_one();
}

namespace {

// The window shows changes at most this often; changes gather meanwhile.
constexpr auto kFrame = std::chrono::milliseconds(10);

// A face sees progress as the bar's position, the title and the status.
void Show(PatchWindowFace& face, const PatchWindowChange& change)
{
    using Kind = PatchWindowChange::Kind;
    if (change.kind != Kind::Progress) {
        face.Apply(change);
        return;
    }
    face.Apply({Kind::Position, {}, change.value});
    face.Apply({Kind::Title, change.text});
    face.Apply({Kind::Status, change.text});
}

}  // namespace

void PatchWindow::WindowLoop()
{
    const bool polling = face_->WantsPolls();
    std::unique_lock lock(mutex_);
    for (;;) {
        idle_ = true;
        const auto ready = [this] { return !queue_.empty() || quit_; };
        // A polling face gets its turn when the time runs out, even with nothing queued.
        if (polling) work_.wait_for(lock, kPollInterval, ready);
        else work_.wait(lock, ready);
        idle_ = false;
        if (polling && !ended_) {
            // The face is polled without the lock, so threads that post are not held up. The
            // action is carried out after relocking, through the variants that expect the lock to
            // be held.
            lock.unlock();
            const PatchWindowFace::Action action = face_->Poll();
            lock.lock();
            if (action == PatchWindowFace::Action::Launch) LaunchLocked();
            if (action == PatchWindowFace::Action::Close) CloseLocked();
        }
        if (queue_.empty()) {
            // Quitting waits for an empty queue, so a Closed queued by EndWindow still reaches the
            // face.
            if (quit_) break;
            continue;
        }
        std::deque<PatchWindowChange> batch;
        // Taking the whole queue lets the face work unlocked; busy_ tells waiters that an empty
        // queue does not yet mean everything is shown.
        batch.swap(queue_);
        busy_ = true;
        lock.unlock();
        for (const PatchWindowChange& change : batch) Show(*face_, change);
        face_->Shown();
        lock.lock();
        busy_ = false;
        shown_.notify_all();
        // Posts do not cut this pause short, which gives progress reports time to replace one
        // another; quitting or a flush does.
        work_.wait_for(lock, kFrame, [this] { return quit_ || flushing_; });
    }
    // Reached with ended_ unset when the window is destroyed without Launch or Close. The lock has
    // been held since the queue was found empty, so no change can slip in and be lost before
    // ended_ turns Post away.
    if (!ended_) {
        ended_ = true;
        lock.unlock();
        face_->Apply({PatchWindowChange::Kind::Closed, {}, 0});
        lock.lock();
    }
    lock.unlock();
    face_->Leave();
    lock.lock();
    shown_.notify_all();
}

void PatchWindow::Flush()
{
    std::unique_lock lock(mutex_);
    flushing_ = true;
    work_.notify_all();
    // Also returns once the loop is over, as the queue is then empty and nothing is being applied.
    shown_.wait(lock, [this] { return queue_.empty() && !busy_; });
    flushing_ = false;
}

void PatchWindow::SetText(const std::wstring& text)
{
    Post({PatchWindowChange::Kind::Title, text});
    Post({PatchWindowChange::Kind::Status, text});
}

void PatchWindow::CheckingResources()
{
    SetText(L"Checking resources...");
}

void PatchWindow::AllocatingSpace(uint64_t totalBytes)
{
    SetText(L"Allocating Space...");
    SetDownloadTotal(totalBytes);
}

void PatchWindow::AllocationProgress(uint64_t bytes)
{
    // The same scale of 16 bytes as the range in SetDownloadTotal; the two must change together.
    // 1000 bytes become position 62.
    Post({PatchWindowChange::Kind::Position, {}, bytes / 16});
}

void PatchWindow::SetDownloadTotal(uint64_t totalBytes)
{
    total_ = totalBytes;
    Post({PatchWindowChange::Kind::Range, {}, totalBytes / 16});
    Post({PatchWindowChange::Kind::Position, {}, 0});
}

void PatchWindow::DownloadProgress(uint64_t bytesReceived, float bytesPerSecond)
{
    // PatchProgressText divides by the total.
    if (total_ == 0) return;
    Post({PatchWindowChange::Kind::Progress, PatchProgressText(bytesReceived, total_, bytesPerSecond),
          bytesReceived / 16});
}

bool PatchWindow::Done()
{
    SetText(L"Done");
    Post({PatchWindowChange::Kind::Flash, {}});
    Post({PatchWindowChange::Kind::LaunchEnabled, {}});
    {
        // From here LaunchLocked accepts a press; an earlier one is ignored.
        std::lock_guard lock(mutex_);
        launchEnabled_ = true;
    }
    if (autoLaunch_) {
        std::unique_lock lock(mutex_);
        // Launching ends the window, and Post then drops everything, so notes still being fetched
        // would never be shown. A window that has already ended stops the wait.
        shown_.wait(lock, [this] { return !notesRunning_ || ended_; });
        lock.unlock();
        PressLaunch();
    }
    std::unique_lock lock(mutex_);
    flushing_ = true;
    work_.notify_all();
    // ended_ alone is not enough: Closed must also have left the queue and been applied. If the
    // window was closed before Done was called, the result is false without any press.
    shown_.wait(lock, [this] { return ended_ && queue_.empty() && !busy_; });
    return launched_;
}

void PatchWindow::PressLaunch()
{
    std::lock_guard lock(mutex_);
    LaunchLocked();
}

void PatchWindow::Close()
{
    std::lock_guard lock(mutex_);
    CloseLocked();
}

void PatchWindow::LaunchLocked()
{
    // Whichever of Launch and Close comes first decides; the later one finds ended_ set and does
    // nothing.
    if (!launchEnabled_ || ended_) return;
    launched_ = true;
    EndWindow(0);
}

void PatchWindow::CloseLocked()
{
    if (ended_) return;
    // Downloads see this through CancelFlag. It stays unset when the window ended by Launch, so a
    // late close cancels nothing.
    closed_ = true;
    EndWindow(kClosedExitCode);
}

// Called with the lock held: the last change, then the window thread ends.
void PatchWindow::EndWindow(int code)
{
    // Pushed directly, since Post would lock the mutex already held here. It goes behind the
    // changes still waiting, so those are shown first.
    queue_.push_back({PatchWindowChange::Kind::Closed, {}, static_cast<uint64_t>(code)});
    ended_ = true;
    quit_ = true;
    work_.notify_all();
}

void PatchWindow::ShowError(const std::wstring& message)
{
    // Never reset, so one error marks the whole run.
    errorShown_ = true;
    Utility::LogMessage(message, 0x6102, Utility::LogLevel::Crit);
    Platform::ShowMessageBox(message, L"Connection Failure");
}

void PatchWindow::ShowNotes(const std::wstring& url, const std::string& credentials)
{
    // The thread stays joinable until the destructor joins it, so only the first call fetches
    // notes.
    if (notesThread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        // Set before the thread starts; otherwise Done could see no fetch running and launch ahead
        // of it.
        notesRunning_ = true;
    }
    notesThread_ = std::thread([this, narrow = Platform::Utf8FromWide(url), credentials, rich = IsRichTextNotesUrl(url)] {
        FetchNotes(narrow, credentials, rich);
        NotesEnded();
    });
}

void PatchWindow::NotesEnded()
{
    {
        // Changed under the lock so that Done cannot check the flag, miss the notification and
        // sleep on.
        std::lock_guard lock(mutex_);
        notesRunning_ = false;
    }
    shown_.notify_all();
}

void PatchWindow::FetchNotes(std::string url, std::string credentials, bool richText)
{
    const std::optional<std::string> notes = FetchBody(url, credentials, kMaxNotesBytes, &notesCancel_);
    // A failed, empty or cancelled fetch posts nothing, and the caller still runs NotesEnded,
    // which releases Done.
    if (!notes || notes->empty() || notesCancel_) return;
    // The value is the number of bytes fetched, not the length of the converted text: a two-byte
    // UTF-8 character counts as 2.
    Post({PatchWindowChange::Kind::Notes, richText ? RichTextToPlain(*notes) : PlainNotesText(*notes), notes->size(),
          richText});
}

}  // namespace Patching
