// Helpers of the script function tables.
#include "objects/vork/ScriptFunctionSupport.h"

#include "objects/Positioned.h"
#include "objects/World.h"
#include "terrain/TileMap.h"

#include <algorithm>
#include <limits>

namespace Game {

// Supplies the pieces the script function tables build on: a check of argument counts that throws
// while a script loads, component lookups that answer null instead of failing, and walks over a
// world's objects. An index that OwnerComponent::Find takes from the owner type is later passed by
// On to ComponentAtIndex, which does the bounds check. The radius walk gathers ids before it
// visits, while the awake and asleep walks leave the traversal to the object manager.
void RequireArgumentCount(const ScriptArguments& arguments, std::initializer_list<size_t> counts,
                          const std::string& message)
{
    if (std::find(counts.begin(), counts.end(), arguments.size()) == counts.end()) throw VORKParseError(message);
}

VorkMaker NoArguments(std::string message, void (*act)(GameObject&))
{
    // The message is moved into the maker, so it outlives this call and can be used for each
    // statement the maker checks.
    return [message = std::move(message), act](ObjectType*, const ScriptArguments& arguments) -> VorkCall {
        RequireArgumentCount(arguments, {0}, message);
        return act;
    };
}

OwnerComponent OwnerComponent::Find(const ObjectType* owner, std::string_view name)
{
    return {owner, owner == nullptr ? -1 : owner->FindComponentByText(name)};
}

Component* OwnerComponent::On(const ObjectInstance& object) const
{
    // Types are compared by address, so the index is never applied to a type whose components may
    // be ordered differently.
    if (owner == nullptr || &object.Type() != owner) return nullptr;
    return ComponentAtIndex(object, index);
}

Component* ComponentAtIndex(const ObjectInstance& object, int32_t index)
{
    if (index < 0 || static_cast<uint32_t>(index) >= object.ComponentCount()) return nullptr;
    return &object.GetComponent(static_cast<uint32_t>(index));
}

void ForEachAwakeObject(World& world, const std::function<void(GameObject&)>& visit)
{
    world.GetObjectManager().ForEachAwake(visit);
}

void ForEachAsleepObject(World& world, const std::function<void(GameObject&)>& visit)
{
    world.GetObjectManager().ForEachAsleep(visit);
}

void ForEachObjectInRadius(GameObject& centre, uint32_t radius, const std::function<void(GameObject&)>& visit)
{
    const Terrain::TileMap* map = centre.GetWorld().GetTileMap();
    const auto* own = dynamic_cast<const Positioned*>(&centre.GetPositioned());
    if (map == nullptr || own == nullptr) return;
    const int64_t x = own->Position().x;
    const int64_t y = own->Position().y;
    const int64_t r = radius;
    // Cells in 64 bits, clamped: the map clips the rectangle to itself.
    const auto cell = [](int64_t units) {
        // With x at 0 and a radius of 4294967295, x - r is -4294967295, which does not fit 32 bits
        // before the division.
        return static_cast<int32_t>(std::clamp<int64_t>(units / Terrain::TileUnits, INT32_MIN, INT32_MAX));
    };
    // Collected first: an object's transition scripts may move or remove others.
    std::vector<uint32_t> inRange;
    map->ForEachTileInRect(cell(x - r), cell(y - r), cell(x + r), cell(y + r),
                           {Terrain::BucketKind::Blocking, Terrain::BucketKind::NotBlocking, Terrain::BucketKind::Static},
                           [&](Terrain::TileObject& tileObject) {
                               const auto* other = dynamic_cast<const Positioned*>(&tileObject);
                               if (other == nullptr) return false;
                               const int64_t dx = int64_t(other->Position().x) - x;
                               const int64_t dy = int64_t(other->Position().y) - y;
                               // A radius of 10 and a SizeLessOne of 2 reach 12: an object 8 units
                               // off on both axes counts, since 128 <= 144.
                               const int64_t reach = r + other->SizeLessOne();
                               // The id is kept rather than the pointer, because an earlier visit
                               // may have destroyed the object.
                               if (dx * dx + dy * dy <= reach * reach) inRange.push_back(other->Object().Id());
                               return false;
                           });
    WorldObjectManager& manager = centre.GetWorld().GetObjectManager();
    for (uint32_t id : inRange)
        if (GameObject* object = manager.Find(id)) visit(*object);
}

bool IsOfType(const GameObject& object, const GameObjectTypeHandle& type)
{
    // An empty handle matches nothing.
    return type && object.TypeHandle().Get() == static_cast<const ObjectTypeResource*>(type.Get());
}

}  // namespace Game
