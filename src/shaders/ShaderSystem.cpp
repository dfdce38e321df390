// The shader system and its compile queue.
#include "shaders/ShaderSystem.h"

#include "app/Log.h"
#include "app/Strings.h"
#include "shaders/ShaderProgramLibrary.h"

#include <exception>

namespace Renderer {

// Compiles shaders on one worker thread and hands the results to callbacks on the main thread.
// Submit puts a job in the pending map, which owns it, and passes a pointer to the worker;
// WorkerLoop runs the job and passes the pointer back; PollResults takes the job out of the map
// and calls its callbacks. The mutex guards the two pointer lists and the stop flag, not the map.
ShaderCompileQueue::ShaderCompileQueue(Worker worker) : worker_(std::move(worker))
{
    // The worker writes to the log of the thread that made the queue (the program's log).
    Utility::LogSink* log = &Utility::CurrentLog();
    thread_.Start([this, log] {
        Utility::SetCurrentLog(log);
        return WorkerLoop();
    });
}

bool ShaderCompileQueue::WorkerLoop()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
        if (stop_) return true;
        ShaderCompileJob* job = jobs_.back();
        jobs_.pop_back();
        // Unlocked while the job runs, so Submit and PollResults never wait for a compile.
        lock.unlock();
        try {
            worker_(*job);
        } catch (const std::exception& error) {
            job->error = error.what();
        }
        lock.lock();
        results_.push_back(job);
    }
}

void ShaderCompileQueue::Submit(const std::wstring& key, const std::string& entry,
                                const std::vector<std::string>& fragmentNames, const ShaderMacroTable& macros,
                                const std::string& profile, ShaderReadyCallback ready)
{
    const auto found = pending_.find(key);
    if (found != pending_.end()) {
        found->second.callbacks.push_back(std::move(ready));
        return;
    }
    // Map nodes keep their address, so the pointer given to the worker stays valid while other
    // jobs come and go. The job is filled in before the pointer is published.
    ShaderCompileJob& job = pending_[key];
    job.key = key;
    job.entry = entry;
    job.fragmentNames = fragmentNames;
    job.macros = macros;
    job.profile = profile;
    job.callbacks.push_back(std::move(ready));
    {
        const std::lock_guard lock(mutex_);
        jobs_.push_back(&job);
    }
    wake_.notify_one();
}

void ShaderCompileQueue::PollResults()
{
    for (;;) {
        ShaderCompileJob* job = nullptr;
        {
            // Held only to take one pointer: a callback may call Submit, which locks the same
            // mutex.
            const std::lock_guard lock(mutex_);
            if (results_.empty()) return;
            job = results_.back();
            results_.pop_back();
        }
        // Taken out of the map first, so that a callback that throws still ends the job.
        auto node = pending_.extract(job->key);
        ShaderCompileJob& done = node.mapped();
        if (done.result.code) {
            for (const ShaderReadyCallback& callback : done.callbacks) {
                // Code and table belong to the job and are released after the last callback, so a
                // callback must keep its own copy or reference.
                callback(done.result.Code(), done.result.table.Get());
            }
        } else {
            Utility::LogMessage(L"Shader compile error. Some objects may not be drawn: " +
                                    Utility::WidenString(done.error),
                                0x5D02, Utility::LogLevel::Crit);
        }
        done.result.Release();
    }
}

void ShaderCompileQueue::ReleaseCompiledVariants()
{
    // The jobs themselves stay, since the worker may hold pointers to them. A new Submit of the
    // same key joins the running job.
    for (auto& [key, job] : pending_) job.callbacks.clear();
}

void ShaderCompileQueue::Shutdown()
{
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.HasHandle()) thread_.Join();
    // Cleared only after the join, when no thread can still use the jobs.
    jobs_.clear();
    results_.clear();
    pending_.clear();
}

void RunShaderCompileJob(const FragmentTables& tables, ShaderCompileJob& job)
{
    job.result = ShaderDiskCache::Load(job.key);
    if (!job.result.code) {
        job.result = CompileAndCacheShader(job.key, tables, job.entry, job.fragmentNames, job.macros, job.profile);
    }
}

ShaderSystem::ShaderSystem() : queue([this](ShaderCompileJob& job) { RunShaderCompileJob(*this, job); })
{
    Clear();
}

ShaderSystem::~ShaderSystem()
{
    // The worker reads the tables: it must end before they go.
    queue.Shutdown();
    ForgetShaderSystem(*this);
    cacheTable.reset();
}

}  // namespace Renderer

