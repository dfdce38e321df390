// Client object type registration.
#include "scripting/ClientObjectTypes.h"

namespace Game {

std::unique_ptr<Utility::Registration> InstallClientComponentFactories()
{
    return std::make_unique<Utility::Registration>(L"client component factories");
}

std::unique_ptr<Utility::Registration> RegisterClientObjectTypes()
{
    return std::make_unique<Utility::Registration>(L"client object types");
}

}  // namespace Game
