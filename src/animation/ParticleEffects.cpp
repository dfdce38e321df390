// Particle effects of an animated object.
#include "animation/ParticleEffects.h"

#include <algorithm>
#include <cwctype>

namespace Animation {

EffectReference ParseEffectReference(const std::wstring& value)
{
    EffectReference out;
    size_t i = 0;
    while (i < value.size() && std::iswspace(value[i])) ++i;
    const size_t nameStart = i;
    while (i < value.size() && !std::iswspace(value[i])) ++i;
    out.boneGroup = value.substr(nameStart, i - nameStart);
    while (i < value.size() && std::iswspace(value[i])) ++i;
    const size_t end = value.find_first_of(L"\r\n", i);
    out.path = value.substr(i, end == std::wstring::npos ? std::wstring::npos : end - i);
    return out;
}

ParticleEffects::ParticleEffects(ParticleEffectsHost& host, const std::vector<Continuous>& continuous)
    : host_(&host), continuousTypes_(continuous)
{
    continuous_.resize(continuous.size());
    for (size_t i = 0; i < continuous.size(); ++i) continuous_[i] = Start(continuous[i].boneGroup, continuous[i].effect);
}

ParticleEffects::~ParticleEffects() = default;

std::unique_ptr<ParticleEffectInstance> ParticleEffects::Start(int32_t boneGroup,
                                                               const Resource::Handle<ParticleEffect>& effect)
{
    if (boneGroup < 0 || size_t(boneGroup) >= host_->BoneGroupCount() || !effect) return nullptr;
    return CreateParticleEffectInstance(effect, host_->BoneGroupPoints(boneGroup), nullptr);
}

void ParticleEffects::OnAnimationStarted(const Game::AnimationPlayState&, bool)
{
    for (EventEffect& e : eventEffects_)
        if (HasInfiniteEmitter(*e.instance)) StopParticleEffect(*e.instance);
}

void ParticleEffects::OnAnimationEvent(const Game::AnimationEventBase& base)
{
    if (base.kind != ParticleEvent::Kind) return;
    const auto& event = static_cast<const ParticleEvent&>(base);
    if (!event.effect) return;
    const bool looping = std::any_of(event.effect->Templates().begin(), event.effect->Templates().end(),
                                     [](const ParticleTemplate& t) { return t.isInfinite; });
    if (looping)
        for (const EventEffect& e : eventEffects_)
            if (e.event == &event) return;  // a looping effect is not started twice
    auto instance = Start(event.boneGroup, event.effect);
    if (!instance) return;
    host_->AddParticleEffect(*instance);
    eventEffects_.push_back({&event, event.boneGroup, std::move(instance)});
}

ParticleEffectInstance* ParticleEffects::AddEffectOnBoneGroup(int32_t boneGroup, Resource::Handle<ParticleEffect> effect)
{
    auto instance = Start(boneGroup, effect);
    if (!instance) return nullptr;
    host_->AddParticleEffect(*instance);
    packEffects_.push_back({boneGroup, std::move(instance)});
    return packEffects_.back().instance.get();
}

void ParticleEffects::SpawnAtBone(int32_t bone, Resource::Handle<ParticleEffect> effect, const D3DXVECTOR3& worldTarget)
{
    D3DXMATRIX world = host_->WorldTransform(), inverse;
    D3DXVECTOR3 local = worldTarget;
    if (Platform::D3DXMatrixInverse(&inverse, nullptr, &world)) Platform::D3DXVec3TransformCoord(&local, &worldTarget, &inverse);
    auto instance = CreateParticleEffectInstance(effect, {host_->BonePosition(bone), local}, nullptr);
    host_->AddParticleEffect(*instance);
    boneEffects_.push_back({local, bone, std::move(instance)});
}

template <class List, class Points>
void ParticleEffects::UpdateAndDrop(List& list, float dt, const D3DXMATRIX& world, Points&& points)
{
    for (size_t i = 0; i < list.size();) {
        ParticleEffectInstance& instance = *list[i].instance;
        UpdateParticleEffect(instance, points(list[i]), world, dt);
        if (IsParticleEffectFinished(instance)) {
            host_->RemoveParticleEffect(instance);
            list.erase(list.begin() + long(i));
        } else {
            ++i;
        }
    }
}

void ParticleEffects::Update(float dt)
{
    const D3DXMATRIX world = host_->WorldTransform();
    for (size_t i = 0; i < continuous_.size(); ++i)
        if (continuous_[i])
            UpdateParticleEffect(*continuous_[i], host_->BoneGroupPoints(continuousTypes_[i].boneGroup), world, dt);
    const auto groupPoints = [&](const auto& e) { return host_->BoneGroupPoints(e.boneGroup); };
    UpdateAndDrop(eventEffects_, dt, world, groupPoints);
    UpdateAndDrop(packEffects_, dt, world, groupPoints);
    UpdateAndDrop(boneEffects_, dt, world, [&](const BoneEffect& e) {
        return std::vector<D3DXVECTOR3>{host_->BonePosition(e.bone), e.target};
    });
}

}  // namespace Animation
