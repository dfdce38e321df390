// The pack a content tool reads through: the process's pack while the object lives.
#pragma once

#include "file/PackFile.h"

#include <memory>
#include <string>

namespace Tools {

class ProcessPackScope {
public:
    // Opens the pack read-only as the process's pack; an empty path opens none (files
    // then come from the disk).
    explicit ProcessPackScope(const std::wstring& path);
    // Resources read from the pack and parked in the default manager go before the
    // pack does.
    ~ProcessPackScope();
    ProcessPackScope(const ProcessPackScope&) = delete;
    ProcessPackScope& operator=(const ProcessPackScope&) = delete;

    File::PackFile* Pack() const { return pack_.get(); }

private:
    std::unique_ptr<File::PackFile> pack_;
};

}  // namespace Tools
