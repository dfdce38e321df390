// Animated object types (".ao" files with their client ".aoc" half): the register
// they are read through, the "ao" component registry, the resource that holds one
// type, and the base of the components of animated objects.
//
// Only what the animation and attachment components need so far: the register has no
// named-entry table and the client's render, mesh, sound and effect components are
// not registered here.
#pragma once

#include "objects/ComponentRegistry.h"
#include "objects/ObjectInstance.h"
#include "objects/ObjectType.h"

#include <memory>
#include <string>

namespace Game {

// Components of animated objects: advanced every tick by the world object that owns
// the animated object.
class AnimatedComponent : public Component {
public:
    using Component::Component;
    virtual void Advance(float elapsed) { (void)elapsed; }
};

class AnimatedObjectType : public ObjectType {
public:
    // The path must end in ".ao" (std::runtime_error "Filename must end with .ao");
    // the files read are the path's ".ao" and ".aoc" through the register.
    AnimatedObjectType(const std::wstring& path, const TypeRegister& reg);
};

class AnimatedObjectTypeResource : public ObjectTypeResource {
public:
    AnimatedObjectTypeResource(const std::wstring& path, Resource::ResourceManager* manager, const TypeRegister& reg);
    ObjectType& Type() const override { return *type_; }

private:
    std::unique_ptr<AnimatedObjectType> type_;
};

using AnimatedObjectTypeHandle = Resource::Handle<AnimatedObjectTypeResource>;

// The same resource as the object type handle that animated objects are made from.
inline Resource::Handle<ObjectTypeResource> AsObjectType(const AnimatedObjectTypeHandle& type)
{
    return Resource::Handle<ObjectTypeResource>(type.Get());
}

class AnimatedObjectRegister : public Resource::LoadedResource, public TypeRegister {
public:
    static constexpr wchar_t DefaultPath[] = L"Metadata/AnimatedObjectRegister";
    AnimatedObjectRegister(const std::wstring& path, Resource::ResourceManager* manager)
        : LoadedResource(path, manager)
    {
    }
};

using AnimatedObjectRegisterHandle = Resource::Handle<AnimatedObjectRegister>;

// The register of the default resource manager, made on first use.
AnimatedObjectRegisterHandle GetAnimatedObjectRegister();

// Found by name or loaded through the animated object register and added; a failure
// is reported through the error callback and raised again.
AnimatedObjectTypeHandle GetAnimatedObjectTypeResource(const std::wstring& path, Resource::ResourceManager& manager);
// The animated object type that shows a bare fixed mesh: the ".ao" path as a virtual
// type derived from "Metadata/FmtParent", entered in the register only while it loads.
AnimatedObjectTypeHandle GetFixedMeshObjectType(const std::wstring& fmtPath, const std::wstring& aoPath);

// The "ao" factories: AnimationController and AttachedAnimatedObject.
class AnimatedObjectTypeRegistry : public ComponentRegistry {
public:
    AnimatedObjectTypeRegistry();
};

// Builds the "ao" registry and makes it the register's primary file kind; the
// destruction undoes it.
class AnimatedObjectTypeRegistration {
public:
    AnimatedObjectTypeRegistration();
    ~AnimatedObjectTypeRegistration();
    AnimatedObjectTypeRegistration(const AnimatedObjectTypeRegistration&) = delete;
    AnimatedObjectTypeRegistration& operator=(const AnimatedObjectTypeRegistration&) = delete;

    AnimatedObjectTypeRegistry& Registry() { return registry_; }

private:
    AnimatedObjectRegisterHandle handle_;
    AnimatedObjectTypeRegistry registry_;
};

std::unique_ptr<AnimatedObjectTypeRegistration> RegisterAnimatedObjectTypes();

}  // namespace Game
