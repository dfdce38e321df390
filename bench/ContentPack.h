// The content pack the build makes, opened read-only as the process pack while it lives
// (its end collects the default manager's garbage), the percentile the benchmarks over
// many seeds report, and a log that writes nothing.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include "Resource/ResourceManager.h"
#include "app/Log.h"
#include "file/FileAccess.h"
#include "file/PackFile.h"

namespace Bench {

// While it lives, the log lines are made but not written: a run measures its work, not
// the console the lines would go to.
class ScopedQuietLog : public Utility::LogSink {
public:
    ScopedQuietLog() : LogSink("bench", 0) { Utility::SetCurrentLog(this); }
    ~ScopedQuietLog() override { Utility::SetCurrentLog(nullptr); }
    void Write(const Utility::LogStamp&, std::wstring_view text) override { benchmark::DoNotOptimize(text.data()); }
};

class ContentPack {
public:
    explicit ContentPack(const std::filesystem::path& path)
    {
        // The default manager must outlive the pack's resources.
        Resource::GetDefaultResourceManager();
        pack_ = File::PackFile::Open(path.wstring(), false);
        File::SetProcessPack(pack_.get());
    }
    ~ContentPack()
    {
        Resource::CollectGarbage(0);
        File::SetProcessPack(nullptr);
    }
    ContentPack(const ContentPack&) = delete;
    ContentPack& operator=(const ContentPack&) = delete;

private:
    std::unique_ptr<File::PackFile> pack_;
};

// The value at fraction p of the sorted values (0.5 the median); the values must not be
// empty.
inline double Percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())))];
}

}  // namespace Bench
