// URLs of downloads on the web roots and the progress display of the transfers.
#include "patching/DownloadTransfer.h"

#include "PatchFixtures.h"
#include "support/HttpTestServer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Patching::DownloadProgressTracker;
using Patching::DownloadTarget;
using Patching::DownloadTransfer;
using Patching::DownloadUrl;

TEST(DownloadUrl, JoinsRootAndPathAndEscapesOnlyItsEightCharacters)
{
    const struct {
        const wchar_t* root;
        const wchar_t* path;
        const char* url;
    } cases[] = {
        {L"http://h.invalid/root", L"Art/My File[1].dds", "http://h.invalid/root/Art/My%20File%5b1%5d.dds"},
        {L"http://h.invalid/root/", L"a.dat", "http://h.invalid/root/a.dat"},
        {L"http://h.invalid:8080/r", L"#&$+,.txt", "http://h.invalid:8080/r/%23%26%24%2b%2c.txt"},
        // '%' and every other character pass as they are; the root is escaped too.
        {L"http://h.invalid/my root", L"100%/a-b_c~d.e", "http://h.invalid/my%20root/100%/a-b_c~d.e"},
        {L"http://h.invalid", L"\u00e9t\u00e9.txt", "http://h.invalid/\xe9t\xe9.txt"},
    };
    for (const auto& c : cases) EXPECT_EQ(DownloadUrl(c.root, c.path), c.url) << c.url;
}

// The tracker over a clock the test moves: reports at most once per 33 ms except when
// a file finishes, the speed sampled each second and 0 before the first sample.
TEST(DownloadProgressTracker, ReportsThrottledAndAtEachFilesEnd)
{
    PatchTesting::RecordingUI ui;
    uint32_t now = 0xFFFFFF00u;   // across the tick count's wrap
    DownloadProgressTracker tracker(ui, [&] { return now; });
    DownloadTransfer a;
    DownloadTransfer b;
    a.target = std::make_unique<DownloadTarget>();
    a.target->expectedSize = 3000;
    tracker.Bind(a);
    tracker.Bind(b);

    const struct {
        uint32_t advance;
        char transfer;   // 'a' or 'b': progress of that transfer; 'f': a finishes; 'r': b retries
        uint64_t received;
        const char* report;   // expected new call, or "" for none
    } steps[] = {
        {10, 'a', 500, ""},                                 // 10 ms after the start
        {23, 'a', 600, "DownloadProgress 600 0"},           // 33 ms: reported, no speed yet
        {10, 'b', 100, ""},
        {40, 'b', 2000, "DownloadProgress 2600 0"},
        {900, 'a', 2000, "DownloadProgress 4000 0"},        // 983 ms: still no sample
        {40, 'a', 2400, "DownloadProgress 4400 4301"},      // 1023 ms: 4400 B / 1.023 s
        {5, 'f', 0, "DownloadProgress 5000 4301"},          // forced: a counts its 3000
        {995, 'b', 2100, "DownloadProgress 5100 4301"},     // exactly a second on: no sample
        {1, 'r', 0, ""},                                    // b starts again
        {500, 'b', 50, "DownloadProgress 3050 0"},          // the sum dropped: 0, never a wrap
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.report);
        now += step.advance;
        const size_t before = ui.calls.size();
        switch (step.transfer) {
        case 'a': tracker.Progress(a, step.received); break;
        case 'b': tracker.Progress(b, step.received); break;
        case 'f': tracker.Finish(a); break;
        case 'r': b.received = 0; break;
        }
        if (*step.report == '\0') {
            EXPECT_EQ(ui.calls.size(), before);
        } else {
            ASSERT_EQ(ui.calls.size(), before + 1);
            EXPECT_EQ(ui.calls.back(), step.report);
        }
    }
}

// A transfer destroyed while listed leaves the tracker; a tracker gone first leaves no
// dangling link in its transfers.
TEST(DownloadProgressTracker, TransfersAndTrackerMayEndInEitherOrder)
{
    PatchTesting::RecordingUI ui;
    uint32_t now = 0;
    auto tracker = std::make_unique<DownloadProgressTracker>(ui, [&] { return now; });
    DownloadTransfer kept;
    tracker->Bind(kept);
    kept.received = 10;
    {
        DownloadTransfer gone;
        tracker->Bind(gone);
        gone.received = 1000;
    }
    tracker->Update(true);
    EXPECT_EQ(ui.calls.back(), "DownloadProgress 10 0");
    tracker.reset();
    EXPECT_EQ(kept.tracker, nullptr);
}

// One attempt on an easy handle against a real server: what curl, the status and the
// target's check say, for whole, refused, short and unsupported transfers.
TEST(CreateCurlEasyHandle, AttemptsEndAsTheirBodiesAndSchemesSay)
{
    TestSupport::HttpTestServer server;
    std::vector<uint8_t> all(256);
    for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<uint8_t>(i);
    const Utility::Sha256Digest digest = Utility::Sha256(all.data(), 256);
    using Check = DownloadTarget::Check;
    const struct {
        std::string url;
        uint32_t size;
        CURLcode code;
        long status;
        Check check;
    } cases[] = {
        {server.Url("/bytes"), 256, CURLE_OK, 200, Check::Good},
        {server.Url("/bytes"), 200, CURLE_WRITE_ERROR, 200, Check::WrongSize},   // longer than listed
        {server.Url("/bytes"), 300, CURLE_OK, 200, Check::WrongSize},            // shorter than listed
        {server.Url("/missing"), 256, CURLE_OK, 404, Check::WrongSize},
        {"file:///etc/hostname", 256, CURLE_UNSUPPORTED_PROTOCOL, 0, Check::WrongSize},
    };
    PatchTesting::RecordingUI ui;
    const Patching::EasyHandle easy = Patching::CreateCurlEasyHandle("", ui);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url + " " + std::to_string(c.size));
        DownloadTarget target;
        target.expectedSize = c.size;
        target.expectedDigest = digest;
        Patching::SetDownloadTarget(easy.get(), target, c.url);
        EXPECT_EQ(curl_easy_perform(easy.get()), c.code);
        long status = 0;
        curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(target.Verify(), c.check);
    }
    EXPECT_TRUE(ui.calls.empty());
}

// Credentials travel as basic authentication, and only when there are any.
TEST(CreateCurlEasyHandle, SendsBasicCredentialsOnlyWhenGiven)
{
    TestSupport::HttpTestServer server;
    PatchTesting::RecordingUI ui;
    const std::pair<std::string, std::string> cases[] = {
        {"", "Authorization: none"},
        {"player:se cret", "Authorization: Basic cGxheWVyOnNlIGNyZXQ="},
    };
    for (const auto& [credentials, header] : cases) {
        const Patching::EasyHandle easy = Patching::CreateCurlEasyHandle(credentials, ui);
        DownloadTarget target;
        target.expectedSize = static_cast<uint32_t>(header.size());
        Patching::SetDownloadTarget(easy.get(), target, server.Url("/auth"));
        ASSERT_EQ(curl_easy_perform(easy.get()), CURLE_OK);
        Utility::Sha256Digest expected = Utility::Sha256(header.data(), static_cast<uint32_t>(header.size()));
        target.expectedDigest = expected;
        EXPECT_EQ(target.Verify(), DownloadTarget::Check::Good) << header;
    }
}

// A transfer bound to the tracker reports libcurl's running count, throttled, and its
// full size when it finishes.
TEST(BindTransfer, LibcurlsProgressReachesTheTracker)
{
    TestSupport::HttpTestServer server;
    PatchTesting::RecordingUI ui;
    uint32_t now = 0;
    DownloadProgressTracker tracker(ui, [&] { return now += 40; });   // every look at the clock is 40 ms on
    const Patching::EasyHandle easy = Patching::CreateCurlEasyHandle("", ui);
    DownloadTransfer transfer;
    transfer.target = std::make_unique<DownloadTarget>();
    transfer.target->expectedSize = 300000;
    Patching::SetDownloadTarget(easy.get(), *transfer.target, server.Url("/big?bytes=300000"));
    Patching::BindTransfer(easy.get(), transfer, tracker);
    ASSERT_EQ(curl_easy_perform(easy.get()), CURLE_OK);
    EXPECT_EQ(transfer.received, 300000u);
    ASSERT_FALSE(ui.calls.empty());
    tracker.Finish(transfer);
    EXPECT_EQ(ui.calls.back().rfind("DownloadProgress 300000 ", 0), 0u) << ui.calls.back();
    EXPECT_EQ(transfer.tracker, nullptr);
    // The running counts never go back within an attempt.
    uint64_t last = 0;
    for (const std::string& call : ui.calls) {
        const uint64_t received = std::stoull(call.substr(std::string("DownloadProgress ").size()));
        EXPECT_GE(received, last) << call;
        last = received;
    }
}

}  // namespace
