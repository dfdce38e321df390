// The in-process testing master: the peer's lines collected on its thread.
#include "MasterLink.h"

#include "app/CommandLine.h"
#include "app/ProgramOptions.h"
#include "network/TestingMaster.h"

#include <optional>
#include <utility>

namespace TestPeers {

namespace {

// How long the master waits for the link before it gives up: the link is made right
// after the master listens, so only a client that failed to make it ever waits this long.
constexpr int kAcceptMs = PeerConnection::kStepTimeoutMs;

}  // namespace

MasterLink::MasterLink()
{
    thread_ = std::thread([this] {
        std::string error;
        const bool served = peer_.Serve(
            std::nullopt, std::nullopt,
            [this](const std::string& line) {
                if (line.rfind("status ", 0) != 0) return;
                std::lock_guard<std::mutex> guard(lock_);
                statuses_.push_back(line.substr(7));
            },
            error, kAcceptMs);
        std::lock_guard<std::mutex> guard(lock_);
        served_ = served;
        error_ = std::move(error);
    });
    Utility::OptionTable table(L"duskreach");
    table.AddValueOption(L"-tm", Utility::Options::TestingMaster, L"");
    const std::vector<std::wstring> args{L"duskreach", L"-tm", L"127.0.0.1:" + std::to_wstring(peer_.Port())};
    Network::CreateTestingMaster(Utility::CommandLine(table, args));
}

MasterLink::~MasterLink()
{
    Close();
}

void MasterLink::Close()
{
    Network::ReleaseTestingMaster();
    if (thread_.joinable()) thread_.join();
}

std::vector<std::string> MasterLink::TakeStatuses()
{
    std::lock_guard<std::mutex> guard(lock_);
    return std::exchange(statuses_, {});
}

std::string StatusName(const std::string& status)
{
    return status.substr(0, status.find(' '));
}

}  // namespace TestPeers
