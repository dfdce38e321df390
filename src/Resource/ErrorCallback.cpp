// The error callback's starting value: caught exceptions go to the log.
#include "Resource/Exception.h"

#include "app/Log.h"
#include "app/Strings.h"

// Written as one "CRIT" line of the calling thread's current log, until the main
// routine installs its message-box callback.
void LogExceptionCallback(const std::exception& error)
{
    constexpr uint32_t kSite = 0x120;
    try {
        Utility::LogMessage(Utility::CurrentLog(), Utility::WidenString(error.what()), kSite, Utility::LogLevel::Crit);
    } catch (...) {
        // Reporting must never replace the exception being reported.
    }
}

ErrorCallbackFunction ErrorCallback = &LogExceptionCallback;
