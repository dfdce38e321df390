// The BaseEvents component type.
#include "objects/BaseEvents.h"

#include "Resource/Exception.h"

namespace Game {

std::unique_ptr<Component> BaseEventsType::CreateInstance(ObjectInstance& owner)
{
    return std::make_unique<BaseEvents>(owner, *this);
}

bool BaseEventsType::SetBool(const std::string& key, bool)
{
    if (key == "no_serialise") {
        noSerialise_ = true;
        return true;
    }
    if (key == "client_only") {
        // The flag stays set when the error is raised.
        clientOnly_ = true;
        if (serverOnly_) throw Resource::Exception() << L"Can't set client_only because object was already server_only";
        return true;
    }
    if (key == "server_only") {
        serverOnly_ = true;
        if (clientOnly_) throw Resource::Exception() << L"Can't set server_only because object was already client_only";
        return true;
    }
    return false;
}

void BaseEventsType::WriteSettings(std::wostream& out, std::string_view name) const
{
    std::vector<std::pair<std::string, std::wstring>> settings;
    if (noSerialise_) settings.emplace_back("no_serialise", L"true");
    if (clientOnly_) settings.emplace_back("client_only", L"true");
    if (serverOnly_) settings.emplace_back("server_only", L"true");
    WriteSettingsBlock(out, name, settings);
}

}  // namespace Game
