// The metrics form of a download run: the texts of each field and their order, and the
// post that carries them to the web host.
#include "patching/PatchingMetrics.h"

#include "support/HttpTestServer.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Patching::MetricsMapText;
using Patching::PatchingMetrics;
using Patching::PatchingMetricsForm;

using Fields = std::vector<std::pair<std::string, std::string>>;

Fields FormOf(const PatchingMetrics& metrics)
{
    Fields fields;
    for (const auto& field : PatchingMetricsForm(metrics)) fields.emplace_back(field.name, field.value);
    return fields;
}

TEST(PatchingMetrics, MapsAreCodeColonCountInAscendingCodeOrder)
{
    const std::pair<std::map<int32_t, int32_t>, std::string> cases[] = {
        {{}, ""},
        {{{7, 2}, {28, 1}}, "7:2;28:1"},
        {{{503, 1}, {404, 2}}, "404:2;503:1"},
        {{{1002, 3}}, "1002:3"},
        {{{-1, 1}, {0, 4}}, "-1:1;0:4"},
    };
    for (const auto& [counts, text] : cases) EXPECT_EQ(MetricsMapText(counts), text);
}

TEST(PatchingMetrics, FormFieldsInOrderForEachKindOfRun)
{
    // A clean run of four files, 4000 bytes in 2 s.
    PatchingMetrics clean;
    clean.elapsedMs = 2000;
    clean.primaryBytes = clean.totalBytes = 4000;
    clean.filesStarted = clean.filesListed = 4;

    // One file of 1500 bytes failed five times (404, 404, 503, a reset, a wrong digest)
    // and then came from the backup root.
    PatchingMetrics moved = clean;
    moved.primaryBytes = 2500;
    moved.backupBytes = 1500;
    moved.backupFiles = 1;
    moved.failedAttempts = 5;
    moved.httpErrors = {{404, 2}, {503, 1}};
    moved.curlErrors = {{56, 1}, {1002, 1}};

    // A failed run: the second of three files failed for good on the backup root too,
    // the third never started; the clock said 0 ms.
    PatchingMetrics failed;
    failed.elapsedMs = 0;
    failed.primaryBytes = 100;
    failed.totalBytes = 600;
    failed.filesStarted = 2;
    failed.filesListed = 3;
    failed.backupFiles = 1;
    failed.failedAttempts = 10;
    failed.httpErrors = {{503, 5}};
    failed.backupHttpErrors = {{404, 4}};
    failed.backupCurlErrors = {{28, 1}};
    failed.exitCode = "C28:http://backup.invalid/root/b.dat";

    const std::pair<PatchingMetrics, Fields> cases[] = {
        {clean,
         {{"average_speed", "2000"}, {"num_errors", "0"}, {"curl_errors", ""}, {"http_errors", ""},
          {"backup_curl_errors", ""}, {"backup_http_errors", ""}, {"num_files", "4/4"},
          {"tot_file_size", "4000/4000"}, {"backup_num_files", "0"}, {"backup_tot_file_size", "0"},
          {"exit_code", ""}}},
        {moved,
         {{"average_speed", "1250"}, {"num_errors", "5"}, {"curl_errors", "56:1;1002:1"},
          {"http_errors", "404:2;503:1"}, {"backup_curl_errors", ""}, {"backup_http_errors", ""},
          {"num_files", "4/4"}, {"tot_file_size", "2500/4000"}, {"backup_num_files", "1"},
          {"backup_tot_file_size", "1500"}, {"exit_code", ""}}},
        {failed,
         {{"average_speed", "100000"}, {"num_errors", "10"}, {"curl_errors", ""}, {"http_errors", "503:5"},
          {"backup_curl_errors", "28:1"}, {"backup_http_errors", "404:4"}, {"num_files", "2/3"},
          {"tot_file_size", "100/600"}, {"backup_num_files", "1"}, {"backup_tot_file_size", "0"},
          {"exit_code", "C28:http://backup.invalid/root/b.dat"}}},
    };
    for (const auto& [metrics, expected] : cases) EXPECT_EQ(FormOf(metrics), expected);
}

// The speed is a signed 32-bit number: a fast run on a coarse clock saturates rather
// than wrapping into a negative speed.
TEST(PatchingMetrics, AverageSpeedTruncatesAndSaturates)
{
    const struct {
        uint64_t bytes;
        uint32_t ms;
        const char* speed;
    } cases[] = {{0, 10, "0"}, {1000, 3, "333333"}, {5'000'000'000ull, 1000, "2147483647"}, {7, 0, "7000"}};
    for (const auto& c : cases) {
        PatchingMetrics m;
        m.primaryBytes = m.totalBytes = c.bytes;
        m.elapsedMs = c.ms;
        EXPECT_EQ(PatchingMetricsForm(m).front().value, c.speed) << c.bytes << " in " << c.ms;
    }
}

// The post reaches the web host's metrics path as a multipart form, fields in order,
// and an unreachable host changes nothing for the caller.
TEST(PatchingMetrics, PostsTheFormToTheWebHost)
{
    TestSupport::HttpTestServer server;
    PatchingMetrics m;
    m.elapsedMs = 1000;
    m.primaryBytes = m.totalBytes = 64;
    m.filesStarted = m.filesListed = 1;
    m.exitCode = "H404:http://x.invalid/a";
    Patching::PostPatchingMetrics("127.0.0.1:" + server.PortText(), m);

    Utility::HttpDownloadTask recorded(server.WideUrl("/recorded"), L"");
    ASSERT_FALSE(recorded.Failed());
    const std::string body = recorded.ResultBytes();
    size_t at = 0;
    for (const auto& [name, value] : FormOf(m)) {
        const std::string part = "name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
        const size_t found = body.find(part, at);
        ASSERT_NE(found, std::string::npos) << name << " after " << at << " in\n" << body;
        at = found + part.size();
    }

    EXPECT_NO_THROW(Patching::PostPatchingMetrics("127.0.0.1:1", m));
}

}  // namespace
