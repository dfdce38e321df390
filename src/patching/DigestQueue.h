// The finished downloads waiting to be written to disk and digested by a worker thread
// of their own while the other transfers go on.
#pragma once

#include "app/Thread.h"
#include "patching/DownloadTarget.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace Patching {

class DigestQueue {
public:
    DigestQueue() = default;
    // Stops a worker still running.
    ~DigestQueue();
    DigestQueue(const DigestQueue&) = delete;
    DigestQueue& operator=(const DigestQueue&) = delete;

    // Called on the caller's thread for each target the worker is done with, before the
    // target is destroyed, while the worker touches no record: a pack record's data is
    // then on disk under its digest, and the caller may link it in (which may grow and
    // move the pack's mapping).
    using Settle = std::function<void(DownloadTarget&)>;
    void SetSettle(Settle settle) { settle_ = std::move(settle); }

    // Starts the worker; std::runtime_error "Can not create thread" when it cannot.
    void Start();
    // Hands a finished target to the worker and settles those it is done with.
    void Enqueue(std::unique_ptr<DownloadTarget> target);
    // Settles and destroys the targets the worker is done with, so that views and files
    // are closed on the caller's thread.
    void Collect();
    // Waits until every target enqueued so far has been digested, ends the worker and
    // settles and destroys all targets.
    void Stop();
    // The targets the worker has digested and not yet handed back (the next Enqueue
    // destroys them): what it wrote for them is visible to the caller once counted.
    size_t FinishedCount();

private:
    // The worker's loop: for each pack record, flush the data, then write the data's
    // digest into the header and flush the header, so a non-zero digest always
    // vouches for data that is on disk.
    bool PatchDigestWorker();
    // The digest is the target's verified one when it covers the record's whole data,
    // else the data's SHA-256.
    static void FlushAndDigest(const DownloadTarget& target);

    void SettleAll(std::deque<std::unique_ptr<DownloadTarget>>& done);

    std::recursive_mutex lock_;
    // Held by the worker while it flushes and digests a record, and by Collect while
    // the targets are settled.
    std::mutex packLock_;
    Settle settle_;
    std::deque<std::unique_ptr<DownloadTarget>> pending_;
    std::deque<std::unique_ptr<DownloadTarget>> finished_;
    bool stop_ = false;
    Utility::Thread thread_;
};

}  // namespace Patching
