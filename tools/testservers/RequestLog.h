// What a loopback server's clients asked, one line per request: kept for the tests and
// handed to a sink as it comes (the lines recorded before the sink is set reach only the
// log). The server's threads record, any thread reads or sets the sink.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace TestPeers {

class RequestLog {
public:
    std::vector<std::string> Lines() const
    {
        const std::lock_guard guard(mutex_);
        return lines_;
    }
    void OnLine(std::function<void(const std::string&)> sink)
    {
        const std::lock_guard guard(mutex_);
        sink_ = std::move(sink);
    }
    void Record(const std::string& line)
    {
        const std::lock_guard guard(mutex_);
        lines_.push_back(line);
        if (sink_) sink_(line);
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    std::function<void(const std::string&)> sink_;
};

}  // namespace TestPeers
