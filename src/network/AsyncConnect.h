// Opening a socket stream on a worker thread, so that the main thread can go on
// drawing frames and poll for the result; the stream is handed over once the worker
// has ended.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "app/Thread.h"
#include "network/SocketStream.h"

namespace Utility {

class AsyncConnect {
public:
    // Each connect attempt waits at most this long before it gives up.
    static constexpr uint32_t kDefaultConnectTimeoutMs = 30000;

    // Starts connecting to `host` (a name or an address) on `port` (a number or a
    // service name) at once, with TCP_NODELAY. Raises std::runtime_error "Can not create
    // thread" when no worker can be started.
    AsyncConnect(std::string host, std::string port, uint32_t connectTimeoutMs = kDefaultConnectTimeoutMs);
    // Waits for a connect still in progress. A stream not taken is closed.
    ~AsyncConnect();
    AsyncConnect(const AsyncConnect&) = delete;
    AsyncConnect& operator=(const AsyncConnect&) = delete;

    bool IsFinished() const { return thread_.IsFinished(); }
    bool Joined() const { return joined_; }
    // Waits for the worker (without time limit) unless that was done already.
    void Join();

    // These wait for the worker first. The stream is connected (non-blocking, with
    // TCP_NODELAY); a failed connect leaves none, and Error() tells why.
    bool Connected();
    int Error();
    std::unique_ptr<Network::SocketStream> TakeStream();

    const std::string& Host() const { return host_; }
    const std::string& Port() const { return port_; }

private:
    bool Run();

    std::string host_;
    std::string port_;
    uint32_t connectTimeoutMs_;
    std::unique_ptr<Network::SocketStream> stream_;   // written by the worker only; read after joining
    int error_ = 0;
    std::atomic<bool> joined_{false};
    Thread thread_;
};

}  // namespace Utility
