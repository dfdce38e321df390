// Asynchronous connects.
#include "network/AsyncConnect.h"

#include <utility>

namespace Utility {

// Runs one connect on a worker that the constructor starts; the result accessors join that worker
// before they touch what it wrote, so the stream and the error need no lock.
AsyncConnect::AsyncConnect(std::string host, std::string port, uint32_t connectTimeoutMs)
    : host_(std::move(host)), port_(std::move(port)), connectTimeoutMs_(connectTimeoutMs)
{
    thread_.Start([this] { return Run(); });
}

AsyncConnect::~AsyncConnect()
{
    Join();
}

void AsyncConnect::Join()
{
    if (!joined_ && thread_.HasHandle()) thread_.Join();
    joined_ = true;
}

bool AsyncConnect::Run()
{
    auto stream = std::make_unique<Network::SocketStream>(host_, port_, true, connectTimeoutMs_);
    if (!stream->Connected()) {
        // Socket errors are kept per thread, so the code has to be fetched here, on the worker.
        error_ = Platform::LastSocketError();
        return false;  // the unconnected stream goes here
    }
    stream_ = std::move(stream);
    return true;
}

bool AsyncConnect::Connected()
{
    Join();
    return stream_ != nullptr;
}

int AsyncConnect::Error()
{
    Join();
    return error_;
}

std::unique_ptr<Network::SocketStream> AsyncConnect::TakeStream()
{
    Join();
    // Leaves stream_ null, so Connected() returns false from then on.
    return std::move(stream_);
}

}  // namespace Utility
