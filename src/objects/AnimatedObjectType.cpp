// Animated object types, their register and the "ao" registry.
#include "objects/AnimatedObjectType.h"

#include "Resource/Exception.h"
#include "objects/AnimationController.h"
#include "objects/AttachedAnimatedObject.h"
#include "objects/components/Hull.h"
#include "objects/registries/NamedTable.h"
#include "terrain/TileObjectList.h"

#include <array>

namespace Game {

namespace {

// Turns "Metadata/A.ao" into "Metadata/A", the form in which types are entered in the register.
// The match is case-sensitive, so "A.AO" is refused, as is "A.aoc".
std::wstring WithoutExtension(const std::wstring& path)
{
    if (!HasSuffix3(path, L".ao")) throw Resource::Exception(path) << L"Filename must end with .ao";
    return path.substr(0, path.size() - 3);
}

// "AnimationController": a mesh-only type's metadata comes from "amd_table".
class AnimationControllerFactory : public ComponentFactory {
public:
    explicit AnimationControllerFactory(ComponentRegistry& registry) : ComponentFactory(registry) { Register(); }
    std::unique_ptr<ComponentType> Create(ObjectType& owner) const override
    {
        return std::make_unique<AnimationControllerType>(owner);
    }
    const char* Name() const override { return AnimationControllerType::ComponentName; }
    // Sets the metadata only if the table has an entry under this path; other types keep what
    // their own settings give. GetSkinnedMeshObjectType makes such an entry before it loads its
    // type.
    void Configure(ComponentType& type, const std::wstring& path) const override
    {
        if (const auto metadata = FindNamedEntry(path, *table_)) type.SetString("metadata", *metadata);
    }

private:
    NamedTableHandle table_ = GetNamedTable(L"amd_table");
};

// Registers a file-less type and removes it again at the end of the scope, if the
// entry is still the one added.
class ScopedVirtualType {
public:
    // Keeps the path beside the key, so that the destructor can tell its own entry from another
    // one stored under the same key.
    ScopedVirtualType(AnimatedObjectRegister& reg, const std::wstring& path, const std::wstring& parent)
        : reg_(reg), key_(reg.Add(path, parent)), path_(path)
    {
    }
    ~ScopedVirtualType()
    {
        const AnimatedObjectRegister::Entry* entry = reg_.Find(key_);
        // Find has just shown that the key is present, so LowerBound gives the position of that
        // entry and not of a later one.
        if (entry != nullptr && entry->path == path_) reg_.Remove(reg_.LowerBound(key_));
    }
    // Not copyable, since each copy would try to remove the same entry.
    ScopedVirtualType(const ScopedVirtualType&) = delete;
    ScopedVirtualType& operator=(const ScopedVirtualType&) = delete;

private:
    AnimatedObjectRegister& reg_;
    uint32_t key_;
    std::wstring path_;
};

}  // namespace

// The length is checked before substr, because size() - 3 would wrap around for a shorter text.
// For "a.ao" the size is 4, and substr(1) gives ".ao". A suffix of any other length than three
// gives false.
bool HasSuffix3(std::wstring_view text, std::wstring_view suffix)
{
    return suffix.size() == 3 && text.size() >= 3 && text.substr(text.size() - 3) == suffix;
}

// The base gets the full path with its extension, while Load gets the bare one.
AnimatedObjectType::AnimatedObjectType(const std::wstring& path, const TypeRegister& reg) : ObjectType(path)
{
    Load(WithoutExtension(path), reg);
}

// The type is loaded while the resource is being constructed, so a failure raises from here and no
// resource without a type can exist.
AnimatedObjectTypeResource::AnimatedObjectTypeResource(const std::wstring& path, Resource::ResourceManager* manager,
                                                       const TypeRegister& reg)
    : ObjectTypeResource(path, manager), type_(std::make_unique<AnimatedObjectType>(path, reg))
{
}

AnimatedObjectRegisterHandle GetAnimatedObjectRegister()
{
    Resource::ResourceManager& manager = Resource::GetDefaultResourceManager();
    const std::wstring path = AnimatedObjectRegister::DefaultPath;
    return Resource::GetOrLoad<AnimatedObjectRegister>(
        manager, path, [&] { return std::make_unique<AnimatedObjectRegister>(path, &manager); });
}

// The type goes into the given manager, but the register is the default manager's in every case.
// The local handle keeps the register alive while the loader uses it by reference.
AnimatedObjectTypeHandle GetAnimatedObjectTypeResource(const std::wstring& path, Resource::ResourceManager& manager)
{
    const AnimatedObjectRegisterHandle reg = GetAnimatedObjectRegister();
    return Resource::GetOrLoad<AnimatedObjectTypeResource>(
        manager, path, [&] { return std::make_unique<AnimatedObjectTypeResource>(path, &manager, *reg); });
}

// The scoped entries must exist while the type loads and are gone when this returns. Locals end in
// reverse order, so the virtual type leaves the register before the register's handle is released.
// If a type of this aoPath is already loaded, it is returned and fmtPath has no effect.
AnimatedObjectTypeHandle GetFixedMeshObjectType(const std::wstring& fmtPath, const std::wstring& aoPath)
{
    const std::wstring virtualPath = WithoutExtension(aoPath);
    const ScopedNamedEntry mesh(L"fmt_table", virtualPath, fmtPath);
    const AnimatedObjectRegisterHandle reg = GetAnimatedObjectRegister();
    const ScopedVirtualType entry(*reg, virtualPath, L"Metadata/FmtParent");
    return GetAnimatedObjectTypeResource(aoPath, Resource::GetDefaultResourceManager());
}

// The order of the files matters: the first goes to "ast_table", the second to "amd_table" and the
// third to "sm_table", all under aoPath without its extension.
AnimatedObjectTypeHandle GetSkinnedMeshObjectType(const std::wstring& file1, const std::wstring& file2,
                                                  const std::wstring& file3, const std::wstring& aoPath)
{
    const std::wstring virtualPath = WithoutExtension(aoPath);
    const ScopedNamedEntry skeleton(L"ast_table", virtualPath, file1);
    // This is the entry that AnimationControllerFactory::Configure looks up to give the controller
    // its metadata.
    const ScopedNamedEntry metadata(L"amd_table", virtualPath, file2);
    const ScopedNamedEntry mesh(L"sm_table", virtualPath, file3);
    const AnimatedObjectRegisterHandle reg = GetAnimatedObjectRegister();
    const ScopedVirtualType entry(*reg, virtualPath, L"Metadata/Parent");
    return GetAnimatedObjectTypeResource(aoPath, Resource::GetDefaultResourceManager());
}

AnimatedObjectTypeRegistry::AnimatedObjectTypeRegistry()
{
    // Has a factory of its own because it must configure the type from a table; the other two need
    // no such step.
    Emplace<AnimationControllerFactory>();
    Emplace<SimpleComponentFactory<AttachedAnimatedObjectType>>();
    Emplace<SimpleComponentFactory<HullType>>();
}

AnimatedObjectTypeRegistration::AnimatedObjectTypeRegistration(AnimatedObjectRegisterHandle handle)
    : FileKindRegistration(handle, *handle, FileKindSlot::Primary, L"ao")
{
    // The makers capture nothing, so they do not depend on this object's address. They return
    // plain resource handles, which spares the terrain code from knowing the animated types.
    Terrain::SetTileObjectTypeMakers({
        [](const std::wstring& aoPath) -> Resource::ResourceHandle {
            return GetAnimatedObjectTypeResource(aoPath, Resource::GetDefaultResourceManager());
        },
        [](const std::wstring& meshPath, const std::wstring& aoPath) -> Resource::ResourceHandle {
            return GetFixedMeshObjectType(meshPath, aoPath);
        },
        [](const std::array<std::wstring, 3>& files, const std::wstring& aoPath) -> Resource::ResourceHandle {
            // The array's order is the parameter order of GetSkinnedMeshObjectType.
            return GetSkinnedMeshObjectType(files[0], files[1], files[2], aoPath);
        },
    });
}

// The makers are withdrawn first; the base class's destructor runs after this body, so the "ao"
// file kind is still registered until then.
AnimatedObjectTypeRegistration::~AnimatedObjectTypeRegistration()
{
    Terrain::SetTileObjectTypeMakers({});
}

// The caller has to keep the result for as long as animated types are to be loaded, since dropping
// it undoes the registration at once.
std::unique_ptr<AnimatedObjectTypeRegistration> RegisterAnimatedObjectTypes()
{
    return std::make_unique<AnimatedObjectTypeRegistration>();
}

}  // namespace Game
