// The loopback web server.
#include "LoopbackWebServer.h"

#include "LoopbackPeer.h"

#include <httplib.h>
#include <sys/socket.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace TestPeers {

namespace fs = std::filesystem;

namespace {

constexpr const char* kMetricsPath = "/client/record-patching-metrics";
constexpr const char* kNotesPage = "<html><body><p>Patch notes</p></body></html>";

WebStep ParseStep(const std::string& word)
{
    WebStep step;
    // The step as constructed, the same one a path without a script gets.
    if (word == "ok") return step;
    if (word == "reset") step.kind = WebStep::Kind::Reset;
    else if (word == "short") step.kind = WebStep::Kind::Short;
    else if (word == "long") step.kind = WebStep::Kind::Long;
    else if (word == "corrupt") step.kind = WebStep::Kind::Corrupt;
    else if (word == "drip") step.kind = WebStep::Kind::Drip;
    else if (word.rfind("delay:", 0) == 0 && word.size() > 6 && word.size() <= 11 &&
             word.find_first_not_of("0123456789", 6) == std::string::npos) {
        // The length check leaves at most five digits, so the conversion cannot overflow and a
        // delay ends at 99999 ms.
        step.kind = WebStep::Kind::Delay;
        step.delayMs = std::stoi(word.substr(6));
    } else if (word.rfind("until:", 0) == 0 && word.size() > 6) {
        // The rest of the word is a file's path. ParseWebScript has already cut at blanks, commas
        // and stars, so the path cannot hold these.
        step.kind = WebStep::Kind::Until;
        step.until = word.substr(6);
    } else if (word.size() == 3 && word.find_first_not_of("0123456789") == std::string::npos && word[0] >= '1' &&
               word != "200") {
        // Three digits from 100 to 999. 200 is refused as a status, since a plain success is
        // written "ok".
        step.kind = WebStep::Kind::Status;
        step.status = std::stoi(word);
    } else {
        throw PeerFailure("web script: cannot read \"" + word + "\"");
    }
    return step;
}

// The tree path of a request beneath a root; empty when it leaves the tree.
std::string TreePath(const std::string& rest)
{
    if (rest.empty()) return "";
    std::stringstream in(rest);
    // An empty part stands for a leading or doubled slash. Refusing any ".." outright, even in
    // "a/../b", needs no reckoning of where the path ends up.
    for (std::string part; std::getline(in, part, '/');)
        if (part.empty() || part == "." || part == "..") return "";
    // getline gives no empty part after a final slash, so "maps/" passes the loop as "maps" and
    // has to be caught here.
    return rest.back() == '/' ? "" : rest;
}

}  // namespace

// A line holds steps, a blank and a path: "reset*2,ok data/a.bin" makes the first two requests for
// data/a.bin fail and serves the third. A line that cannot be read raises PeerFailure.
std::map<std::string, std::deque<WebStep>> ParseWebScript(const std::string& text)
{
    std::map<std::string, std::deque<WebStep>> scripts;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        // The first blank divides the line, so a path may contain blanks but the steps may not.
        const size_t blank = line.find(' ');
        if (blank == std::string::npos || blank + 1 >= line.size())
            throw PeerFailure("web script: no path in \"" + line + "\"");
        // A path named on several lines keeps one queue, and later lines add to its end.
        std::deque<WebStep>& steps = scripts[line.substr(blank + 1)];
        std::stringstream words(line.substr(0, blank));
        for (std::string word; std::getline(words, word, ',');) {
            size_t times = 1;
            const size_t star = word.find('*');
            if (star != std::string::npos) {
                const std::string count = word.substr(star + 1);
                // At most four digits, so a count cannot exceed 9999 copies; 0 is accepted and
                // adds nothing.
                if (count.empty() || count.size() > 4 || count.find_first_not_of("0123456789") != std::string::npos)
                    throw PeerFailure("web script: cannot read \"" + word + "\"");
                times = std::stoul(count);
                word.resize(star);
            }
            const WebStep step = ParseStep(word);
            steps.insert(steps.end(), times, step);
        }
    }
    return scripts;
}

WebServer::WebServer(Options options, uint16_t port) : options_(std::move(options)), server_(std::make_unique<httplib::Server>())
{
    httplib::Server& server = *server_;
    // Ten transfers at once, each on a kept-alive connection, and room for more.
    server.new_task_queue = [] { return new httplib::ThreadPool(32); };
    // An idle kept-alive connection occupies a worker thread, so it is given up after a second.
    server.set_keep_alive_timeout(1);

    std::string expectedAuth;
    if (!options_.credentials.empty()) {
        // Divided at the first colon, so a password may contain more of them: "user:a:b" is the
        // user "user" with "a:b". Without a colon the password is empty.
        const size_t colon = options_.credentials.find(':');
        expectedAuth = httplib::make_basic_authentication_header(options_.credentials.substr(0, colon),
                                                                 colon == std::string::npos
                                                                     ? std::string()
                                                                     : options_.credentials.substr(colon + 1))
                           .second;
    }
    // Holds its own copy of the expected header because the handlers outlive the constructor.
    // Without credentials that text is empty and every request passes. When it returns false the
    // response is already filled in, and the caller must just return.
    const auto authorised = [this, expectedAuth](const httplib::Request& request, httplib::Response& response) {
        if (expectedAuth.empty() || request.get_header_value("Authorization") == expectedAuth) return true;
        response.status = 401;
        response.set_header("WWW-Authenticate", "Basic realm=\"patch\"");
        Record("GET " + request.path + " 401");
        return false;
    };

    server.Get("/notes", [this, authorised](const httplib::Request& request, httplib::Response& response) {
        if (!authorised(request, response)) return;
        response.set_content(kNotesPage, "text/html");
        Record("GET " + request.path + " 200");
    });

    // Both prefixes lead to the same folder and the same queues, so a retry from the backup takes
    // the step after the one the root used.
    server.Get(R"(/(root|backup)/(.*))", [this, authorised](const httplib::Request& request, httplib::Response& response) {
        if (!authorised(request, response)) return;
        const std::string path = TreePath(request.matches[2]);
        std::ifstream in(fs::path(options_.tree) / path, std::ios::binary);
        // Opening a directory can succeed, so it is asked about separately. A 404 from here, like
        // a 401, leaves the path's queue untouched.
        if (path.empty() || !in || fs::is_directory(fs::path(options_.tree) / path)) {
            response.status = 404;
            Record("GET " + request.path + " 404");
            return;
        }
        // Shared, because the reset and drip providers below still read it after this handler has
        // returned.
        auto body = std::make_shared<std::string>();
        std::error_code sizeError;
        body->resize(static_cast<size_t>(fs::file_size(fs::path(options_.tree) / path, sizeError)));
        in.read(body->data(), static_cast<std::streamsize>(body->size()));
        body->resize(static_cast<size_t>(in.gcount()));
        WebStep step;
        {
            // Held just to take the step, so that two requests for one path get different steps
            // and a delayed transfer does not hold up the others.
            const std::lock_guard guard(mutex_);
            auto found = options_.scripts.find(path);
            if (found != options_.scripts.end() && !found->second.empty()) {
                step = found->second.front();
                found->second.pop_front();
            }
        }
        int status = 200;
        switch (step.kind) {
        case WebStep::Kind::Serve:
            response.set_content(*body, "application/octet-stream");
            break;
        case WebStep::Kind::Status:
            status = step.status;
            response.status = status;
            response.set_content("no", "text/plain");
            break;
        case WebStep::Kind::Short:
            // The announced length is that of the shortened body, so the transfer itself looks
            // complete: a 10-byte file arrives as 9 bytes and a check of its size has to notice.
            response.set_content(body->substr(0, body->empty() ? 0 : body->size() - 1), "application/octet-stream");
            break;
        case WebStep::Kind::Long:
            response.set_content(*body + "x", "application/octet-stream");
            break;
        case WebStep::Kind::Corrupt:
            // The size stays right and one byte in the middle differs, index 5 of 10, so it takes
            // a check of the content to find it. An empty file has nothing to change.
            if (!body->empty()) (*body)[body->size() / 2] ^= 0x5A;
            response.set_content(*body, "application/octet-stream");
            break;
        case WebStep::Kind::Delay:
            std::this_thread::sleep_for(std::chrono::milliseconds(step.delayMs));
            response.set_content(*body, "application/octet-stream");
            break;
        case WebStep::Kind::Until: {
            // A file another process makes: looked for until it is there, ten minutes at most.
            const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(10);
            // With an error code, a look that fails counts as not there yet instead of throwing.
            // When the time runs out the file is served all the same.
            std::error_code missing;
            while (!fs::exists(step.until, missing) && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            response.set_content(*body, "application/octet-stream");
            break;
        }
        case WebStep::Kind::Reset:
            // The whole length is announced, half is sent, then the connection closes.
            response.set_content_provider(body->size(), "application/octet-stream",
                                          [body](size_t offset, size_t, httplib::DataSink& sink) {
                                              // For 10 bytes the first call sends 5 and the
                                              // second, at offset 5, returns false, which makes
                                              // the library give up the connection short of the
                                              // announced length.
                                              const size_t half = body->size() / 2;
                                              if (offset < half) sink.write(body->data() + offset, half - offset);
                                              return offset < half;
                                          });
            break;
        case WebStep::Kind::Drip:
            // 16 bytes each 100 ms: well below any download's low-speed limit.
            response.set_content_provider(
                body->size(), "application/octet-stream", [this, body](size_t offset, size_t, httplib::DataSink& sink) {
                    // Lets the destructor cut a drip short; a file of 1 MiB would otherwise take
                    // well over an hour.
                    if (stop_) return false;
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    // The last piece is whatever remains: 40 bytes go out as 16, 16 and 8.
                    const size_t n = std::min<size_t>(16, body->size() - offset);
                    return sink.is_writable() && sink.write(body->data() + offset, n);
                });
            break;
        }
        // Written before the body is sent, so a reset or spoiled transfer is recorded as 200 too;
        // the Status step alone changes the number.
        Record("GET " + request.path + " " + std::to_string(status));
    });

    server.Post(kMetricsPath, [this](const httplib::Request& request, httplib::Response& response) {
        std::string fields;
        // Joins the form's parts into one line, such as "a=1&b=2".
        for (const auto& [name, part] : request.files) fields += (fields.empty() ? "" : "&") + name + "=" + part.content;
        response.set_content("ok", "text/plain");
        Record(std::string("POST ") + kMetricsPath + " " + fields);
    });

    // The library listens with a backlog of 5: ten transfers connecting at once, and again
    // whenever it closes kept-alive connections, overflow it, and each connection dropped
    // waits a second for its handshake to be sent again. Listening again on the bound
    // socket only lengthens the queue.
    socket_t listening = INVALID_SOCKET;
    // Binding calls this with the new socket, which is how the constructor gets hold of it. The
    // default options are applied here because this function replaces the one that would set them.
    server.set_socket_options([&listening](socket_t socket) {
        httplib::default_socket_options(socket);
        listening = socket;
    });
    // One call gives a port and the other a success flag; both are brought to a port, or -1 on
    // failure.
    const int bound = port == 0 ? server.bind_to_any_port("127.0.0.1") : (server.bind_to_port("127.0.0.1", port) ? port : -1);
    // The function above refers to a local variable of this constructor, so it must not stay
    // installed.
    server.set_socket_options(httplib::default_socket_options);
    if (bound <= 0) throw PeerFailure("web server: cannot listen on 127.0.0.1:" + std::to_string(port));
    if (listening == INVALID_SOCKET || ::listen(listening, SOMAXCONN) != 0)
        throw PeerFailure("web server: cannot lengthen the queue of 127.0.0.1:" + std::to_string(bound));
    port_ = static_cast<uint16_t>(bound);
    thread_ = std::thread([&server] { server.listen_after_bind(); });
    // Until it runs, a stop would not reach it.
    for (int i = 0; i < 5000 && !server.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

WebServer::~WebServer()
{
    // Set first so that running drips end, then the stop makes the listening call return; the join
    // must come before the server object is destroyed.
    stop_ = true;
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

}  // namespace TestPeers
