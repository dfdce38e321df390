// The metrics form of a download run and its post.
#include "patching/PatchingMetrics.h"

#include "app/MathHelpers.h"
#include "app/Strings.h"

namespace Patching {

// Turns a run's counters into text form fields and posts them, waiting until the request is over.
std::string MetricsMapText(const std::map<int32_t, int32_t>& counts)
{
    std::string text;
    for (const auto& [code, count] : counts) {
        // The separator goes before each pair but the first: {7: 2, 28: 1} gives "7:2;28:1".
        if (!text.empty()) text += ';';
        text += std::to_string(code) + ':' + std::to_string(count);
    }
    return text;
}

std::vector<Utility::HttpFormField> PatchingMetricsForm(const PatchingMetrics& m)
{
    // Time is a divisor below, so 0 ms is raised to 1. The speed is in bytes per second: 5,000,000
    // bytes in 2,000 ms give 2,500,000.
    const uint32_t elapsed = m.elapsedMs == 0 ? 1 : m.elapsedMs;
    const auto speed = Utility::CheckedFloatToInt<int32_t>(static_cast<double>(m.primaryBytes) / (elapsed * 0.001));
    return {
        {"average_speed", std::to_string(speed)},
        {"num_errors", std::to_string(m.failedAttempts)},
        {"curl_errors", MetricsMapText(m.curlErrors)},
        {"http_errors", MetricsMapText(m.httpErrors)},
        {"backup_curl_errors", MetricsMapText(m.backupCurlErrors)},
        {"backup_http_errors", MetricsMapText(m.backupHttpErrors)},
        {"num_files", std::to_string(m.filesStarted) + '/' + std::to_string(m.filesListed)},
        {"tot_file_size", std::to_string(m.primaryBytes) + '/' + std::to_string(m.totalBytes)},
        {"backup_num_files", std::to_string(m.backupFiles)},
        {"backup_tot_file_size", std::to_string(m.backupBytes)},
        {"exit_code", m.exitCode},
    };
}

void PostPatchingMetrics(const std::string& webHost, const PatchingMetrics& metrics)
{
    const std::wstring url = Utility::WidenString("http://" + webHost + "/client/record-patching-metrics");
    Utility::HttpDownloadTask post(url, L"", PatchingMetricsForm(metrics));
    // The task takes its own thread of work, so the post is joined here before the local object
    // goes out of scope.
    post.Join();
}

}  // namespace Patching
