// The digest worker and its queue.
#include "patching/DigestQueue.h"

#include "app/Sha256.h"
#include "file/PackFile.h"
#include "file/PackRecords.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace Patching {

DigestQueue::~DigestQueue()
{
    if (thread_.HasHandle()) Stop();
}

void DigestQueue::Start()
{
    {
        const std::lock_guard guard(lock_);
        // Cleared before the thread exists, since a worker that saw a stop left from an earlier
        // run would return at its first empty queue.
        stop_ = false;
    }
    thread_.Start([this] { return PatchDigestWorker(); });
}

void DigestQueue::Enqueue(std::unique_ptr<DownloadTarget> target)
{
    {
        const std::lock_guard guard(lock_);
        pending_.push_back(std::move(target));
    }
    Collect();
}

void DigestQueue::Collect()
{
    std::deque<std::unique_ptr<DownloadTarget>> done;
    {
        const std::lock_guard guard(lock_);
        // Swapping empties the shared queue in one step, so settling runs without lock_ and the
        // worker can still take and hand back targets meanwhile.
        done.swap(finished_);
    }
    SettleAll(done);
}

void DigestQueue::SettleAll(std::deque<std::unique_ptr<DownloadTarget>>& done)
{
    // Returning before packLock_ matters because the worker holds that lock for a whole flush and
    // hash, and the transfer loop calls Collect on every turn.
    if (done.empty()) return;
    const std::lock_guard pack(packLock_);
    // Each target is destroyed here, on the caller's thread, once settled.
    while (!done.empty()) {
        std::unique_ptr<DownloadTarget> target = std::move(done.front());
        done.pop_front();
        if (settle_) settle_(*target);
    }
}

void DigestQueue::Stop()
{
    {
        const std::lock_guard guard(lock_);
        stop_ = true;
    }
    // The worker returns only once pending_ is empty, so after the join each target it took is in
    // finished_.
    if (thread_.HasHandle()) thread_.Join();
    std::deque<std::unique_ptr<DownloadTarget>> done, undigested;
    {
        const std::lock_guard guard(lock_);
        done.swap(finished_);
        undigested.swap(pending_);
    }
    // Without a worker nothing digested these: done here, as the worker would have.
    for (const auto& target : undigested)
        if (target->record) FlushAndDigest(*target);
    SettleAll(done);
    SettleAll(undigested);
}

size_t DigestQueue::FinishedCount()
{
    const std::lock_guard guard(lock_);
    return finished_.size();
}

// A target taken in one pass is handed back at the start of the next, after packLock_ has been
// released, so the worker never holds both locks.
bool DigestQueue::PatchDigestWorker()
{
    std::unique_ptr<DownloadTarget> current;
    bool tookOne = true;
    for (;;) {
        // The worker polls rather than waits on an event; the queue is short-lived.
        if (!tookOne) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        {
            const std::lock_guard guard(lock_);
            // This comes before the stop check so the last target is not lost on return. The move
            // leaves current null, so an idle pass pushes nothing.
            if (current) finished_.push_back(std::move(current));
            if (pending_.empty()) {
                // Tested only when nothing is pending, so a stop drains the queue first; an idle
                // worker may notice it about 100 ms late.
                if (stop_) return true;
                tookOne = false;
                continue;
            }
            current = std::move(pending_.front());
            pending_.pop_front();
        }
        tookOne = true;
        if (!current->record) continue;   // a loose file: nothing to flush or digest here
        const std::lock_guard pack(packLock_);
        FlushAndDigest(*current);
    }
}

void DigestQueue::FlushAndDigest(const DownloadTarget& target)
{
    const File::PackChunkView& record = *target.record;
    File::MappedFileInterface& file = *record.Owner();
    const auto length = static_cast<uint32_t>(record.Length());
    file.Flush(record, 0, length);
    const std::span<uint8_t> data = File::PackFileWritableData(record);
    // The download hashed exactly these bytes as it stored them.
    const Utility::Sha256Digest digest = target.verified && data.size() == target.written
                                             ? *target.verified
                                             : Utility::Sha256(data.data(), static_cast<uint32_t>(data.size()));
    const uint64_t at = File::PackDigestOffset(record);
    std::memcpy(record.WritableData() + at, digest.data(), digest.size());
    file.Flush(record, 0, File::Pack::kFileFixed);
}

}  // namespace Patching
