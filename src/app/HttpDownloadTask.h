// Fetching a URL over HTTP(S) on a worker thread: plain downloads, multipart form posts
// and basic authentication. The owner polls the task once a frame and reads the result
// after the worker has finished.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "app/Thread.h"

namespace Utility {

// One field of a multipart form post: a name and a value, or a name and a file path.
struct HttpFormField {
    std::string name;
    std::string value;
};

// Bounds on one transfer, so that a silent or endless server cannot hold a worker
// (and the owner that waits for it) forever.
struct HttpLimits {
    uint32_t connectTimeoutMs = 15000;
    uint32_t transferTimeoutMs = 300000;
    uint64_t maxBodyBytes = 64ull << 20;
};

// The HTTP library's process-wide set-up; the main routine calls it at start-up, and
// every task makes sure of it before its worker starts.
void InitialiseHttpLibrary();

class HttpDownloadTask {
public:
    // `auth` is a user name and a password joined by a colon; empty sends no credentials.
    HttpDownloadTask(std::wstring url, std::wstring auth, HttpLimits limits = {});
    // A multipart form post of the fields (and the files, given as name and path).
    HttpDownloadTask(std::wstring url, std::wstring auth, std::vector<HttpFormField> formFields,
                     std::vector<HttpFormField> fileParts = {}, HttpLimits limits = {});
    // Waits for a worker still running.
    ~HttpDownloadTask();
    HttpDownloadTask(const HttpDownloadTask&) = delete;
    HttpDownloadTask& operator=(const HttpDownloadTask&) = delete;

    // Starts a task that nobody polls: its worker deletes it when the transfer is over.
    static void StartDetached(std::wstring url, std::wstring auth, std::vector<HttpFormField> formFields = {},
                              HttpLimits limits = {});

    bool IsFinished() const { return thread_.IsFinished(); }
    bool Joined() const { return joined_; }
    // Waits (without time limit) for the worker unless that was done already.
    void Join();

    // These wait for the worker first.
    bool Failed();
    // The body, or "Failed to download. Error code: " and the transfer's error number,
    // each byte widened to one unit.
    std::wstring GetResult();
    const std::string& ResultBytes();

    const std::wstring& Url() const { return url_; }
    // How many tasks exist right now, detached ones included.
    static int LiveCount();

private:
    HttpDownloadTask(std::wstring url, std::wstring auth, std::vector<HttpFormField> formFields,
                     std::vector<HttpFormField> fileParts, HttpLimits limits, bool deleteWhenDone);
    bool Run();
    static size_t Receive(char* data, size_t size, size_t count, void* task);

    std::wstring url_;
    std::wstring auth_;
    std::vector<HttpFormField> formFields_;
    std::vector<HttpFormField> fileParts_;
    HttpLimits limits_;
    const bool deleteWhenDone_;   // fixed before the worker starts
    std::string result_;          // written by the worker only; read after joining
    bool failed_ = false;
    std::atomic<bool> joined_{false};
    Thread thread_;
};

}  // namespace Utility
