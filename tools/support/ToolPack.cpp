// The pack a content tool reads through.
#include "support/ToolPack.h"

#include "Resource/ResourceManager.h"
#include "platform/Files.h"
#include "platform/System.h"
#include "platform/Text.h"

#include <exception>
#include <optional>

namespace Tools {

NoPack::NoPack(const std::wstring& path) : std::runtime_error("no pack at " + Platform::Utf8FromWide(path)) {}

std::wstring BuildPackPath()
{
    const std::wstring folder = Platform::ExecutableFolder();
    const size_t tool = folder.rfind(L'/');
    // For "/b/tools/pack" the last slash is at 8 and the one before it at 2, which leaves "/b" and
    // gives "/b/Content.dskp". A slash at 0 is refused first, since `tool - 1` would wrap round
    // and search the whole text again.
    const size_t tools = tool == std::wstring::npos || tool == 0 ? std::wstring::npos : folder.rfind(L'/', tool - 1);
    if (tools == std::wstring::npos) return L"";
    const std::wstring path = folder.substr(0, tools) + L"/Content.dskp";
    const std::optional<Platform::PathInfo> info = Platform::StatPath(path);
    if (!info || info->isDirectory) return L"";
    return path;
}

std::wstring DefaultPackPath()
{
    const std::wstring path = BuildPackPath();
    if (path.empty()) return L"";
    try {
        const std::unique_ptr<File::PackFile> pack = File::PackFile::Open(path, false);
        // One folder name shared with the pack is enough to prefer the disk. The pack opened for
        // this look is closed again on return.
        for (const Platform::DirectoryEntry& entry : Platform::ReadDirectory(L"."))
            if (entry.isDirectory && pack->IsDirectory(entry.name)) return L"";
    } catch (const std::exception&) {
        // A pack being rebuilt or broken is no default: the working folder's files serve.
        return L"";
    }
    return path;
}

ProcessPackScope::ProcessPackScope(const std::wstring& path) : previous_(File::ProcessPack())
{
    // Tested before Open, so a wrong path raises NoPack and not an error of Open; the process's
    // pack is still untouched then.
    if (!path.empty()) {
        const std::optional<Platform::PathInfo> info = Platform::StatPath(path);
        if (!info || info->isDirectory) throw NoPack(path);
    }
    const std::wstring opened = path.empty() ? DefaultPackPath() : path;
    if (opened.empty()) return;
    pack_ = File::PackFile::Open(opened, false);
    File::SetProcessPack(pack_.get());
}

ProcessPackScope::ProcessPackScope(WorkingFolder) : previous_(File::ProcessPack())
{
    File::SetProcessPack(nullptr);
}

ProcessPackScope::~ProcessPackScope()
{
    // The members go after this body, so `pack_` is still open while resources are collected, and
    // the process's pack is switched back before `pack_` closes. Nested scopes must end in reverse
    // order.
    Resource::CollectGarbage(0);
    if (pack_ || previous_) File::SetProcessPack(previous_);
}

}  // namespace Tools
