// Background downloads over libcurl's easy interface.
#include "app/HttpDownloadTask.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <utility>

#include "app/Log.h"
#include "app/Strings.h"

namespace Utility {

namespace {

// Only the web protocols: a URL from a server or a setting must not make the client read
// local files or talk other protocols.
constexpr const char* kAllowedProtocols = "http,https";

std::atomic<int> liveTasks{0};

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MimeDeleter {
    void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};

}  // namespace

void InitialiseHttpLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

HttpDownloadTask::HttpDownloadTask(std::wstring url, std::wstring auth, HttpLimits limits)
    : HttpDownloadTask(std::move(url), std::move(auth), {}, {}, limits, false)
{
}

HttpDownloadTask::HttpDownloadTask(std::wstring url, std::wstring auth, std::vector<HttpFormField> formFields,
                                   std::vector<HttpFormField> fileParts, HttpLimits limits)
    : HttpDownloadTask(std::move(url), std::move(auth), std::move(formFields), std::move(fileParts), limits, false)
{
}

HttpDownloadTask::HttpDownloadTask(std::wstring url, std::wstring auth, std::vector<HttpFormField> formFields,
                                   std::vector<HttpFormField> fileParts, HttpLimits limits, bool deleteWhenDone)
    : url_(std::move(url)),
      auth_(std::move(auth)),
      formFields_(std::move(formFields)),
      fileParts_(std::move(fileParts)),
      limits_(limits),
      deleteWhenDone_(deleteWhenDone)
{
    ++liveTasks;
    InitialiseHttpLibrary();
    thread_.Start([this] { return Run(); });
}

void HttpDownloadTask::StartDetached(std::wstring url, std::wstring auth, std::vector<HttpFormField> formFields,
                                     HttpLimits limits)
{
    // Owned by its worker from here on: the worker deletes it as its last act.
    std::unique_ptr<HttpDownloadTask> task(
        new HttpDownloadTask(std::move(url), std::move(auth), std::move(formFields), {}, limits, true));
    (void)task.release();
}

HttpDownloadTask::~HttpDownloadTask()
{
    Join();
    --liveTasks;
}

int HttpDownloadTask::LiveCount()
{
    return liveTasks;
}

void HttpDownloadTask::Join()
{
    if (!joined_ && thread_.HasHandle()) thread_.Join();
    joined_ = true;
}

bool HttpDownloadTask::Failed()
{
    Join();
    return failed_;
}

std::wstring HttpDownloadTask::GetResult()
{
    Join();
    return WidenString(result_);
}

const std::string& HttpDownloadTask::ResultBytes()
{
    Join();
    return result_;
}

size_t HttpDownloadTask::Receive(char* data, size_t size, size_t count, void* context)
{
    auto* task = static_cast<HttpDownloadTask*>(context);
    const size_t bytes = size * count;
    if (bytes > task->limits_.maxBodyBytes - task->result_.size()) return 0;  // ends the transfer: too big
    task->result_.append(data, bytes);
    return bytes;
}

bool HttpDownloadTask::Run()
{
    CURLcode code = CURLE_FAILED_INIT;
    {
        std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
        std::unique_ptr<curl_mime, MimeDeleter> form;
        if (easy) {
            CURL* handle = easy.get();
            if (!fileParts_.empty() || !formFields_.empty()) {
                form.reset(curl_mime_init(handle));
                for (const auto& file : fileParts_) {
                    curl_mimepart* part = curl_mime_addpart(form.get());
                    curl_mime_name(part, file.name.c_str());
                    curl_mime_filedata(part, file.value.c_str());
                }
                for (const auto& field : formFields_) {
                    curl_mimepart* part = curl_mime_addpart(form.get());
                    curl_mime_name(part, field.name.c_str());
                    curl_mime_data(part, field.value.data(), field.value.size());
                }
                curl_easy_setopt(handle, CURLOPT_MIMEPOST, form.get());
            }
            const std::string url = NarrowString(url_);
            curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
            curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &HttpDownloadTask::Receive);
            curl_easy_setopt(handle, CURLOPT_WRITEDATA, this);
            curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
            // No signals from a worker thread (name resolution time-outs would use them).
            curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
            curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits_.connectTimeoutMs));
            curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(limits_.transferTimeoutMs));
            curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits_.maxBodyBytes));
            curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
            curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
            std::string credentials;
            if (!auth_.empty()) {
                credentials = NarrowString(auth_);
                curl_easy_setopt(handle, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
                curl_easy_setopt(handle, CURLOPT_USERPWD, credentials.c_str());
            }
            code = curl_easy_perform(handle);
            credentials.assign(credentials.size(), '\0');
        }
    }

    if (code != CURLE_OK) {
        result_ = "Failed to download. Error code: " + std::to_string(static_cast<int>(code));
        failed_ = true;
        // The log masks a password written into the URL; the basic-auth credentials
        // are never handed to it.
        LogMessage(L"Download of " + url_ + L" failed. Error code: " + std::to_wstring(static_cast<int>(code)),
                   0x1352, LogLevel::Warn);
    }

    if (deleteWhenDone_) {
        // The last act of the worker: nothing of the task is touched after this.
        joined_ = true;
        std::unique_ptr<HttpDownloadTask> self(this);
    }
    return code == CURLE_OK;
}

}  // namespace Utility
