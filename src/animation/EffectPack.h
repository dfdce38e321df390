// Effect packs: ".epk" files that bundle what makes an animated object look different
// for a while (effect features for its meshes, particle effects on its bone groups,
// further animated objects on its bones), and the EffectPack component that applies
// packs to one object and removes them again, counting how often each is applied.
#pragma once

#include "animation/ClientComponentTypes.h"
#include "animation/ParticleEffect.h"
#include "objects/AnimatedObjectType.h"
#include "shaders/EffectFeature.h"

#include <functional>
#include <istream>
#include <memory>
#include <string>
#include <vector>

namespace Animation {

class ParticleEffects;
class ParticleEffectInstance;

// How a pack obtains what it names; the defaults are the shared getters of the default
// resource manager.
struct EffectPackLoaders {
    std::function<Resource::Handle<ParticleEffect>(const std::wstring&)> particleEffect;
    std::function<Game::AnimatedObjectTypeHandle(const std::wstring&)> objectType;
};
EffectPackLoaders DefaultEffectPackLoaders();

class EffectPackResource : public Resource::LoadedResource {
public:
    struct Effect {
        std::unique_ptr<Renderer::EffectFeature> feature;
        std::string name;
        std::string data;
        bool secondPass = false;
    };
    struct Particle {
        Resource::Handle<ParticleEffect> effect;
        std::string boneGroup;
        std::wstring path;
    };
    struct Attached {
        Game::AnimatedObjectTypeHandle type;
        std::string bone;  // "" follows the whole transform, "*" only the position
        std::wstring path;
    };
    enum class EntryKind { Effect, Particle, Attached };

    EffectPackResource(std::wstring path, Resource::ResourceManager* manager)
        : LoadedResource(std::move(path), manager) {}

    std::vector<Effect> effects;
    std::vector<Particle> particles;
    std::vector<Attached> attached;
    // Every entry in file order: its kind and its index in that kind's list.
    std::vector<std::pair<EntryKind, size_t>> order;
};

// Reads the pack's tokens: "Effect…" (second pass when it ends "SecondPass") with the
// quoted feature name and data, "ParticleEffect" with the quoted bone group and ".pet"
// path, "AttachedObject" with the quoted bone and object type path. Resource::Exception
// named by the pack: "Unable to read effect name", "Unable to read effect data", "No
// such effect NAME", "Unable to read bone group name", "Unable to read particle effect
// name", "Unable to read attached object filename", "Unexpected token TOKEN".
void ReadEffectPack(EffectPackResource& pack, std::wistream& in, const EffectPackLoaders& loaders);
// The manager's pack of that path, else one read from the file (pack, else disk); a
// failure is reported through the error callback and thrown on.
Resource::Handle<EffectPackResource> GetEffectPack(const std::wstring& path,
                                                   Resource::ResourceManager& manager = Resource::GetDefaultResourceManager());

class EffectPackType : public Game::ComponentType {
public:
    static constexpr const char* ComponentName = ComponentNames::EffectPack;

    explicit EffectPackType(Game::ObjectType& owner) : owner_(&owner) {}

    // Applies every pack of the type, in order.
    std::unique_ptr<Game::Component> CreateInstance(Game::ObjectInstance& owner) override;
    // "effect_pack": the pack through GetEffectPack; any other key is refused.
    bool SetString(const std::string& key, const std::wstring& value) override;
    bool ListsSetting(const std::string& key) const override { return key == "effect_pack"; }
    void GetRequiredComponents(std::vector<std::string>& names) const override;
    void Finalise() override;
    void WriteSettings(std::wostream& out, std::string_view name) const override;

    const std::vector<Resource::Handle<EffectPackResource>>& Packs() const { return packs_; }
    int32_t RenderIndex() const { return renderIndex_; }
    int32_t ParticleEffectsIndex() const { return particleEffectsIndex_; }
    int32_t BoneGroupsIndex() const { return boneGroupsIndex_; }

private:
    Game::ObjectType* owner_;
    std::vector<Resource::Handle<EffectPackResource>> packs_;
    int32_t renderIndex_ = -1;
    int32_t particleEffectsIndex_ = -1;
    int32_t boneGroupsIndex_ = -1;
};

class EffectPack : public Game::AnimatedComponent {
public:
    struct Applied {
        Resource::Handle<EffectPackResource> pack;
        uint32_t count = 1;
        std::vector<ParticleEffectInstance*> particles;
        std::vector<std::weak_ptr<Game::AnimatedObject>> attached;
    };

    EffectPack(Game::ObjectInstance& owner, EffectPackType& type);

    // A pack applied already counts once more. Otherwise every bone group and bone it
    // names is found first (std::runtime_error "Unable to add particle effect to bone
    // group named NAME" / "Unable to attach attached object to bone named "NAME"", and
    // nothing is applied); then its effects join the object's AnimatedRender, its
    // particle effects start on their bone groups and its objects are attached.
    static void Apply(EffectPack& component, const Resource::Handle<EffectPackResource>& pack);
    // Counts down; the last removal takes the effects away, stops the particle effects
    // (their particles live out their lives) and detaches the objects. A pack that is
    // not applied is ignored.
    static void Remove(EffectPack& component, const Resource::Handle<EffectPackResource>& pack);

    const std::vector<Applied>& AppliedPacks() const { return applied_; }
    // The running particle effects that packs start on (the ParticleEffects component's),
    // null while the object has none.
    void SetParticleEffects(ParticleEffects* effects) { particleEffects_ = effects; }

private:
    EffectPackType* type_;
    ParticleEffects* particleEffects_ = nullptr;
    std::vector<Applied> applied_;
};

// The object's EffectPack component, or null.
EffectPack* GetEffectPackComponent(const Game::ObjectInstance& object);

}  // namespace Animation
