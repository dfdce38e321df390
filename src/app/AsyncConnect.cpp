// Asynchronous connects.
#include "app/AsyncConnect.h"

#include <utility>

namespace Utility {

// Opens a TCP connection on a thread that starts at construction. Connected, Error and TakeSocket
// join that thread first, so they block until the attempt ends and then read its results without a
// lock.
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
    Platform::Socket socket = Platform::ConnectTcp(host_, port_, connectTimeoutMs_);
    if (!socket.IsOpen() || !socket.SetNoDelay(true) || !socket.SetNonBlocking(true)) {
        // Read before the local socket closes on return, since closing could change the last
        // error.
        error_ = Platform::LastSocketError();
        return false;  // the socket, if any, is closed as it goes
    }
    socket_ = std::move(socket);
    return true;
}

bool AsyncConnect::Connected()
{
    Join();
    return socket_.IsOpen();
}

int AsyncConnect::Error()
{
    Join();
    return error_;
}

Platform::Socket AsyncConnect::TakeSocket()
{
    Join();
    return std::move(socket_);
}

}  // namespace Utility
