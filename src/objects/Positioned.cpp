// The Positioned component type.
#include "objects/Positioned.h"

namespace Game {

std::unique_ptr<Component> PositionedType::CreateInstance(ObjectInstance& owner)
{
    return std::make_unique<Positioned>(owner, *this);
}

}  // namespace Game
