// A loopback web server for the patch tree's files: serves a folder on disk under
// "/root/" and "/backup/" (the two web roots of a patch), "/notes" (a patch notes page)
// and takes the patching metrics at "/client/record-patching-metrics". Per file, a
// script can make the next requests fail in the ways a real web host does: an error
// status, a connection reset mid-body, a body shorter or longer than the file, wrong
// bytes, a slow drip, a late answer.
#pragma once

#include "RequestLog.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace TestPeers {

struct WebStep {
    enum class Kind { Serve, Status, Reset, Short, Long, Corrupt, Drip, Delay, Until };
    Kind kind = Kind::Serve;
    int status = 200;    // Status: the answer's status
    int delayMs = 0;     // Delay: before the whole file is served
    std::string until;   // Until: the whole file is served once this file exists
};

// Steps per file path ('/' between components, as in the tree). One line per file: the
// steps separated by ',' (each "ok", a status such as "404", "reset", "short", "long",
// "corrupt", "drip", "delay:MS" or "until:PATH", which holds the answer until whoever
// drives the test makes the file PATH, and "*N" after a step repeats it N times), one blank,
// then the path to the end of the line. Blank lines and lines starting with '#' are
// skipped. Raises PeerFailure for a line it cannot read.
std::map<std::string, std::deque<WebStep>> ParseWebScript(const std::string& text);

class WebServer {
public:
    struct Options {
        std::string tree;          // the folder served under both roots
        std::string credentials;   // "USER:PASS" for Basic authentication; empty: none asked
        std::map<std::string, std::deque<WebStep>> scripts;
    };

    // Listens on 127.0.0.1 at `port` (0: a free one); raises PeerFailure when it cannot.
    explicit WebServer(Options options, uint16_t port = 0);
    ~WebServer();
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    uint16_t Port() const { return port_; }
    // What was asked, one line each: "GET PATH STATUS" (the path decoded), or "POST
    // /client/record-patching-metrics NAME=VALUE&..." (the fields by name).
    std::vector<std::string> Requests() const { return log_.Lines(); }
    // Called with each line as it comes (set before any client connects).
    void OnRequest(std::function<void(const std::string&)> sink) { log_.OnLine(std::move(sink)); }

private:
    void Record(const std::string& line) { log_.Record(line); }

    Options options_;
    std::unique_ptr<httplib::Server> server_;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;   // the scripts
    RequestLog log_;
    std::thread thread_;
};

}  // namespace TestPeers
