// Object instances.
#include "objects/types/ObjectInstance.h"

namespace Game {

// Builds an object from its type: one component per component type, at the same index, so an index
// found in the type also addresses the object's component. The type handle is held before the
// first component is made and outlives the last one.
ObjectInstance::ObjectInstance(Resource::Handle<ObjectTypeResource> type) : type_(std::move(type))
{
    CreateComponents();
}

ObjectInstance::ObjectInstance(Resource::Handle<ObjectTypeResource> type, DeferComponents) : type_(std::move(type)) {}

void ObjectInstance::CreateComponents()
{
    const ObjectType& objectType = Type();
    components_.reserve(objectType.ComponentCount());
    try {
        for (uint32_t index = 0; index < objectType.ComponentCount(); ++index)
            components_.push_back(objectType.GetComponentType(index).CreateInstance(*this));
    } catch (...) {
        // The destructor does not run for a constructor that throws, so the last-first order has
        // to be kept here.
        DestroyComponents();
        throw;
    }
}

ObjectInstance::~ObjectInstance()
{
    DestroyComponents();
}

void ObjectInstance::DestroyComponents()
{
    while (!components_.empty()) components_.pop_back();
}

Component* ObjectInstance::GetComponent(const char* staticName) const
{
    const int32_t index = Type().FindComponent(staticName);
    // While components are still being made, the type already lists later ones; asking for one of
    // those gives null.
    if (index < 0 || static_cast<uint32_t>(index) >= components_.size()) return nullptr;
    return components_[static_cast<size_t>(index)].get();
}

AnimatedObject::AnimatedObject(Resource::Handle<ObjectTypeResource> type) : ObjectInstance(std::move(type))
{
    for (uint32_t index = 0; index < ComponentCount(); ++index) GetComponent(index).OnCreated();
}

}  // namespace Game
