// Client animated object type registration.
#include "animation/AnimatedRegistration.h"

namespace Animation {

std::unique_ptr<ClientAnimatedObjectTypeRegistration> RegisterClientAnimatedObjectTypes()
{
    return std::make_unique<ClientAnimatedObjectTypeRegistration>();
}

}  // namespace Animation
