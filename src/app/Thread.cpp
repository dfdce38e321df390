// Worker threads joined by their owner.
#include "app/Thread.h"

#include <exception>
#include <stdexcept>
#include <string>
#include <system_error>

#include "app/Log.h"
#include "app/Strings.h"

namespace Utility {

Thread::~Thread()
{
    if (!thread_.joinable()) return;
    if (thread_.get_id() == std::this_thread::get_id()) {
        thread_.detach();
    } else {
        thread_.join();
    }
}

void Thread::Start(std::function<bool()> body)
{
    if (thread_.joinable()) throw std::runtime_error("Can not create thread");
    auto state = std::make_shared<State>();
    try {
        // The body is owned by the thread, not by this record: an owner that deletes
        // itself from inside the body must not destroy the function that is running.
        thread_ = std::thread([state, body = std::move(body)] {
            // Wait until Start has stored the handle, so an owner that the body deletes
            // is never written to by Start after the fact.
            state->released.wait(false);
            bool result = false;
            try {
                result = body();
            } catch (const std::exception& error) {
                LogMessage(L"Worker thread ended by an exception: " + WidenString(error.what()), 0x1350, LogLevel::Crit);
            } catch (...) {
                LogMessage(L"Worker thread ended by an unknown exception", 0x1351, LogLevel::Crit);
            }
            state->result = result;
            state->finished = true;
        });
    } catch (const std::system_error&) {
        throw std::runtime_error("Can not create thread");
    }
    state_ = state;
    state->released = true;
    state->released.notify_one();
}

bool Thread::IsFinished() const
{
    if (!thread_.joinable()) return true;
    return state_->finished.load();
}

void Thread::Join()
{
    if (thread_.joinable()) thread_.join();
}

void Thread::Detach()
{
    if (thread_.joinable()) thread_.detach();
}

bool Thread::Result() const
{
    return state_ && state_->finished.load() && state_->result.load();
}

}  // namespace Utility
