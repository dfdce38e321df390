// The message of the day's address and text.
#include "pregame/Motd.h"

#include "app/Strings.h"
#include "app/WebHost.h"

namespace States {

std::wstring MotdUrl()
{
    return L"http://" + Utility::WidenString(Utility::GameWebHost()) + L"/public/motd.txt";
}

std::wstring AccountCreationUrl()
{
    return L"https://" + Utility::WidenString(Utility::GameWebHost()) + L"/account/create";
}

bool IsReservedHost(std::string_view host)
{
    host = host.substr(0, host.find(':'));
    while (!host.empty() && host.back() == '.') host.remove_suffix(1);
    constexpr std::string_view kReserved = ".invalid";
    const std::wstring lower = Utility::ToLower(Utility::WidenString(host));
    return lower == L"invalid" || (lower.size() > kReserved.size() &&
                                   Utility::NarrowString(lower.substr(lower.size() - kReserved.size())) == kReserved);
}

std::wstring MotdText(bool failed, std::string_view body)
{
    // Each byte is one unit of the text, so the unit cap is the body's; the byte cap
    // stops the download itself.
    if (failed || body.size() > kMotdMaxUnits) return kMotdUnavailable;
    return Utility::WidenString(body);
}

}  // namespace States
