// What the client components of animated objects share: their static names, the
// factory of a typed component and the sibling lookup.
#pragma once

#include "objects/AnimatedObjectType.h"
#include "objects/types/ComponentRegistry.h"
#include "objects/registries/NamedTable.h"

#include <string>
#include <utility>
#include <vector>

namespace Animation {

// The static names of the client components; sibling lookups pass these very strings.
namespace ComponentNames {
inline constexpr char AnimatedRender[] = "AnimatedRender";
inline constexpr char SkinMesh[] = "SkinMesh";
inline constexpr char SoundEvents[] = "SoundEvents";
inline constexpr char BoneGroups[] = "BoneGroups";
inline constexpr char ParticleEffects[] = "ParticleEffects";
inline constexpr char Lights[] = "Lights";
inline constexpr char BoneGroupTrail[] = "BoneGroupTrail";
inline constexpr char FixedMesh[] = "FixedMesh";
inline constexpr char DecalEvents[] = "DecalEvents";
inline constexpr char EffectPack[] = "EffectPack";
inline constexpr char ScreenShake[] = "ScreenShake";
}  // namespace ComponentNames

// The factory of a client component type that has a class of its own: `Configure` hands
// the type the entry that the named path table holds for the object's path, if any.
template <class Type> class ClientTypeFactory : public Game::ComponentFactory {
public:
    explicit ClientTypeFactory(Game::ComponentRegistry& registry, const wchar_t* table = nullptr)
        : ComponentFactory(registry)
    {
        if (table != nullptr) table_ = Game::GetNamedTable(table);
        Register();
    }
    std::unique_ptr<Game::ComponentType> Create(Game::ObjectType& owner) const override
    {
        return std::make_unique<Type>(owner);
    }
    const char* Name() const override { return Type::ComponentName; }
    void Configure(Game::ComponentType& type, const std::wstring& path) const override
    {
        if constexpr (requires(Type& t, const std::wstring& p) { t.ReplaceFromTable(p); }) {
            if (!table_) return;
            if (const auto entry = Game::FindNamedEntry(path, *table_))
                static_cast<Type&>(type).ReplaceFromTable(*entry);
        } else {
            (void)type, (void)path;
        }
    }

private:
    Game::NamedTableHandle table_;
};

// The component instance at a sibling index, as its class; null for -1 or another class.
template <class T> T* SiblingComponent(const Game::ObjectInstance& object, int32_t index)
{
    if (index < 0 || static_cast<uint32_t>(index) >= object.ComponentCount()) return nullptr;
    return dynamic_cast<T*>(&object.GetComponent(static_cast<uint32_t>(index)));
}

}  // namespace Animation
