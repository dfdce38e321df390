// What the client components of animated objects share: their static names, the
// factory of a typed component and the sibling lookup; and the component types whose
// behaviour is not built yet (sounds, decals, effect packs, screen shakes):
// each accepts the keys of its component, keeps them as text and writes them back in
// its block. The object's instance of such a type does nothing.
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

// What a component's block may hold.
struct ClientComponentShape {
    // The factory's static name.
    const char* name;
    // Keys taken as they stand; each may repeat.
    std::vector<std::string> keys;
    // "animation" names an animation of the object's controller; the keys that follow
    // are times whose values belong to it. The noun ends the not-found message.
    const wchar_t* eventNoun = nullptr;
    std::vector<std::string> required;
};

class ClientComponentType : public Game::ComponentType {
public:
    ClientComponentType(Game::ObjectType& owner, const ClientComponentShape& shape) : owner_(&owner), shape_(&shape) {}

    std::unique_ptr<Game::Component> CreateInstance(Game::ObjectInstance& owner) override;
    // Raises Resource::Exception (empty name) for an unknown animation ("NAME animation
    // not found when setting NOUN.") and a time before any animation ("No current
    // animation set").
    bool SetString(const std::string& key, const std::wstring& value) override;
    void GetRequiredComponents(std::vector<std::string>& names) const override;
    void WriteSettings(std::wostream& out, std::string_view name) const override;

    const ClientComponentShape& Shape() const { return *shape_; }

private:
    struct Event {
        std::wstring animation;
        float time;
        std::wstring value;
    };

    Game::ObjectType* owner_;
    const ClientComponentShape* shape_;
    std::vector<std::pair<std::string, std::wstring>> settings_;
    std::wstring currentAnimation_;
    bool haveAnimation_ = false;
    std::vector<Event> events_;
};

// The factory of one shape.
class ClientComponentFactory : public Game::ComponentFactory {
public:
    ClientComponentFactory(Game::ComponentRegistry& registry, const ClientComponentShape& shape);
    std::unique_ptr<Game::ComponentType> Create(Game::ObjectType& owner) const override;
    const char* Name() const override { return shape_->name; }
    void Configure(Game::ComponentType&, const std::wstring&) const override {}

private:
    const ClientComponentShape* shape_;
};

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

// The shapes by name, in registration order.
const std::vector<ClientComponentShape>& ClientComponentShapes();
const ClientComponentShape& FindClientComponentShape(std::string_view name);

}  // namespace Animation
