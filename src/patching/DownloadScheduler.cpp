// The downloads of a patch run: room in the pack first, then ten transfers at a time on
// libcurl's multi interface, retried on the backup web root, verified, digested by the
// worker, and the run's metrics posted at the end.
#include "patching/PatchingSession.h"

#include "app/Log.h"
#include "app/Strings.h"
#include "app/WebHost.h"
#include "patching/DigestQueue.h"
#include "patching/DownloadTransfer.h"
#include "patching/PatchingMetrics.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/System.h"
#include "platform/Text.h"

#include <algorithm>
#include <map>

namespace Patching {

namespace {

constexpr size_t kTransfers = 10;
constexpr uint32_t kAttemptsPerRoot = 5;
// Codes of the curl-error maps for downloads that libcurl delivered but that are not
// the listed file.
constexpr int32_t kWrongSize = 1001;
constexpr int32_t kWrongDigest = 1002;

struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

bool IsWebUrl(std::wstring_view root)
{
    const std::wstring lower = Utility::ToLower(root);
    return lower.rfind(L"http://", 0) == 0 || lower.rfind(L"https://", 0) == 0;
}

// One run of the transfer loop with everything it holds; destroying it cleans up in the
// order the handles need: transfers, easy handles, multi handle, then the worker.
class DownloadRun {
public:
    DownloadRun(PatchingUI& ui, TransferContext context, const std::string& credentials, const DownloadSettings& settings)
        : ui_(ui), context_(std::move(context)), tracker_(ui), credentials_(credentials), settings_(settings)
    {
        queue_.SetSettle([this](DownloadTarget& target) { Link(target); });
    }
    ~DownloadRun() { CleanUp(); }
    DownloadRun(const DownloadRun&) = delete;
    DownloadRun& operator=(const DownloadRun&) = delete;

    // The loop; false after a multi-interface error (shown) or a cancel.
    bool Transfer();
    void CleanUp();

    PatchingMetrics metrics;
    bool failed = false;
    bool cancelled = false;
    std::wstring errorText;
    bool ClientChanged() const { return context_.clientChanged; }

private:
    bool Cancelled() const { return settings_.cancel != nullptr && settings_.cancel->load(); }
    void StartNext(CURL* easy);
    void Completed(CURLMsg& message);
    void Retry(DownloadTransfer& transfer, const std::string& url, int32_t code, bool curlCode, const std::wstring& why);
    // A verified record, digested, takes the place of the old file of its path.
    void Link(DownloadTarget& target);
    // A record that will never be verified goes back to the pack's free space: the old
    // file of its path stays.
    void Abandon(File::PackChunkRef& record);

    PatchingUI& ui_;
    TransferContext context_;
    DownloadProgressTracker tracker_;
    std::string credentials_;
    const DownloadSettings& settings_;
    DigestQueue queue_;
    std::unique_ptr<CURLM, MultiDeleter> multi_;
    std::vector<EasyHandle> easy_;
    std::vector<std::unique_ptr<DownloadTransfer>> active_;
    bool cleaned_ = false;
};

void DownloadRun::Link(DownloadTarget& target)
{
    if (!target.record || context_.pack == nullptr) return;
    try {
        context_.pack->LinkFile(target.packPath, target.record);
    } catch (const std::exception& error) {
        const std::wstring text = L"Error: " + Platform::WideFromUtf8(error.what()) + L" while storing " + target.packPath;
        Utility::LogMessage(text, 0x6004, Utility::LogLevel::Warn);
        if (!failed) errorText = text;
        failed = true;
        Abandon(target.record);
    }
    target.record.Reset();
}

void DownloadRun::Abandon(File::PackChunkRef& record)
{
    if (!record || context_.pack == nullptr) return;
    try {
        context_.pack->FreeRecord(record);
    } catch (const std::exception& error) {
        // Only space is lost: no directory points at the record.
        Utility::LogMessage(L"Unable to free an unfinished download's record: " + Platform::WideFromUtf8(error.what()),
                            0x6004, Utility::LogLevel::Warn);
    }
    record.Reset();
}

void DownloadRun::StartNext(CURL* easy)
{
    std::unique_ptr<DownloadTransfer> transfer = SetUpTransfer(context_, easy);
    BindTransfer(easy, *transfer, tracker_);
    active_.push_back(std::move(transfer));
    curl_multi_add_handle(multi_.get(), easy);
}

bool DownloadRun::Transfer()
{
    queue_.Start();
    multi_.reset(curl_multi_init());
    if (!multi_) throw std::runtime_error("Unable to create CURL multi handle");
    for (size_t i = 0; i < kTransfers; ++i) easy_.push_back(CreateCurlEasyHandle(credentials_, ui_, settings_.options));
    for (const EasyHandle& easy : easy_)
        if (!context_.work.empty()) StartNext(easy.get());

    for (;;) {
        if (Cancelled()) {
            cancelled = true;
            return false;
        }
        if (active_.empty()) {
            if (failed)
                for (const PatchDownload& left : context_.work) metrics.primaryBytes -= left.size;
            if (context_.work.empty() || failed) break;
        }
        int running = 0;
        const CURLMcode performed = curl_multi_perform(multi_.get(), &running);
        if (performed != CURLM_OK) {
            ui_.ShowError(L"CurlM error code: " + std::to_wstring(static_cast<int>(performed)));
            return false;
        }
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_.get(), &left))
            if (message->msg == CURLMSG_DONE) Completed(*message);
        // Finished files join the pack as soon as they are digested, so that a run cut
        // short keeps them.
        queue_.Collect();
        if (active_.empty()) continue;
        // Woken by any transfer's socket, and at least every 100 ms for the cancel flag.
        long timeout = -1;
        curl_multi_timeout(multi_.get(), &timeout);
        const int wait = timeout < 0 || timeout > 100 ? 100 : static_cast<int>(timeout);
        curl_multi_poll(multi_.get(), nullptr, 0, wait, nullptr);
    }
    metrics.filesStarted = metrics.filesListed - static_cast<uint32_t>(context_.work.size());
    return true;
}

void DownloadRun::Completed(CURLMsg& message)
{
    CURL* easy = message.easy_handle;
    const CURLcode result = message.data.result;
    const auto found = std::find_if(active_.begin(), active_.end(), [&](const auto& t) { return t->easy == easy; });
    curl_multi_remove_handle(multi_.get(), easy);
    if (found == active_.end()) return;
    DownloadTransfer& transfer = **found;
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    const char* effective = nullptr;
    curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective);
    const std::string url = effective != nullptr ? effective : "";

    if (result != CURLE_OK) {
        Retry(transfer, url, result, true, Utility::WidenString(curl_easy_strerror(result)));
        return;
    }
    if (status != 200) {
        Retry(transfer, url, static_cast<int32_t>(status), false, L"Received HTTP " + std::to_wstring(status));
        return;
    }
    // A complete answer is still only the file when it is exactly the listed bytes: a web
    // root that answers 200 with something else (an error page, an older file, bytes cut
    // short by a proxy) would otherwise become the game's content.
    switch (transfer.target->Verify()) {
    case DownloadTarget::Check::WrongSize:
        Retry(transfer, url, kWrongSize, true,
              L"Received " + std::to_wstring(transfer.target->written) + L" of " +
                  std::to_wstring(transfer.target->expectedSize) + L" bytes");
        return;
    case DownloadTarget::Check::WrongDigest:
        Retry(transfer, url, kWrongDigest, true, L"Received content that does not match its digest");
        return;
    case DownloadTarget::Check::Good:
        break;
    }
    if (!transfer.target->Commit()) {
        Retry(transfer, url, CURLE_WRITE_ERROR, true, Utility::WidenString(curl_easy_strerror(CURLE_WRITE_ERROR)));
        return;
    }
    tracker_.Finish(transfer);
    std::unique_ptr<DownloadTarget> target = std::move(transfer.target);
    active_.erase(found);
    queue_.Enqueue(std::move(target));
    if (!context_.work.empty() && !failed && !Cancelled()) StartNext(easy);
}

void DownloadRun::Retry(DownloadTransfer& transfer, const std::string& url, int32_t code, bool curlCode,
                        const std::wstring& why)
{
    ++metrics.failedAttempts;
    ++transfer.attempts;
    const bool backup = url == transfer.target->backupUrl;
    auto& counts = curlCode ? (backup ? metrics.backupCurlErrors : metrics.curlErrors)
                            : (backup ? metrics.backupHttpErrors : metrics.httpErrors);
    ++counts[code];
    const std::wstring text = L"Error: " + why + L" while downloading " + Utility::WidenString(url);
    Utility::LogMessage(text, 0x6004, Utility::LogLevel::Warn);

    const uint32_t size = transfer.target->expectedSize;
    if (transfer.attempts >= 2 * kAttemptsPerRoot) {
        // This file fails the run; the transfers already running may still end.
        metrics.backupBytes -= size;
        metrics.exitCode = (curlCode ? "C" : "H") + std::to_string(code) + ":" + url;
        errorText = text;
        failed = true;
        Abandon(transfer.target->record);
        active_.erase(std::find_if(active_.begin(), active_.end(), [&](const auto& t) { return t.get() == &transfer; }));
        return;
    }
    if (transfer.attempts == kAttemptsPerRoot) {
        curl_easy_setopt(transfer.easy, CURLOPT_URL, transfer.target->backupUrl.c_str());
        ++metrics.backupFiles;
        metrics.primaryBytes -= size;
        metrics.backupBytes += size;
    }
    transfer.target->Reset();
    transfer.received = 0;
    curl_multi_add_handle(multi_.get(), transfer.easy);
}

void DownloadRun::CleanUp()
{
    if (cleaned_) return;
    cleaned_ = true;
    for (const auto& transfer : active_) {
        curl_multi_remove_handle(multi_.get(), transfer->easy);
        if (transfer->target) Abandon(transfer->target->record);
    }
    active_.clear();
    easy_.clear();
    multi_.reset();
    queue_.Stop();
    for (auto& [path, record] : context_.records) Abandon(record);
    context_.records.clear();
}

// The new program's signature from the web root it came from (the backup root when the
// web root has none) checked against the update key.
bool SignedByPublisher(const std::wstring& program, const std::wstring& webRoot, const std::wstring& backupWebRoot,
                       const std::wstring& programFileName, const std::string& credentials, const std::string& key)
{
    const std::optional<std::vector<uint8_t>> bytes = Platform::ReadWholeFile(program);
    if (!bytes) return false;
    for (const std::wstring* root : {&webRoot, &backupWebRoot}) {
        const std::optional<std::string> signature =
            FetchBody(DownloadUrl(*root, programFileName + L".sig"), credentials, 64);
        if (!signature) continue;
        const auto* data = reinterpret_cast<const uint8_t*>(signature->data());
        return ProgramSignatureValid(*bytes, std::span(data, signature->size()), key);
    }
    return false;
}

}  // namespace

void ShuffleDownloads(std::vector<PatchDownload>& work)
{
    for (size_t k = 1; k < work.size(); ++k) {
        uint64_t r = static_cast<uint64_t>(Platform::ClassicRand());
        uint64_t range = Platform::kClassicRandMax + 1ull;
        while (range < k + 1) {
            r = (r << 15) | static_cast<uint64_t>(Platform::ClassicRand());
            range <<= 15;
        }
        std::swap(work[k], work[r % (k + 1)]);
    }
}

bool PatchingSession::Download(PatchingUI& ui, const std::wstring& webRoot, const std::wstring& backupWebRoot,
                               const std::vector<PatchDownload>& downloads, std::wstring programFileName,
                               const std::string& credentials, const DownloadSettings& settings)
{
    File::PackFile* pack = File::ProcessPack();
    uint64_t total = 0;
    for (const PatchDownload& download : downloads) total += download.size;
    // The credentials go to the web roots and nowhere else: never to a file or another
    // scheme that a root might name.
    if (!downloads.empty() && (!IsWebUrl(webRoot) || !IsWebUrl(backupWebRoot))) {
        ui.ShowError(L"Patch server sent a web root that is not an http or https address");
        return false;
    }
    // Room for every pack file before the first byte: a full disk shows now. Each file
    // gets a record of its own beside the old one, which stays the file until the new
    // bytes are verified: a failed or cut download never leaves its bytes as the file.
    std::map<std::wstring, File::PackChunkRef> records;
    if (pack != nullptr) {
        ui.AllocatingSpace(total);
        uint64_t reserved = 0;
        try {
            for (const PatchDownload& download : downloads) {
                if (IsLooseFile(download.path, programFileName)) continue;
                records[download.path] = pack->CreateUnlinkedFile(download.path, download.size);
                reserved += download.size;
                ui.AllocationProgress(reserved);
            }
        } catch (...) {
            for (auto& [path, record] : records) pack->FreeRecord(record);
            throw;
        }
    }
    ui.SetDownloadTotal(total);
    if (downloads.empty()) return true;

    const size_t dot = programFileName.rfind(L'.');
    const std::wstring baseName = dot == std::wstring::npos ? programFileName : programFileName.substr(0, dot);
    const std::wstring folder = settings.installFolder.empty() ? Platform::ExecutableFolder() : settings.installFolder;
    TransferContext context;
    context.work = downloads;
    ShuffleDownloads(context.work);
    context.webRoot = webRoot;
    context.backupWebRoot = backupWebRoot;
    context.programFileName = programFileName;
    context.baseName = baseName;
    context.installFolder = folder;
    context.pack = pack;
    context.records = std::move(records);

    DownloadRun run(ui, std::move(context), credentials, settings);
    run.metrics.totalBytes = run.metrics.primaryBytes = total;
    run.metrics.filesListed = static_cast<uint32_t>(downloads.size());
    const uint32_t started = Platform::TickCount();
    if (!run.Transfer()) return false;
    const uint32_t elapsed = Platform::TickCount() - started;
    run.metrics.elapsedMs = elapsed == 0 ? 1 : elapsed;

    // The last files join the pack (or a failure to store them shows) before the outcome.
    run.CleanUp();
    PostPatchingMetrics(settings.webHost.empty() ? Utility::GameWebHost() : settings.webHost, run.metrics);
    if (run.failed) {
        ui.ShowError(run.errorText);
        return false;
    }
    if (run.ClientChanged()) {
        // The next stage of the self-update: the new program, with this one's arguments
        // and its process id to wait for.
        std::vector<std::wstring> arguments;
        for (size_t i = 0; i < settings.arguments.size(); ++i) {
            if (settings.arguments[i] == L"--prev-proc-id") {
                ++i;
                continue;
            }
            arguments.push_back(settings.arguments[i]);
        }
        arguments.push_back(L"--prev-proc-id");
        arguments.push_back(std::to_wstring(Platform::ProcessId()));
        const std::wstring program = folder + L"/" + baseName + L".tmp";
        if (!settings.updateKey.empty() && !SignedByPublisher(program, webRoot, backupWebRoot, programFileName, credentials,
                                                             settings.updateKey)) {
            Platform::RemoveFileBeneath(folder, baseName + L".tmp");
            ui.ShowError(L"The downloaded program is not signed by the publisher.");
            return false;
        }
        const int32_t pid = settings.startProcess ? settings.startProcess(program, arguments)
                                                  : Platform::StartProcess(program, arguments);
        if (pid < 0) Platform::ShowMessageBox(L"Could not start the patched client.", L"Error");
        return false;
    }
    return true;
}

}  // namespace Patching
