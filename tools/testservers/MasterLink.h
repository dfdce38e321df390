// A testing master for a client running in this process: a TestingMasterPeer served on
// a thread of its own, with the process's testing-master link connected to it. It
// collects what the client reports until the link is released.
#pragma once

#include "TestingMasterPeer.h"

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace TestPeers {

class MasterLink {
public:
    // Listens, connects the process's link to it and serves the link on a thread.
    MasterLink();
    // Releases the link, as Close.
    ~MasterLink();
    MasterLink(const MasterLink&) = delete;
    MasterLink& operator=(const MasterLink&) = delete;

    // Ends the process's link and waits until the master has read all it was sent.
    void Close();
    // The statuses that came since the last call, each "NAME VALUE" as the master's
    // line has it (the value a JSON string).
    std::vector<std::string> TakeStatuses();
    // After Close: whether the link ended cleanly, else why not.
    bool Served() const { return served_; }
    const std::string& Error() const { return error_; }

private:
    TestingMasterPeer peer_;
    std::thread thread_;
    std::mutex lock_;
    std::vector<std::string> statuses_;
    bool served_ = false;
    std::string error_;
};

// A status line's name: "NAME VALUE" up to its first space.
std::string StatusName(const std::string& status);

}  // namespace TestPeers
