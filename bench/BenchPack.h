// A pack in a temporary work folder for benchmarks: filled by a writer callback, then
// opened read-only as the process pack while it lives; its end collects the default
// manager's garbage before the folder goes.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "Resource/ResourceManager.h"
#include "WorkFolder.h"
#include "file/FileAccess.h"
#include "file/PackFile.h"

namespace Bench {

class BenchPack {
public:
    BenchPack(const std::string& name, const std::function<void(File::PackFile&)>& fill)
        : folder_(name + "_")
    {
        // The default manager must outlive the pack, whose end collects its garbage:
        // statics go in the reverse order of their making.
        Resource::GetDefaultResourceManager();
        const std::wstring path = (folder_.Path() / "Content.dskp").wstring();
        fill(*File::PackFile::Open(path, true));
        pack_ = File::PackFile::Open(path, false);
        File::SetProcessPack(pack_.get());
    }
    ~BenchPack()
    {
        Resource::CollectGarbage(0);
        File::SetProcessPack(nullptr);
        pack_.reset();
    }
    BenchPack(const BenchPack&) = delete;
    BenchPack& operator=(const BenchPack&) = delete;

private:
    WorkFolder folder_;
    std::unique_ptr<File::PackFile> pack_;
};

}  // namespace Bench
