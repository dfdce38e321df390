// Effect pack files and the EffectPack component.
#include "animation/EffectPack.h"

#include "Resource/Exception.h"
#include "animation/AnimatedRender.h"
#include "animation/BoneGroups.h"
#include "animation/ClientAnimationController.h"
#include "animation/ParticleEffects.h"
#include "app/Strings.h"
#include "file/FileAccess.h"
#include "objects/AttachedAnimatedObject.h"
#include "shaders/EffectFeatureParameters.h"
#include "shaders/EffectFeatureRegistry.h"

#include <algorithm>
#include <stdexcept>

namespace Animation {

namespace {

// Blanks, a double quote, and the text to the next double quote, which must be there.
bool ReadQuoted(std::wistream& in, std::wstring& out)
{
    in >> std::ws;
    // Only peeked at, so a character that is not a quote stays in the stream.
    if (in.peek() != L'"') return false;
    in.get();
    out.clear();
    // Reading by character keeps blanks and line breaks inside the quotes. There is no escape, so
    // a text cannot contain a double quote; two quotes in a row give an empty text, which counts
    // as read.
    for (std::wistream::int_type c = in.get(); c != L'"'; c = in.get()) {
        if (c == std::wistream::traits_type::eof()) return false;
        out.push_back(wchar_t(c));
    }
    return true;
}

// The pack's path names the exception and the caller supplies its message, so each missing field
// reports itself.
std::wstring Quoted(std::wistream& in, const std::wstring& pack, const wchar_t* missing)
{
    std::wstring text;
    if (!ReadQuoted(in, text)) throw Resource::Exception(pack) << missing;
    return text;
}

}  // namespace

// Attached object types always come from the default resource manager, even when GetEffectPack was
// handed another one for the pack.
EffectPackLoaders DefaultEffectPackLoaders()
{
    return {[](const std::wstring& path) { return GetParticleEffect(path); },
            [](const std::wstring& path) {
                return Game::GetAnimatedObjectTypeResource(path, Resource::GetDefaultResourceManager());
            }};
}

// Entries are appended as they are read, so an exception leaves the pack partly filled and the
// caller must discard it. Apart from an empty stream, which gives an empty pack, the text is a
// series of a keyword and two quoted fields.
void ReadEffectPack(EffectPackResource& pack, std::wistream& in, const EffectPackLoaders& loaders)
{
    using Kind = EffectPackResource::EntryKind;
    const std::wstring& path = pack.Name();
    std::wstring token;
    while (in >> token) {
        // Any token beginning with "Effect" is taken here, and one ending in "SecondPass" marks
        // the second pass, as in "EffectSecondPass". "ParticleEffect" does not begin with it and
        // reaches its own branch.
        if (token.size() >= 6 && token.starts_with(L"Effect")) {
            EffectPackResource::Effect effect;
            effect.secondPass = token.size() >= 10 && token.ends_with(L"SecondPass");
            effect.name = Utility::NarrowString(Quoted(in, path, L"Unable to read effect name"));
            effect.data = Utility::NarrowString(Quoted(in, path, L"Unable to read effect data"));
            effect.feature = Renderer::FindEffectFeature(Renderer::GetEffectFeatureRegistry(), effect.name);
            if (!effect.feature) throw Resource::Exception(path) << L"No such effect " << Utility::WidenString(effect.name);
            try {
                // Called while loading so that bad parameter data fails here, with the pack known,
                // and not when the pack is applied.
                Renderer::ReadEffectFeatureParameters(*effect.feature, effect.data);
            } catch (const Resource::Exception&) {
                throw;
            } catch (const std::exception& error) {
                // Other exceptions carry no path, so they are rethrown under the pack's name; a
                // Resource::Exception passes unchanged through the handler above.
                throw Resource::Exception(path) << Utility::WidenString(error.what());
            }
            // The size before the push is the index the effect is about to get. Effect,
            // ParticleEffect, Effect is recorded as effect 0, particle 0, effect 1, which keeps
            // the file's order across the separate lists.
            pack.order.emplace_back(Kind::Effect, pack.effects.size());
            pack.effects.push_back(std::move(effect));
        } else if (token == L"ParticleEffect") {
            EffectPackResource::Particle particle;
            particle.boneGroup = Utility::NarrowString(Quoted(in, path, L"Unable to read bone group name"));
            particle.path = Quoted(in, path, L"Unable to read particle effect name");
            particle.effect = loaders.particleEffect(particle.path);
            pack.order.emplace_back(Kind::Particle, pack.particles.size());
            pack.particles.push_back(std::move(particle));
        } else if (token == L"AttachedObject") {
            // The bone is kept as text, since a pack is not tied to a skeleton; Apply resolves it
            // for each object.
            EffectPackResource::Attached attached;
            attached.bone = Utility::NarrowString(Quoted(in, path, L"Unable to read bone group name"));
            attached.path = Quoted(in, path, L"Unable to read attached object filename");
            attached.type = loaders.objectType(attached.path);
            pack.order.emplace_back(Kind::Attached, pack.attached.size());
            pack.attached.push_back(std::move(attached));
        } else {
            throw Resource::Exception(path) << L"Unexpected token " << token;
        }
    }
}

Resource::Handle<EffectPackResource> GetEffectPack(const std::wstring& path, Resource::ResourceManager& manager)
{
    return Resource::GetOrLoad<EffectPackResource>(manager, path, [&] {
        // Owned here until it is returned, so a pack whose reading fails is destroyed and not
        // handed out.
        auto pack = std::make_unique<EffectPackResource>(path, &manager);
        const std::unique_ptr<File::FileStream> in = File::OpenFileStream(path);
        ReadEffectPack(*pack, *in, DefaultEffectPackLoaders());
        return pack;
    });
}

std::unique_ptr<Game::Component> EffectPackType::CreateInstance(Game::ObjectInstance& owner)
{
    // Apply looks up sibling components in the owner, so those the packs need must exist by now.
    // If it throws, the new instance is destroyed and the exception reaches the caller.
    auto instance = std::make_unique<EffectPack>(owner, *this);
    for (const auto& pack : packs_) EffectPack::Apply(*instance, pack);
    return instance;
}

bool EffectPackType::SetString(const std::string& key, const std::wstring& value)
{
    if (key != "effect_pack") return false;
    // A pack listed twice is stored twice; on an instance it is then applied once with a count of
    // 2.
    packs_.push_back(GetEffectPack(value));
    return true;
}

void EffectPackType::GetRequiredComponents(std::vector<std::string>& names) const
{
    // The skeleton controller and the attachment component are not requested here, though Apply
    // needs the first for a named bone and the second for any attached object.
    names.insert(names.end(), {ComponentNames::AnimatedRender, ComponentNames::ParticleEffects, ComponentNames::BoneGroups});
}

void EffectPackType::Finalise()
{
    renderIndex_ = owner_->FindComponentByText(ComponentNames::AnimatedRender);
    particleEffectsIndex_ = owner_->FindComponentByText(ComponentNames::ParticleEffects);
    boneGroupsIndex_ = owner_->FindComponentByText(ComponentNames::BoneGroups);
}

void EffectPackType::WriteSettings(std::wostream& out, std::string_view name) const
{
    if (packs_.empty()) return;
    std::vector<std::pair<std::string, std::wstring>> lines;
    for (const auto& pack : packs_) lines.emplace_back("effect_pack", pack->Name());
    Game::WriteSettingsBlock(out, name, lines);
}

// The particle effects are borrowed from the sibling component, so they must not be used after it
// is gone. Without that sibling the pointer is not set here, and Apply and Remove test it.
EffectPack::EffectPack(Game::ObjectInstance& owner, EffectPackType& type) : AnimatedComponent(owner), type_(&type)
{
    // The running side of the object's particle effects.
    if (auto* effects = SiblingComponent<ParticleEffectsComponent>(owner, type.ParticleEffectsIndex()))
        particleEffects_ = &effects->Effects();
}

void EffectPack::Apply(EffectPack& component, const Resource::Handle<EffectPackResource>& pack)
{
    // Packs are compared by the resource they point to, not by name.
    const auto same = [&](const Applied& record) { return record.pack.Get() == pack.Get(); };
    if (const auto found = std::find_if(component.applied_.begin(), component.applied_.end(), same);
        found != component.applied_.end()) {
        // A further application only counts, so effects, particles and children are not doubled;
        // Remove counts down the same way.
        ++found->count;
        return;
    }
    const Game::ObjectInstance& owner = component.Owner();
    const EffectPackType& type = *component.type_;

    // Everything the pack names is found before anything is applied, so a pack that
    // cannot be applied leaves the object as it was.
    const auto* groups = SiblingComponent<BoneGroups>(owner, type.BoneGroupsIndex());
    std::vector<int32_t> groupIndices;
    for (const EffectPackResource::Particle& particle : pack->particles) {
        // A missing component is treated like an unknown group, so a pack without particles needs
        // no bone groups at all.
        const int32_t group = groups ? groups->Type().FindBoneGroup(particle.boneGroup) : -1;
        if (group < 0)
            throw std::runtime_error("Unable to add particle effect to bone group named " + particle.boneGroup);
        // One index for each particle in the same order; the loop that adds the effects relies on
        // equal positions.
        groupIndices.push_back(group);
    }
    const auto* controller =
        dynamic_cast<const ClientAnimationController*>(owner.GetComponent(ClientAnimationControllerType::ComponentName));
    auto* attachments =
        dynamic_cast<Game::AttachedAnimatedObject*>(owner.GetComponent(Game::AttachedAnimatedObjectType::ComponentName));
    std::vector<int32_t> bones;
    for (const EffectPackResource::Attached& attached : pack->attached) {
        // An empty name becomes -1 and "*" becomes -2, neither needing a skeleton. -3 marks a name
        // still to be looked up, and if it is left over after the search the bone was not found.
        int32_t bone = attached.bone.empty() ? -1 : attached.bone == "*" ? -2 : int32_t(-3);
        if (bone == -3 && controller != nullptr) {
            const uint32_t found = controller->Skeleton().FindBone(attached.bone);
            if (found < controller->Skeleton().Bones().size()) bone = int32_t(found);
        }
        // This also guarantees that attachments is not null below whenever the pack has attached
        // objects.
        if (bone == -3 || attachments == nullptr)
            throw std::runtime_error("Unable to attach attached object to bone named \"" + attached.bone + "\"");
        bones.push_back(bone);
    }

    Applied record{pack, 1, {}, {}};
    // Without a render component the pack's effects are skipped and the rest is still applied.
    if (auto* render = SiblingComponent<AnimatedRender>(owner, type.RenderIndex()))
        for (const EffectPackResource::Effect& effect : pack->effects) render->AddEffect(*effect.feature, effect.secondPass);
    // Entries without a loaded effect are passed over, so the record can hold fewer instances than
    // the pack has particles, and positions in the two lists need not match.
    if (component.particleEffects_ != nullptr)
        for (size_t i = 0; i < pack->particles.size(); ++i)
            if (pack->particles[i].effect)
                record.particles.push_back(
                    component.particleEffects_->AddEffectOnBoneGroup(groupIndices[i], pack->particles[i].effect));
    // Each application creates new children, so objects that share a pack share only the child's
    // type.
    for (size_t i = 0; i < pack->attached.size(); ++i) {
        auto child = std::make_shared<Game::AnimatedObject>(Game::AsObjectType(pack->attached[i].type));
        attachments->Attach(child, bones[i], nullptr, false, 0);
        record.attached.push_back(child);
    }
    // Recorded last, so a pack counts as applied only after every step above has succeeded.
    component.applied_.push_back(std::move(record));
}

// Takes back one Apply. After two applications the first call lowers the count to 1 and changes
// nothing else; the second undoes the work.
void EffectPack::Remove(EffectPack& component, const Resource::Handle<EffectPackResource>& pack)
{
    const auto found = std::find_if(component.applied_.begin(), component.applied_.end(),
                                    [&](const Applied& record) { return record.pack.Get() == pack.Get(); });
    // Removing a pack that is not applied does nothing.
    if (found == component.applied_.end()) return;
    if (found->count > 1) {
        --found->count;
        return;
    }
    const Game::ObjectInstance& owner = component.Owner();
    if (auto* render = SiblingComponent<AnimatedRender>(owner, component.type_->RenderIndex()))
        for (const EffectPackResource::Effect& effect : pack->effects)
            render->RemoveEffect(*effect.feature, effect.secondPass);
    // An effect that finished by itself is gone from the running list already: only
    // those still running are stopped.
    if (component.particleEffects_ != nullptr)
        for (ParticleEffectInstance* instance : found->particles) {
            // The stored pointer may be stale, so it is only compared with the running instances
            // and is dereferenced after a match. The list is fetched again for each instance,
            // since stopping one may change it.
            const auto& running = component.particleEffects_->PackEffects();
            if (std::any_of(running.begin(), running.end(),
                            [&](const ParticleEffects::PackEffect& e) { return e.instance.get() == instance; }))
                StopParticleEffect(*instance);
        }
    // The record does not keep its children alive: those already destroyed or detached elsewhere
    // are passed over.
    if (auto* attachments =
            dynamic_cast<Game::AttachedAnimatedObject*>(owner.GetComponent(Game::AttachedAnimatedObjectType::ComponentName)))
        for (const auto& weak : found->attached)
            if (const auto child = weak.lock(); child && attachments->IsAttached(child)) attachments->Detach(child);
    // Erased last, because the loops above still read the record's particles and children.
    component.applied_.erase(found);
}

EffectPack* GetEffectPackComponent(const Game::ObjectInstance& object)
{
    // Null when the object has no such component or it is of another class.
    return dynamic_cast<EffectPack*>(object.GetComponent(EffectPackType::ComponentName));
}

}  // namespace Animation
