// Animated object type registration.
#include "animation/AnimatedRegistration.h"

namespace Animation {

std::unique_ptr<Utility::Registration> RegisterAnimatedObjectTypes()
{
    return std::make_unique<Utility::Registration>(L"animated object types");
}

std::unique_ptr<Utility::Registration> RegisterClientAnimatedObjectTypes()
{
    return std::make_unique<Utility::Registration>(L"client animated object types");
}

}  // namespace Animation
