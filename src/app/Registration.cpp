// Logged registrations.
#include "app/Registration.h"

#include "app/Log.h"

namespace Utility {

// Logs the start and end of a holder's life, reading what_ because the parameter is already moved
// from.
Registration::Registration(std::wstring what) : what_(std::move(what))
{
    LogMessage(L"Registered " + what_, 0x1070, LogLevel::Info);
}

Registration::~Registration()
{
    LogMessage(L"Unregistered " + what_, 0x1071, LogLevel::Info);
}

}  // namespace Utility
