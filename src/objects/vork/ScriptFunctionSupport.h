// What the creators and bound calls of the script function tables share: the count
// check, component indices taken from the owner type and used on a target, and the
// walks of a world's objects.
#pragma once

#include "objects/GameObject.h"
#include "objects/VorkScript.h"
#include "objects/types/Vork.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace Game {

using ScriptArguments = std::vector<std::wstring>;

// Raises VORKParseError with the message unless the argument count is one of those.
void RequireArgumentCount(const ScriptArguments& arguments, std::initializer_list<size_t> counts,
                          const std::string& message);

// The maker of a function that takes no arguments: the message when there are some,
// else a call of the function on the target.
VorkMaker NoArguments(std::string message, void (*act)(GameObject&));

// A component index resolved in the owner type when the script loads. It is used only
// on objects of that very type: on any other object, or when the owner type has no
// such component (-1), the lookup gives nothing.
struct OwnerComponent {
    const ObjectType* owner = nullptr;
    int32_t index = -1;

    // Null owner: a type without components.
    static OwnerComponent Find(const ObjectType* owner, std::string_view name);
    Component* On(const ObjectInstance& object) const;
    template <class T> T* As(const ObjectInstance& object) const { return dynamic_cast<T*>(On(object)); }
};

// The component at an index of an instance, or null when the index is out of range.
Component* ComponentAtIndex(const ObjectInstance& object, int32_t index);

// Awake objects in id order, then flushes; asleep objects in id order, no flush. Both
// skip objects flagged for removal and keep removals waiting while they walk.
void ForEachAwakeObject(World& world, const std::function<void(GameObject&)>& visit);
void ForEachAsleepObject(World& world, const std::function<void(GameObject&)>& visit);

// The objects filed in the tile cells around the centre whose distance to it is at most
// radius + their size (object_size less one), in cell order; each is visited once, if it
// still exists when its turn comes. Distances are exact: no 32-bit wrap.
void ForEachObjectInRadius(GameObject& centre, uint32_t radius, const std::function<void(GameObject&)>& visit);

// Whether the object is of the type the handle holds (the same resource).
bool IsOfType(const GameObject& object, const GameObjectTypeHandle& type);

}  // namespace Game
