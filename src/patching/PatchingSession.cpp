// The patcher.
#include "patching/PatchingSession.h"

#include "app/Log.h"
#include "app/Strings.h"

namespace Patching {

bool PatchingSession::Run(const std::string& host, const std::string& port, const std::wstring&, PatchWindow&,
                          std::unique_ptr<File::PackFile>&, const std::string&)
{
    Utility::LogMessage(L"Patching is not available yet; not contacting " + Utility::WidenString(host) + L":" +
                            Utility::WidenString(port) + L", going on with the local pack",
                        0x6001, Utility::LogLevel::Warn);
    return true;
}

}  // namespace Patching
