// How a download run went, as the form posted to the game's web host after it: the web
// root's speed, the failed attempts and why, what came from the backup root, the end.
#pragma once

#include "app/HttpDownloadTask.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Patching {

struct PatchingMetrics {
    // From just before the first transfer to just after the last (0 counts as 1).
    uint32_t elapsedMs = 0;
    // Total bytes less the files moved to the backup root and, after a failed run,
    // the downloads never started.
    uint64_t primaryBytes = 0;
    uint64_t totalBytes = 0;   // the sizes on the download list
    // The files moved to the backup root, less those that then failed for good.
    uint64_t backupBytes = 0;
    int32_t failedAttempts = 0;
    // Error code -> attempts that ended with it.
    std::map<int32_t, int32_t> curlErrors;
    std::map<int32_t, int32_t> httpErrors;
    std::map<int32_t, int32_t> backupCurlErrors;
    std::map<int32_t, int32_t> backupHttpErrors;
    uint32_t filesStarted = 0;
    uint32_t filesListed = 0;
    uint32_t backupFiles = 0;
    // Empty after a successful run, else "C<curl result>:<url>" or "H<status>:<url>".
    std::string exitCode;
};

// "code:count" pairs in ascending code order, joined by ';'; empty for an empty map.
std::string MetricsMapText(const std::map<int32_t, int32_t>& counts);

// The eleven fields in the order the web host reads them.
std::vector<Utility::HttpFormField> PatchingMetricsForm(const PatchingMetrics& metrics);

// Posts the form to "/client/record-patching-metrics" on `webHost` (HOST[:PORT]) over
// plain http without credentials and waits for the answer, which is not used: a
// failed post changes nothing for the run.
void PostPatchingMetrics(const std::string& webHost, const PatchingMetrics& metrics);

}  // namespace Patching
