// A worker thread that runs one body and is joined by its owner, who polls it once a
// frame and reads the worker's results only after it has finished.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace Utility {

class Thread {
public:
    Thread() = default;
    // Joins a thread that is still running, unless the call comes from that very thread
    // (an owner that deletes itself when its work is done); then the thread is let go.
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts `body` on a new thread at once; its result is kept for Result(). Raises
    // std::runtime_error "Can not create thread" when no thread can be made, and when
    // this record still holds a thread.
    void Start(std::function<bool()> body);

    // True when there is no thread (never started, or joined) or it has ended.
    bool IsFinished() const;
    // True between Start and Join or Detach.
    bool HasHandle() const { return thread_.joinable(); }
    // Waits without time limit for the thread to end; then there is no handle.
    void Join();
    // Lets the thread run on without a handle.
    void Detach();
    // The body's result; false until it has finished (and when it threw).
    bool Result() const;

private:
    // Shared by the record and the running thread, so that the thread's last writes
    // never land in an owner that has already been deleted.
    struct State {
        std::atomic<bool> released{false};   // the record holds the handle: the body may run
        std::atomic<bool> finished{false};
        std::atomic<bool> result{false};
    };

    std::thread thread_;
    std::shared_ptr<State> state_;
};

}  // namespace Utility
