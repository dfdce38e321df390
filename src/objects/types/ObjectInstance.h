// Object instances: an object type's handle plus one component per component type,
// and the resources that hold object types.
#pragma once

#include "Resource/ResourceManager.h"
#include "objects/types/ObjectType.h"

#include <memory>
#include <vector>

namespace Game {

// A resource that holds one object type (world object types, animated object types,
// item types).
class ObjectTypeResource : public Resource::LoadedResource {
public:
    using Resource::LoadedResource::LoadedResource;
    virtual ObjectType& Type() const = 0;
};

class ObjectInstance {
public:
    // Copies the handle, then makes component 0, 1, ... in order, each knowing only its
    // owner. When one raises, the components made so far go, last first, and the
    // error passes on.
    explicit ObjectInstance(Resource::Handle<ObjectTypeResource> type);
    // Components go last first, then the type handle.
    virtual ~ObjectInstance();
    ObjectInstance(const ObjectInstance&) = delete;
    ObjectInstance& operator=(const ObjectInstance&) = delete;

    ObjectType& Type() const { return type_->Type(); }
    const Resource::Handle<ObjectTypeResource>& TypeHandle() const { return type_; }
    uint32_t ComponentCount() const { return static_cast<uint32_t>(components_.size()); }
    Component& GetComponent(uint32_t index) const { return *components_.at(index); }
    // By the factory's own static name string (compared by address); null when the
    // type has no such component.
    Component* GetComponent(const char* staticName) const;

protected:
    // For a derived object whose components must see it whole (their constructors
    // may ask what the owner is): only the handle is copied, and the derived
    // constructor calls CreateComponents itself.
    struct DeferComponents {};
    ObjectInstance(Resource::Handle<ObjectTypeResource> type, DeferComponents);
    void CreateComponents();

private:
    void DestroyComponents();

    Resource::Handle<ObjectTypeResource> type_;
    std::vector<std::unique_ptr<Component>> components_;
};

// An instance of an animated object type; components learn that the object is
// complete through Component::OnCreated.
class AnimatedObject : public ObjectInstance {
public:
    explicit AnimatedObject(Resource::Handle<ObjectTypeResource> type);
};

}  // namespace Game
