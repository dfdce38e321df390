// The pack a content tool reads through.
#include "support/ToolPack.h"

#include "Resource/ResourceManager.h"

namespace Tools {

ProcessPackScope::ProcessPackScope(const std::wstring& path)
{
    if (path.empty()) return;
    pack_ = File::PackFile::Open(path, false);
    File::SetProcessPack(pack_.get());
}

ProcessPackScope::~ProcessPackScope()
{
    Resource::CollectGarbage(0);
    if (pack_) File::SetProcessPack(nullptr);
}

}  // namespace Tools
