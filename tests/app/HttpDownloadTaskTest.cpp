#include "app/HttpDownloadTask.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/HttpTestServer.h"
#include "support/TestSupport.h"

using TestSupport::HttpTestServer;
using TestSupport::WaitUntil;
using Utility::HttpDownloadTask;
using Utility::HttpFormField;
using Utility::HttpLimits;

namespace {

// One server for the whole file: starting Python for each test would dominate the time.
class HttpDownloadTaskTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new HttpTestServer(); }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    static HttpTestServer* server;
};
HttpTestServer* HttpDownloadTaskTest::server = nullptr;

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

}  // namespace

TEST_F(HttpDownloadTaskTest, DownloadsTheBodyAndIsPolledToTheEnd)
{
    HttpDownloadTask task(server->WideUrl("/hello"), L"");
    EXPECT_EQ(task.Url(), server->WideUrl("/hello"));
    // The owner's frame loop: poll until finished, then join and read.
    ASSERT_TRUE(WaitUntil([&] { return task.Joined() || task.IsFinished(); }));
    task.Join();
    EXPECT_TRUE(task.Joined());
    EXPECT_TRUE(task.IsFinished());
    EXPECT_FALSE(task.Failed());
    EXPECT_EQ(task.GetResult(), L"Hello from the test server\n");
}

TEST_F(HttpDownloadTaskTest, ABinaryBodyWidensByteByByte)
{
    HttpDownloadTask task(server->WideUrl("/bytes"), L"");
    const std::wstring result = task.GetResult();
    ASSERT_FALSE(task.Failed());
    ASSERT_EQ(result.size(), 256u);
    for (size_t i = 0; i < result.size(); ++i) EXPECT_EQ(static_cast<size_t>(result[i]), i);
    EXPECT_EQ(task.ResultBytes().size(), 256u);
}

TEST_F(HttpDownloadTaskTest, FailuresGiveTheErrorCodeInsteadOfTheBody)
{
    struct Case {
        std::string what;
        std::wstring url;
        HttpLimits limits;
        int code;
    };
    HttpLimits shortTransfer;
    shortTransfer.transferTimeoutMs = 1000;
    HttpLimits smallBody;
    smallBody.maxBodyBytes = 1000;
    const std::wstring port = std::to_wstring(server->Port());
    const Case cases[] = {
        {"404 page", server->WideUrl("/missing"), {}, 22},
        {"time-out", server->WideUrl("/slow?s=4"), shortTransfer, 28},
        {"declared body over the cap", server->WideUrl("/big?bytes=5000"), smallBody, 63},
        {"streamed body over the cap", server->WideUrl("/unsized?bytes=50000"), smallBody, 23},
        {"local file", L"file:///etc/hostname", {}, 1},
        {"other protocol", L"ftp://127.0.0.1:" + port + L"/", {}, 1},
    };
    for (const auto& c : cases) {
        HttpDownloadTask task(c.url, L"", c.limits);
        EXPECT_TRUE(task.Failed()) << c.what;
        EXPECT_EQ(task.GetResult(), L"Failed to download. Error code: " + std::to_wstring(c.code)) << c.what;
    }
}

TEST_F(HttpDownloadTaskTest, BodiesWithinTheCapArriveWhole)
{
    HttpLimits limits;
    limits.maxBodyBytes = 50000;
    for (const char* path : {"/big?bytes=50000", "/unsized?bytes=50000"}) {
        HttpDownloadTask task(server->WideUrl(path), L"", limits);
        EXPECT_FALSE(task.Failed()) << path << ": " << task.ResultBytes();
        EXPECT_EQ(task.ResultBytes().size(), 50000u) << path;
    }
}

TEST_F(HttpDownloadTaskTest, SendsBasicAuthorisationOnlyWhenCredentialsAreSet)
{
    struct Case {
        std::wstring auth;
        std::wstring seen;
    };
    const Case cases[] = {
        {L"", L"Authorization: none"},
        {L"patch:s3cret", L"Authorization: Basic cGF0Y2g6czNjcmV0"},
    };
    for (const auto& c : cases) {
        HttpDownloadTask task(server->WideUrl("/auth"), c.auth);
        EXPECT_FALSE(task.Failed());
        EXPECT_EQ(task.GetResult(), c.seen) << Narrow(c.auth);
    }
}

TEST_F(HttpDownloadTaskTest, PostsFormFieldsAndFilesAsMultipart)
{
    TestSupport::TempDir folder;
    TestSupport::WriteFileText(folder / "report.txt", "contents of the report");
    const std::vector<HttpFormField> fields = {{"patch_time", "1234"}, {"build", "0.1 beta"}};
    const std::vector<HttpFormField> files = {{"upload", (folder / "report.txt").string()}};
    HttpDownloadTask task(server->WideUrl("/echo"), L"", fields, files);
    ASSERT_FALSE(task.Failed()) << task.ResultBytes();
    const std::string echo = task.ResultBytes();
    EXPECT_EQ(echo.rfind("Content-Type: multipart/form-data; boundary=", 0), 0u) << echo;
    EXPECT_NE(echo.find("name=\"patch_time\"\r\n\r\n1234\r\n"), std::string::npos) << echo;
    EXPECT_NE(echo.find("name=\"build\"\r\n\r\n0.1 beta\r\n"), std::string::npos) << echo;
    EXPECT_NE(echo.find("name=\"upload\"; filename=\"report.txt\""), std::string::npos) << echo;
    EXPECT_NE(echo.find("contents of the report"), std::string::npos) << echo;
    // Files come before the fields.
    EXPECT_LT(echo.find("name=\"upload\""), echo.find("name=\"patch_time\""));
}

TEST_F(HttpDownloadTaskTest, ADetachedTaskDeliversAndDeletesItself)
{
    const int before = HttpDownloadTask::LiveCount();
    HttpDownloadTask::StartDetached(server->WideUrl("/record"), L"", {{"metric", "42"}});
    std::string recorded;
    ASSERT_TRUE(WaitUntil(
        [&] {
            HttpDownloadTask poll(server->WideUrl("/recorded"), L"");
            if (poll.Failed()) return false;
            recorded = poll.ResultBytes();
            return true;
        },
        std::chrono::seconds(20)));
    EXPECT_NE(recorded.find("name=\"metric\"\r\n\r\n42\r\n"), std::string::npos) << recorded;
    EXPECT_TRUE(WaitUntil([&] { return HttpDownloadTask::LiveCount() == before; }));
}

TEST_F(HttpDownloadTaskTest, DestroyingARunningTaskWaitsForIt)
{
    HttpLimits limits;
    limits.transferTimeoutMs = 1000;
    const int before = HttpDownloadTask::LiveCount();
    auto task = std::make_unique<HttpDownloadTask>(server->WideUrl("/slow?s=0.3"), L"", limits);
    EXPECT_EQ(HttpDownloadTask::LiveCount(), before + 1);
    EXPECT_FALSE(task->IsFinished());
    // Must wait for the worker, which still writes into the task (the sanitizer would
    // stop a write into freed memory).
    task.reset();
    EXPECT_EQ(HttpDownloadTask::LiveCount(), before);
}

TEST_F(HttpDownloadTaskTest, CredentialsNeverReachTheLog)
{
    ::testing::internal::CaptureStdout();
    {
        HttpDownloadTask task(L"http://someone:urlpassword@127.0.0.1:" + std::to_wstring(server->Port()) + L"/missing",
                              L"patch:authpassword");
        EXPECT_TRUE(task.Failed());
    }
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Error code: 22"), std::string::npos) << log;
    EXPECT_NE(log.find("someone"), std::string::npos) << log;
    EXPECT_EQ(log.find("urlpassword"), std::string::npos) << log;
    EXPECT_EQ(log.find("authpassword"), std::string::npos) << log;
}
