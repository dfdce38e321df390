// Finding a component type of an object type, or a component of an object, by the text
// of its name and as the class the caller expects; null when absent or of another class.
#pragma once

#include "objects/types/ObjectInstance.h"
#include "objects/types/ObjectType.h"

#include <string_view>

namespace Game {

template <class T> T* FindComponentTypeAs(const ObjectType& type, std::string_view name)
{
    const int32_t index = type.FindComponentByText(name);
    return index < 0 ? nullptr : dynamic_cast<T*>(&type.GetComponentType(static_cast<uint32_t>(index)));
}

template <class T> T* FindComponentAs(const ObjectInstance& object, std::string_view name)
{
    const int32_t index = object.Type().FindComponentByText(name);
    return index < 0 ? nullptr : dynamic_cast<T*>(&object.GetComponent(static_cast<uint32_t>(index)));
}

}  // namespace Game
