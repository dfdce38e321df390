// The pieces of one file's download: its URLs on the web roots, the transfer that ties
// a target to its attempts, and the progress tracker that turns the transfers' byte
// counts into the progress display.
#pragma once

#include "file/PackFile.h"
#include "patching/DownloadTarget.h"
#include "patching/PatchingUI.h"

#include <curl/curl.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Patching {

class DownloadProgressTracker;

// The file's URL on a web root: the root, '/' unless the root ends with one, the path;
// narrowed, and " #&$+,[]" escaped (nothing else, not even '%': the web roots are
// laid out for exactly these escapes).
std::string DownloadUrl(std::wstring_view root, std::wstring_view path);

// Limits of every transfer; tests shorten them.
struct DownloadOptions {
    // A transfer slower than 500 bytes per second for this long fails.
    uint32_t lowSpeedTimeSeconds = 60;
    // Kept short on purpose: a web root that does not answer soon is taken as down, so
    // that the retries and the backup root come while the person still waits (libcurl
    // alone would wait minutes for each attempt).
    uint32_t connectTimeoutSeconds = 10;
};

struct EasyHandleDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
using EasyHandle = std::unique_ptr<CURL, EasyHandleDeleter>;

// An easy handle for the run's downloads: low-speed limit, bodies decoded from gzip,
// http and https only and no redirects (the credentials go to the web roots and to
// nowhere else), basic authentication when `credentials` ("USER:PASS") is not empty.
// When libcurl cannot make one: ShowError, then std::runtime_error, both "Unable to
// create CURL easy handle".
EasyHandle CreateCurlEasyHandle(const std::string& credentials, PatchingUI& ui, const DownloadOptions& options = {});

// A small body (patch notes, a signature) fetched whole: http and https only, no
// redirects, basic authentication when `credentials` is not empty. Nothing when the
// transfer fails, the answer is not 200, the body is longer than `maxBytes`, or
// `cancel` is set meanwhile.
std::optional<std::string> FetchBody(const std::string& url, const std::string& credentials, size_t maxBytes,
                                     const std::atomic<bool>* cancel = nullptr);

// Points the handle at the URL with the target receiving the body; the target refuses
// bytes beyond its expected size, which fails the attempt with a write error.
void SetDownloadTarget(CURL* easy, DownloadTarget& target, const std::string& url);

// What setting up a transfer needs of the run.
struct TransferContext {
    std::vector<PatchDownload> work;   // the files not yet started; the last goes next
    std::wstring webRoot;
    std::wstring backupWebRoot;
    std::wstring programFileName;
    std::wstring baseName;
    std::wstring installFolder;
    File::PackFile* pack = nullptr;   // none: every file goes to disk
    // The pack files' records, made before the first transfer and linked nowhere yet, by path.
    std::map<std::wstring, File::PackChunkRef> records;
    bool clientChanged = false;       // the program file is among the downloads
};

struct DownloadTransfer;

// Takes the last file off the work list and points the handle at it on the web root:
// a pack file into its record (made beforehand in `records`, taken from there;
// File::FileNotFound when there is none),
// a loose file (or any file without a pack) into a part file beneath the install folder,
// its folders made first, the program file under the base name + ".tmp". A disk file
// that cannot be made fails every attempt.
std::unique_ptr<DownloadTransfer> SetUpTransfer(TransferContext& context, CURL* easy);

// One file in transfer.
struct DownloadTransfer {
    DownloadTransfer() = default;
    // Takes the transfer off its tracker.
    ~DownloadTransfer();
    DownloadTransfer(const DownloadTransfer&) = delete;
    DownloadTransfer& operator=(const DownloadTransfer&) = delete;

    uint32_t received = 0;   // bytes of the current attempt, as last reported
    CURL* easy = nullptr;    // not owned; reused from file to file
    std::unique_ptr<DownloadTarget> target;
    uint32_t attempts = 0;   // failed attempts so far
    DownloadProgressTracker* tracker = nullptr;
};

// Ties the transfer to its easy handle and lists it with the tracker, which then hears
// of every byte libcurl receives for it.
void BindTransfer(CURL* easy, DownloadTransfer& transfer, DownloadProgressTracker& tracker);

class DownloadProgressTracker {
public:
    using Clock = std::function<uint32_t()>;
    // `clock` gives milliseconds (Platform::TickCount unless set).
    explicit DownloadProgressTracker(PatchingUI& ui, Clock clock = {});
    ~DownloadProgressTracker();
    DownloadProgressTracker(const DownloadProgressTracker&) = delete;
    DownloadProgressTracker& operator=(const DownloadProgressTracker&) = delete;

    // Lists the transfer, whose received bytes then count.
    void Bind(DownloadTransfer& transfer);
    void Unbind(DownloadTransfer& transfer);
    // libcurl's progress: the bytes received so far in this attempt.
    void Progress(DownloadTransfer& transfer, uint64_t receivedSoFar);
    // The transfer's file is complete: it counts with its expected size, reported now.
    void Finish(DownloadTransfer& transfer);
    // Reports received bytes and speed, at most once per 33 ms unless forced; the
    // speed is sampled once a second and is 0 until the first second has passed.
    void Update(bool force);

private:
    PatchingUI& ui_;
    Clock clock_;
    std::vector<DownloadTransfer*> active_;
    uint64_t completed_ = 0;
    uint32_t lastReportTick_;
    uint32_t speedTick_;
    uint64_t receivedAtSpeedTick_ = 0;
    float speed_ = 0;
};

}  // namespace Patching
