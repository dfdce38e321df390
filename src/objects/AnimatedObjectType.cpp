// Animated object types, their register and the "ao" registry.
#include "objects/AnimatedObjectType.h"

#include "objects/AnimationController.h"
#include "objects/AttachedAnimatedObject.h"

#include <stdexcept>

namespace Game {

namespace {

const std::wstring Extension = L".ao";

std::wstring WithoutExtension(const std::wstring& path)
{
    if (path.size() < Extension.size() || path.compare(path.size() - Extension.size(), Extension.size(), Extension) != 0)
        throw std::runtime_error("Filename must end with .ao");
    return path.substr(0, path.size() - Extension.size());
}

}  // namespace

AnimatedObjectType::AnimatedObjectType(const std::wstring& path, const TypeRegister& reg) : ObjectType(path)
{
    Load(WithoutExtension(path), reg);
}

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

AnimatedObjectTypeHandle GetAnimatedObjectTypeResource(const std::wstring& path, Resource::ResourceManager& manager)
{
    const AnimatedObjectRegisterHandle reg = GetAnimatedObjectRegister();
    return Resource::GetOrLoad<AnimatedObjectTypeResource>(
        manager, path, [&] { return std::make_unique<AnimatedObjectTypeResource>(path, &manager, *reg); });
}

AnimatedObjectTypeHandle GetFixedMeshObjectType(const std::wstring& fmtPath, const std::wstring& aoPath)
{
    (void)fmtPath;
    const AnimatedObjectRegisterHandle reg = GetAnimatedObjectRegister();
    const std::wstring virtualPath = WithoutExtension(aoPath);
    const uint32_t key = reg->Add(virtualPath, L"Metadata/FmtParent");
    struct Entry {
        AnimatedObjectRegister& reg;
        uint32_t key;
        ~Entry() { reg.Remove(reg.LowerBound(key)); }
    } entry{*reg, key};
    return GetAnimatedObjectTypeResource(aoPath, Resource::GetDefaultResourceManager());
}

AnimatedObjectTypeRegistry::AnimatedObjectTypeRegistry()
{
    Emplace<SimpleComponentFactory<AnimationControllerType>>();
    Emplace<SimpleComponentFactory<AttachedAnimatedObjectType>>();
}

AnimatedObjectTypeRegistration::AnimatedObjectTypeRegistration() : handle_(GetAnimatedObjectRegister())
{
    handle_->SetPrimary(L"ao", &registry_);
}

AnimatedObjectTypeRegistration::~AnimatedObjectTypeRegistration()
{
    handle_->SetPrimary(L"", nullptr);
}

std::unique_ptr<AnimatedObjectTypeRegistration> RegisterAnimatedObjectTypes()
{
    return std::make_unique<AnimatedObjectTypeRegistration>();
}

}  // namespace Game
