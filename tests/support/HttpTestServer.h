// A real HTTP server on 127.0.0.1 for tests: tools/testservers/http_test_server.py,
// started on a free port (with a stalled listener beside it) and stopped (by closing
// its standard input) when the object goes.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "support/TestSupport.h"

namespace TestSupport {

class HttpTestServer {
public:
    HttpTestServer()
    {
        const auto script = SourceDir() / "tools" / "testservers" / "http_test_server.py";
        const auto portFile = folder_ / "port";
        // The system's interpreter when there is one: version-manager shims cost seconds.
        const std::string python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
        const std::string command =
            "exec " + python + " '" + script.string() + "' --port-file '" + portFile.string() + "'";
        pipe_ = ::popen(command.c_str(), "w");
        if (!pipe_) throw std::runtime_error("cannot start the test HTTP server");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (port_ == 0) {
            std::ifstream in(portFile);
            if (!(in >> port_ >> stalledPort_)) port_ = 0;
            if (port_ != 0) break;
            if (std::chrono::steady_clock::now() > deadline) {
                ::pclose(pipe_);
                throw std::runtime_error("the test HTTP server did not start");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ~HttpTestServer() { ::pclose(pipe_); }
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    uint16_t Port() const { return port_; }
    // The server's folder: "/public/motd.txt" serves the file motd.txt here.
    const std::filesystem::path& Folder() const { return folder_.Path(); }
    // "127.0.0.1:<port>"
    std::string Host() const { return "127.0.0.1:" + PortText(); }
    std::string PortText() const { return std::to_string(port_); }
    // A loopback listener that never accepts, with a full queue: connects to it hang.
    std::string StalledPortText() const { return std::to_string(stalledPort_); }
    // "http://127.0.0.1:<port>" + path
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + PortText() + path; }
    std::wstring WideUrl(const std::string& path) const
    {
        const std::string url = Url(path);
        return std::wstring(url.begin(), url.end());
    }

private:
    TempDir folder_;
    FILE* pipe_ = nullptr;
    uint16_t port_ = 0;
    uint16_t stalledPort_ = 0;
};

// A loopback port that nothing listens on any more: one a server had until it stopped.
inline std::string ClosedLoopbackPort()
{
    HttpTestServer stopped;
    return stopped.PortText();
}

}  // namespace TestSupport
