// Action factory registration.
#include "actions/ActionRegistration.h"

namespace Actions {

std::unique_ptr<Utility::Registration> RegisterActionTypes()
{
    return std::make_unique<Utility::Registration>(L"action types");
}

}  // namespace Actions
