// The shader system: the fragment tables, the cache table and the compile queue whose
// one worker thread loads shaders from the disk cache or compiles them, so that the
// main thread never waits for the compiler.
#pragma once

#include "app/Thread.h"
#include "shaders/ShaderCache.h"
#include "shaders/ShaderFragments.h"
#include "shaders/ShaderKey.h"

#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Renderer {

struct ShaderCompileJob {
    std::wstring key;
    std::string entry;
    std::vector<std::string> fragmentNames;
    ShaderMacroTable macros;
    std::string profile;
    // Written by the worker, read by the main thread after the job came back.
    CompiledShader result;
    std::string error;
    // Main thread only.
    std::vector<ShaderReadyCallback> callbacks;
};

class ShaderSystem;

// Requests merged by key, worked through by one thread, delivered on the main thread.
// The main thread alone touches the pending jobs; the worker touches a job only
// between taking it from the job list and putting it on the result list.
class ShaderCompileQueue {
public:
    // What the worker does with a job: fills its result or its error text.
    using Worker = std::function<void(ShaderCompileJob& job)>;

    // Starts the worker thread (std::runtime_error "Can not create thread" when none
    // can be made), which logs through the calling thread's current log; that log must
    // outlive the queue.
    explicit ShaderCompileQueue(Worker worker);
    ~ShaderCompileQueue() { Shutdown(); }
    ShaderCompileQueue(const ShaderCompileQueue&) = delete;
    ShaderCompileQueue& operator=(const ShaderCompileQueue&) = delete;

    // Adds the callback to the pending job of the key, or makes a job and wakes the worker.
    void Submit(const std::wstring& key, const std::string& entry, const std::vector<std::string>& fragmentNames,
                const ShaderMacroTable& macros, const std::string& profile, ShaderReadyCallback ready);
    // Delivers every finished job: its callbacks in the order added when it has code,
    // else the critical log line "Shader compile error. Some objects may not be
    // drawn: " + its error; then the job is gone. Main thread, once a frame.
    void PollResults();
    // Drops the callbacks of every pending job; the jobs run on and are discarded.
    void ReleaseCompiledVariants();
    // Stops the worker after the job in hand (queued jobs never start) and waits for
    // it; then every job is dropped. Later calls do nothing.
    void Shutdown();

    size_t PendingJobs() const { return pending_.size(); }

private:
    bool WorkerLoop();

    Worker worker_;
    std::map<std::wstring, ShaderCompileJob> pending_;
    std::mutex mutex_;
    std::condition_variable wake_;
    // Both lists are worked from the back: a burst of requests is served newest first.
    std::vector<ShaderCompileJob*> jobs_;
    std::vector<ShaderCompileJob*> results_;
    bool stop_ = false;
    Utility::Thread thread_;
};

// The renderer's one shader object, built during renderer initialisation (never in a
// global constructor) and shut down with the renderer.
class ShaderSystem : public FragmentTables {
public:
    ShaderSystem();
    ~ShaderSystem();

    // The cache table, once read (main thread only).
    std::unique_ptr<ShaderCacheFile> cacheTable;
    ShaderCompileQueue queue;
    // Shader requests answered from the cache table, and those sent to the queue.
    uint64_t cacheHits = 0;
    uint64_t cacheMisses = 0;

    void ReleaseCompiledVariants() { queue.ReleaseCompiledVariants(); }
};

// The worker's part of one job: the disk cache, else the compiler.
void RunShaderCompileJob(const FragmentTables& tables, ShaderCompileJob& job);

}  // namespace Renderer
