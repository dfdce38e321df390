// URLs of downloads, transfers and the progress tracker.
#include "patching/DownloadTransfer.h"

#include "app/HttpDownloadTask.h"
#include "app/Strings.h"
#include "file/PackRecords.h"
#include "patching/PatchingSession.h"
#include "platform/System.h"

#include <algorithm>
#include <stdexcept>

namespace Patching {

// Builds download URLs, sets up libcurl handles and transfers, adds up the transfers' byte counts
// for the display, and fetches small bodies into memory. A handle from CreateCurlEasyHandle goes
// to SetUpTransfer, which takes a file off the context's work list and points the handle at it;
// BindTransfer then lists the transfer with a tracker. While libcurl works, WriteToTarget hands
// body bytes to the target and ReportProgress hands counts to the tracker. libcurl and the tracker
// keep plain pointers to the transfer, so it must stay alive while the handle runs. FetchBody
// stands apart, with a handle and callbacks of its own.
std::string DownloadUrl(std::wstring_view root, std::wstring_view path)
{
    std::wstring joined(root);
    if (joined.empty() || joined.back() != L'/') joined += L'/';
    joined += path;
    std::string url;
    // Each source character is looked at once, so the '%' of an escape is not escaped again:
    // "data/a b#1" becomes "data/a%20b%231".
    for (const char c : Utility::NarrowString(joined)) {
        switch (c) {
        case ' ': url += "%20"; break;
        case '#': url += "%23"; break;
        case '&': url += "%26"; break;
        case '$': url += "%24"; break;
        case '+': url += "%2b"; break;
        case ',': url += "%2c"; break;
        case '[': url += "%5b"; break;
        case ']': url += "%5d"; break;
        default: url += c; break;
        }
    }
    return url;
}

namespace {

size_t WriteToTarget(char* data, size_t size, size_t count, void* userData)
{
    const size_t n = size * count;
    auto& target = *static_cast<DownloadTarget*>(userData);
    if (target.easy != nullptr) {
        // The body of an error answer is not the file: it is passed over, so that the
        // attempt fails on its status, never on its length.
        long status = 0;
        curl_easy_getinfo(target.easy, CURLINFO_RESPONSE_CODE, &status);
        if (status != 200) return n;
    }
    // libcurl takes any count other than n as a write error and ends the transfer, so 0 is how a
    // refusal by the target gets out.
    return target.Take(std::span(reinterpret_cast<const uint8_t*>(data), n)) ? n : 0;
}

int ReportProgress(void* data, curl_off_t, curl_off_t receivedSoFar, curl_off_t, curl_off_t)
{
    auto& transfer = *static_cast<DownloadTransfer*>(data);
    // The tracker is null once the transfer is unbound, while the handle may still carry its
    // address; a return of 0 lets libcurl go on.
    if (transfer.tracker != nullptr) transfer.tracker->Progress(transfer, static_cast<uint64_t>(receivedSoFar));
    return 0;
}

}  // namespace

void BindTransfer(CURL* easy, DownloadTransfer& transfer, DownloadProgressTracker& tracker)
{
    transfer.easy = easy;
    transfer.received = 0;
    transfer.attempts = 0;
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &ReportProgress);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);
    tracker.Bind(transfer);
}

EasyHandle CreateCurlEasyHandle(const std::string& credentials, PatchingUI& ui, const DownloadOptions& options)
{
    EasyHandle easy(curl_easy_init());
    if (!easy) {
        ui.ShowError(L"Unable to create CURL easy handle");
        throw std::runtime_error("Unable to create CURL easy handle");
    }
    CURL* e = easy.get();
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 500L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.lowSpeedTimeSeconds));
    // This callback reads its user data as a DownloadTarget, so SetDownloadTarget must have run
    // before the handle is performed.
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &WriteToTarget);
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "gzip");
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, static_cast<long>(options.connectTimeoutSeconds));
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    if (!credentials.empty()) {
        curl_easy_setopt(e, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
        curl_easy_setopt(e, CURLOPT_USERPWD, credentials.c_str());
    }
    return easy;
}

void SetDownloadTarget(CURL* easy, DownloadTarget& target, const std::string& url)
{
    target.easy = easy;
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &target);
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
}

std::unique_ptr<DownloadTransfer> SetUpTransfer(TransferContext& context, CURL* easy)
{
    // The work list must not be empty. The file leaves it before anything below can fail, so a
    // throw does not put it back.
    const PatchDownload file = std::move(context.work.back());
    context.work.pop_back();
    auto target = std::make_unique<DownloadTarget>();
    target->backupUrl = DownloadUrl(context.backupWebRoot, file.path);
    target->expectedSize = file.size;
    target->expectedDigest = file.digest;

    std::wstring destination = file.path;
    if (file.path == context.programFileName) {
        destination = context.baseName + L".tmp";
        context.clientChanged = true;
    }
    const bool loose = IsLooseFile(file.path, context.programFileName);
    if (loose || context.pack == nullptr) {
        const std::wstring folder = context.installFolder.empty() ? Platform::ExecutableFolder() : context.installFolder;
        if (auto disk = Platform::FileWriterBeneath::Create(folder, destination, loose)) target->disk.emplace(std::move(*disk));
        // A failure to make the file is noted here and not thrown, so the caller still gets a
        // transfer.
        target->unwritable = !target->disk;
    } else {
        const auto made = context.records.find(file.path);
        if (made == context.records.end()) throw File::FileNotFound(Utility::NarrowString(file.path), 2);
        // The record is moved out and its entry erased, so a second download of the same path
        // would end in FileNotFound.
        target->record = std::move(made->second);
        target->packPath = file.path;
        context.records.erase(made);
    }
    auto transfer = std::make_unique<DownloadTransfer>();
    transfer->target = std::move(target);
    // The target is on the heap, so the address libcurl gets stays the same when the transfer is
    // returned.
    SetDownloadTarget(easy, *transfer->target, DownloadUrl(context.webRoot, file.path));
    return transfer;
}

DownloadTransfer::~DownloadTransfer()
{
    // Without this the tracker's list would keep a pointer to a destroyed transfer, which the next
    // Update would read.
    if (tracker != nullptr) tracker->Unbind(*this);
}

DownloadProgressTracker::DownloadProgressTracker(PatchingUI& ui, Clock clock)
    : ui_(ui), clock_(clock ? std::move(clock) : Clock(&Platform::TickCount))
{
    lastReportTick_ = speedTick_ = clock_();
}

DownloadProgressTracker::~DownloadProgressTracker()
{
    // The other half of the tie: transfers that outlive the tracker must not call into it from
    // ReportProgress or their destructor.
    for (DownloadTransfer* transfer : active_) transfer->tracker = nullptr;
}

void DownloadProgressTracker::Bind(DownloadTransfer& transfer)
{
    // Also done when the former tracker is this one: a transfer listed twice would have its bytes
    // counted twice.
    if (transfer.tracker != nullptr) transfer.tracker->Unbind(transfer);
    transfer.tracker = this;
    active_.push_back(&transfer);
}

void DownloadProgressTracker::Unbind(DownloadTransfer& transfer)
{
    active_.erase(std::remove(active_.begin(), active_.end(), &transfer), active_.end());
    if (transfer.tracker == this) transfer.tracker = nullptr;
}

void DownloadProgressTracker::Progress(DownloadTransfer& transfer, uint64_t receivedSoFar)
{
    transfer.received = static_cast<uint32_t>(receivedSoFar);
    Update(false);
}

void DownloadProgressTracker::Finish(DownloadTransfer& transfer)
{
    // Unbinding comes first: a 1000-byte file still listed with 1000 received would count as 2000
    // once its expected size is added.
    Unbind(transfer);
    if (transfer.target) completed_ += transfer.target->expectedSize;
    Update(true);
}

void DownloadProgressTracker::Update(bool force)
{
    // From tick 0xFFFFFFF0 to 0x00000011 the difference is 33, so a report is due across the wrap.
    const uint32_t now = clock_();
    // Unsigned differences, so the 49-day wrap of the tick count changes nothing.
    if (!force && now - lastReportTick_ < 33) return;
    lastReportTick_ = now;
    uint64_t received = completed_;
    for (const DownloadTransfer* transfer : active_) received += transfer->received;
    if (now - speedTick_ > 1000) {
        // A retry starts its transfer's count again, so the sum can drop: no speed is
        // negative, let alone an unsigned wrap of one.
        const uint64_t gained = received > receivedAtSpeedTick_ ? received - receivedAtSpeedTick_ : 0;
        // 3,000,000 bytes gained in 1500 ms give 2,000,000 bytes per second.
        speed_ = static_cast<float>(static_cast<double>(gained) / ((now - speedTick_) * 0.001));
        speedTick_ = now;
        // The base follows a drop too, so the next sample measures from the lower sum.
        receivedAtSpeedTick_ = received;
    }
    ui_.DownloadProgress(received, speed_);
}

}  // namespace Patching

namespace Patching {

namespace {

struct SmallBody {
    std::string bytes;
    size_t maxBytes;
    const std::atomic<bool>* cancel;
    bool Cancelled() const { return cancel != nullptr && cancel->load(); }
};

size_t TakeSmallBody(char* data, size_t size, size_t count, void* user)
{
    auto& body = *static_cast<SmallBody*>(user);
    const size_t length = size * count;
    // Tested before the append, so the body never grows past maxBytes: with a limit of 100 and 90
    // held, 10 more bytes are taken and 11 refused.
    if (body.Cancelled() || body.bytes.size() + length > body.maxBytes) return 0;
    body.bytes.append(data, length);
    return length;
}

int SmallBodyProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // A non-zero return aborts the transfer. libcurl calls this also while no bytes arrive, so a
    // stalled fetch can be cancelled too.
    return static_cast<SmallBody*>(user)->Cancelled() ? 1 : 0;
}

}  // namespace

std::optional<std::string> FetchBody(const std::string& url, const std::string& credentials, size_t maxBytes,
                                     const std::atomic<bool>* cancel)
{
    Utility::InitialiseHttpLibrary();
    const EasyHandle handle(curl_easy_init());
    CURL* easy = handle.get();
    if (!easy) return std::nullopt;
    SmallBody body{{}, maxBytes, cancel};
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, 15L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 100L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, 30L);
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "gzip");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, TakeSmallBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, SmallBodyProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &body);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    if (!credentials.empty()) {
        curl_easy_setopt(easy, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
        curl_easy_setopt(easy, CURLOPT_USERPWD, credentials.c_str());
    }
    const CURLcode result = curl_easy_perform(easy);
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    // An error page is not the body asked for.
    if (result != CURLE_OK || status != 200 || body.Cancelled()) return std::nullopt;
    return std::move(body.bytes);
}

}  // namespace Patching
