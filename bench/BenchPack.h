// A pack in a temporary folder for benchmarks: filled by a writer callback, then opened
// read-only as the process pack while it lives; its end collects the default manager's
// garbage and removes the folder.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "Resource/ResourceManager.h"
#include "file/FileAccess.h"
#include "file/PackFile.h"
#include "platform/System.h"

namespace Bench {

class BenchPack {
public:
    BenchPack(const std::string& name, const std::function<void(File::PackFile&)>& fill)
    {
        // The default manager must outlive the pack, whose end collects its garbage:
        // statics go in the reverse order of their making.
        Resource::GetDefaultResourceManager();
        folder_ = std::filesystem::temp_directory_path() / (name + "_" + std::to_string(Platform::ProcessId()));
        std::filesystem::create_directories(folder_);
        const std::wstring path = (folder_ / "Content.dskp").wstring();
        fill(*File::PackFile::Open(path, true));
        pack_ = File::PackFile::Open(path, false);
        File::SetProcessPack(pack_.get());
    }
    ~BenchPack()
    {
        Resource::CollectGarbage(0);
        File::SetProcessPack(nullptr);
        pack_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    BenchPack(const BenchPack&) = delete;
    BenchPack& operator=(const BenchPack&) = delete;

private:
    std::filesystem::path folder_;
    std::unique_ptr<File::PackFile> pack_;
};

}  // namespace Bench
