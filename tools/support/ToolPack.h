// The pack a content tool reads through.
#pragma once

#include "file/PackFile.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace Tools {

// A pack named on the command line that is no file: "no pack at PATH".
struct NoPack : std::runtime_error {
    explicit NoPack(const std::wstring& path);
};

// The build's Content.dskp, beside the build tree the tool runs from (tools are built at
// <build>/tools/<name>/<name>); empty when there is none.
std::wstring BuildPackPath();

// The sample content a tool reads when no pack is named: the working folder's own files
// when it holds content (any top folder of the build's pack, as content/files does),
// else the build's Content.dskp, found beside the build tree the tool runs from. Empty
// (the working folder) when the tool runs outside a build tree.
std::wstring DefaultPackPath();

class ProcessPackScope {
public:
    // Opens the pack read-only as the process's pack; an empty path opens the default
    // content (DefaultPackPath; no pack when that is empty: files then come from the
    // disk). A named pack that is no file throws NoPack, whatever the tool. The pack
    // before is the process's pack again when the object goes.
    explicit ProcessPackScope(const std::wstring& path);
    // No pack while the object lives: a verb given a folder of its own (--root DIR) reads
    // that folder's files, whatever the tool opened before.
    struct WorkingFolder {};
    explicit ProcessPackScope(WorkingFolder);
    // Resources read from the pack and parked in the default manager go before the
    // pack does.
    ~ProcessPackScope();
    ProcessPackScope(const ProcessPackScope&) = delete;
    ProcessPackScope& operator=(const ProcessPackScope&) = delete;

    File::PackFile* Pack() const { return pack_.get(); }

private:
    std::unique_ptr<File::PackFile> pack_;
    File::PackFile* previous_ = nullptr;
};

}  // namespace Tools
