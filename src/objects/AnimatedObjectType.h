// Animated object types (".ao" files with their client ".aoc" half): the register
// they are read through, the "ao" component registry, the resource that holds one
// type, and the base of the components of animated objects.
// Bare meshes become file-less types through the named tables (NamedTable.h).
#pragma once

#include "objects/types/ComponentRegistry.h"
#include "objects/types/ObjectInstance.h"
#include "objects/types/ObjectType.h"
#include "objects/registries/FileKindRegistration.h"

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
    // The path must end in ".ao", exactly (Resource::Exception named after the path,
    // "Filename must end with .ao"); the files read are the path's ".ao" and ".aoc"
    // through the register.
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
// type derived from "Metadata/FmtParent", entered in the register and in "fmt_table"
// only while it loads.
AnimatedObjectTypeHandle GetFixedMeshObjectType(const std::wstring& fmtPath, const std::wstring& aoPath);
// The same for a skinned mesh of three files (into "ast_table", "amd_table" and
// "sm_table"), derived from "Metadata/Parent".
AnimatedObjectTypeHandle GetSkinnedMeshObjectType(const std::wstring& file1, const std::wstring& file2,
                                                  const std::wstring& file3, const std::wstring& aoPath);
// True when the text has at least three units and ends with exactly those three.
bool HasSuffix3(std::wstring_view text, std::wstring_view suffix);

// The "ao" factories: AnimationController, AttachedAnimatedObject and Hull.
class AnimatedObjectTypeRegistry : public ComponentRegistry {
public:
    AnimatedObjectTypeRegistry();
};

// Builds the "ao" registry and makes it the register's primary file kind, and lets the
// terrain's tile object lists make their objects' animated types through it; the
// destruction undoes both.
class AnimatedObjectTypeRegistration : public FileKindRegistration<AnimatedObjectTypeRegistry> {
public:
    AnimatedObjectTypeRegistration() : AnimatedObjectTypeRegistration(GetAnimatedObjectRegister()) {}
    ~AnimatedObjectTypeRegistration();
    AnimatedObjectTypeRegistration(const AnimatedObjectTypeRegistration&) = delete;
    AnimatedObjectTypeRegistration& operator=(const AnimatedObjectTypeRegistration&) = delete;

private:
    explicit AnimatedObjectTypeRegistration(AnimatedObjectRegisterHandle handle);
};

std::unique_ptr<AnimatedObjectTypeRegistration> RegisterAnimatedObjectTypes();

}  // namespace Game
