// Particle effects of an animated object.
#include "animation/ParticleEffects.h"

#include "Resource/Exception.h"
#include "animation/AnimatedRender.h"
#include "animation/BoneGroups.h"
#include "animation/ClientAnimationController.h"
#include "app/Strings.h"

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <sstream>

namespace Animation {

// Runs the particle effects of an object and reads the settings that describe them.
// ParticleEffectsType turns setting lines into continuous effects and timed events, and hands each
// event to the animation controller type. ParticleEffectsComponent builds one ParticleEffects per
// object and registers it as a listener, so that events come back to it through OnAnimationEvent.
// ParticleEffects owns the running instances and reaches bones and renderer only through
// ParticleEffectsHost, which the component implements over its sibling components. Instances are
// owned here and lent to the renderer by reference, so each is taken out of the renderer before it
// is destroyed.
EffectReference ParseEffectReference(const std::wstring& value)
{
    EffectReference out;
    size_t i = 0;
    while (i < value.size() && std::iswspace(value[i])) ++i;
    const size_t nameStart = i;
    while (i < value.size() && !std::iswspace(value[i])) ++i;
    out.boneGroup = value.substr(nameStart, i - nameStart);
    while (i < value.size() && std::iswspace(value[i])) ++i;
    // A value with nothing after the name leaves i at the end, so the path is empty. Otherwise
    // "hand fx/my fire.pet" followed by a line break gives "hand" and "fx/my fire.pet".
    const size_t end = value.find_first_of(L"\r\n", i);
    out.path = value.substr(i, end == std::wstring::npos ? std::wstring::npos : end - i);
    return out;
}

ParticleEffects::ParticleEffects(ParticleEffectsHost& host, const std::vector<Continuous>& continuous)
    : host_(&host), continuousTypes_(continuous)
{
    // continuous_ keeps one slot for each entry of continuousTypes_, null where Start refused,
    // because Update finds the bone group of an instance by the same index.
    continuous_.resize(continuous.size());
    for (size_t i = 0; i < continuous.size(); ++i) continuous_[i] = Start(continuous[i].boneGroup, continuous[i].effect);
}

ParticleEffects::~ParticleEffects() = default;

// Gives null for an unknown group or an empty effect, which callers treat as nothing to start. No
// camera is passed on, so an effect holding a CameraFrustumPlaneEmitter makes
// CreateParticleEmitter throw.
std::unique_ptr<ParticleEffectInstance> ParticleEffects::Start(int32_t boneGroup,
                                                               const Resource::Handle<ParticleEffect>& effect)
{
    // The sign is tested first because a negative group cast to size_t would become a huge number.
    if (boneGroup < 0 || size_t(boneGroup) >= host_->BoneGroupCount() || !effect) return nullptr;
    return CreateParticleEffectInstance(effect, host_->BoneGroupPoints(boneGroup), nullptr);
}

void ParticleEffects::OnAnimationStarted(const Game::AnimationPlayState&, bool)
{
    // Only event effects are touched; pack, bone and continuous effects run on across an animation
    // change. Stopped entries stay in the list until UpdateAndDrop finds them finished.
    for (EventEffect& e : eventEffects_)
        if (HasInfiniteEmitter(*e.instance)) StopParticleEffect(*e.instance);
}

void ParticleEffects::OnAnimationEvent(const Game::AnimationEventBase& base)
{
    // The kind has to be tested before the cast, since the listener is handed the base type and
    // only this kind is a ParticleEvent.
    if (base.kind != ParticleEvent::Kind) return;
    const auto& event = static_cast<const ParticleEvent&>(base);
    if (!event.effect) return;
    // One infinite template is enough to make the whole effect count as looping, the same test as
    // HasInfiniteEmitter makes on a running instance.
    const bool looping = std::any_of(event.effect->Templates().begin(), event.effect->Templates().end(),
                                     [](const ParticleTemplate& t) { return t.isInfinite; });
    // Entries are matched by the address of the event, so two events that name the same looping
    // effect each get their own instance. Effects without an infinite emitter skip this and may
    // overlap themselves.
    if (looping)
        for (const EventEffect& e : eventEffects_)
            if (e.event == &event) return;  // a looping effect is not started twice
    auto instance = Start(event.boneGroup, event.effect);
    if (!instance) return;
    // The renderer gets a reference to the heap object, which stays where it is when the
    // unique_ptr moves into the list or the list grows.
    host_->AddParticleEffect(*instance);
    eventEffects_.push_back({&event, event.boneGroup, std::move(instance)});
}

// The returned pointer is borrowed: it is good until Update drops the finished effect or this
// object is destroyed. Null means that nothing was started.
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
    // The target is turned into object space once, at the start. With the object moved by (10, 0,
    // 0), a world target of (12, 0, 0) is kept as (2, 0, 0). A world matrix without an inverse
    // leaves the world point as it is.
    if (Platform::D3DXMatrixInverse(&inverse, nullptr, &world)) Platform::D3DXVec3TransformCoord(&local, &worldTarget, &inverse);
    // The bone comes first and the target second, the order in which PointEmitter reads an origin
    // and the point to aim at. Update must pass them in the same order.
    auto instance = CreateParticleEffectInstance(effect, {host_->BonePosition(bone), local}, nullptr);
    host_->AddParticleEffect(*instance);
    boneEffects_.push_back({local, bone, std::move(instance)});
}

template <class List, class Points>
void ParticleEffects::UpdateAndDrop(List& list, float dt, const D3DXMATRIX& world, Points&& points)
{
    // The index moves on only when the entry stays: after an erase the next entry has slid into
    // place i and would otherwise miss its update.
    for (size_t i = 0; i < list.size();) {
        ParticleEffectInstance& instance = *list[i].instance;
        UpdateParticleEffect(instance, points(list[i]), world, dt);
        if (IsParticleEffectFinished(instance)) {
            // This must come before the erase, which destroys the instance the renderer still
            // refers to.
            host_->RemoveParticleEffect(instance);
            list.erase(list.begin() + long(i));
        } else {
            ++i;
        }
    }
}

void ParticleEffects::EndContinuousEffects()
{
    // Slots whose bone group did not exist are null and were not started.
    for (const auto& effect : continuous_)
        if (effect) host_->RemoveParticleEffect(*effect);
    // continuousTypes_ keeps its entries; Update counts by continuous_, so it finds nothing to
    // move afterwards.
    continuous_.clear();
}

void ParticleEffects::Update(float dt)
{
    // Read once, so that all effects of this frame are placed with the same transform.
    const D3DXMATRIX world = host_->WorldTransform();
    // Continuous effects are moved but not tested for their end, so a finished one keeps its slot
    // and the indices stay matched.
    for (size_t i = 0; i < continuous_.size(); ++i)
        if (continuous_[i])
            UpdateParticleEffect(*continuous_[i], host_->BoneGroupPoints(continuousTypes_[i].boneGroup), world, dt);
    const auto groupPoints = [&](const auto& e) { return host_->BoneGroupPoints(e.boneGroup); };
    UpdateAndDrop(eventEffects_, dt, world, groupPoints);
    UpdateAndDrop(packEffects_, dt, world, groupPoints);
    // The bone is read again each frame while the target stays as stored, so the line between them
    // follows the skeleton.
    UpdateAndDrop(boneEffects_, dt, world, [&](const BoneEffect& e) {
        return std::vector<D3DXVECTOR3>{host_->BonePosition(e.bone), e.target};
    });
}

ParticleEffectsType::ParticleEffectsType(Game::ObjectType& owner) : owner_(&owner)
{
    animationControllerIndex = owner.FindComponent(Game::AnimationControllerType::ComponentName);
    boneGroupsIndex = owner.FindComponent(ComponentNames::BoneGroups);
    animatedRenderIndex = owner.FindComponent(ComponentNames::AnimatedRender);
    clientAnimationControllerIndex = owner.FindComponent(ClientAnimationControllerType::ComponentName);
}

ParticleEffectsType::~ParticleEffectsType() = default;

std::unique_ptr<Game::Component> ParticleEffectsType::CreateInstance(Game::ObjectInstance& owner)
{
    return std::make_unique<ParticleEffectsComponent>(owner, *this);
}

void ParticleEffectsType::GetRequiredComponents(std::vector<std::string>& names) const
{
    names.emplace_back(ComponentNames::BoneGroups);
    names.emplace_back(ComponentNames::AnimatedRender);
}

int32_t ParticleEffectsType::FindBoneGroup(const std::wstring& name) const
{
    if (boneGroupsIndex < 0) return -1;
    // The cast relies on the index having been found under the BoneGroups name in the constructor.
    const auto& groups = static_cast<const BoneGroupsType&>(owner_->GetComponentType(uint32_t(boneGroupsIndex)));
    return groups.FindBoneGroup(Utility::NarrowString(name));
}

std::pair<int32_t, Resource::Handle<ParticleEffect>> ParticleEffectsType::ReadReference(const std::wstring& value) const
{
    const EffectReference reference = ParseEffectReference(value);
    const int32_t group = FindBoneGroup(reference.boneGroup);
    // Thrown before the effect is loaded, so a wrong group name is reported without reading the
    // file.
    if (group < 0) throw Resource::Exception(L"") << L"No bone group with name " << reference.boneGroup;
    return {group, GetParticleEffect(reference.path)};
}

bool ParticleEffectsType::SetString(const std::string& key, const std::wstring& value)
{
    if (key == "continuous_effect") {
        // ReadReference may throw, and does so before either list grows; continuous_ and
        // continuousGroupNames_ therefore stay the same length, as WriteSettings needs.
        auto [group, effect] = ReadReference(value);
        continuous_.push_back({group, std::move(effect)});
        continuousGroupNames_.push_back(ParseEffectReference(value).boneGroup);
        return true;
    }
    Game::AnimationControllerType* controller = Game::GetAnimationControllerType(*owner_);
    if (key == "animation") {
        const int32_t index = controller != nullptr ? controller->FindAnimation(Utility::NarrowString(value)) : -1;
        // A failed lookup throws before the current animation is changed. Without a controller
        // type every name fails here.
        if (index < 0)
            throw Resource::Exception(L"") << value << L" animation not found when setting particle effects.";
        currentAnimation_ = index;
        currentAnimationName_ = value;
        return true;
    }
    float time = 0;
    // Leading blanks are skipped by the conversion, so the tab that WriteSettings puts before a
    // time does no harm when the line is read back.
    if (std::sscanf(key.c_str(), "%f", &time) != 1) return false;
    if (currentAnimation_ < 0) throw Resource::Exception(L"") << L"No current animation set";
    auto [group, effect] = ReadReference(value);
    auto event = std::make_unique<ParticleEvent>();
    event->kind = ParticleEvent::Kind;
    event->time = time;
    event->boneGroup = group;
    event->animation = currentAnimation_;
    event->effect = std::move(effect);
    // The controller type gets a plain pointer, while events_ keeps ownership. The event lives on
    // the heap, so moving its unique_ptr into the list does not change that address.
    if (controller != nullptr) controller->AppendEvent(uint32_t(currentAnimation_), event.get());
    events_.push_back(std::move(event));
    // Kept in step with events_, one pair for each event, so that the settings can be written with
    // the names as they were read.
    eventNames_.emplace_back(currentAnimationName_, ParseEffectReference(value).boneGroup);
    return true;
}

void ParticleEffectsType::WriteSettings(std::wostream& out, std::string_view name) const
{
    if (continuous_.empty() && events_.empty()) return;
    std::vector<std::pair<std::string, std::wstring>> lines;
    for (size_t i = 0; i < continuous_.size(); ++i)
        lines.emplace_back("continuous_effect", continuousGroupNames_[i] + L" " + continuous_[i].effect->Name());
    if (Game::GetAnimationControllerType(*owner_) != nullptr) {
        int32_t previous = -1;
        for (size_t i = 0; i < events_.size(); ++i) {
            const ParticleEvent& event = *events_[i];
            // An animation line is written only where the animation changes from one event to the
            // next. Events of animations 3, 3, 5 give two such lines; 3, 5, 3 give three, which
            // keeps the order read.
            if (i == 0 || event.animation != previous) lines.emplace_back("animation", eventNames_[i].first);
            previous = event.animation;
            // Event lines sit one tab deeper than the animation they belong to.
            std::ostringstream time;
            // The stream's default precision gives six significant digits, so a time of 0.1234567
            // is written as 0.123457.
            time << event.time;
            lines.emplace_back("\t" + time.str(), eventNames_[i].second + L" " + event.effect->Name());
        }
    }
    Game::WriteSettingsBlock(out, name, lines);
}

ParticleEffectsComponent::ParticleEffectsComponent(Game::ObjectInstance& owner, ParticleEffectsType& type)
    : AnimatedComponent(owner), type_(&type)
{
    controller_ = SiblingComponent<Game::AnimationController>(owner, type.animationControllerIndex);
    const auto start = [&] {
        // The base is private, so this conversion works only inside the class. type_ is set
        // already, which matters because the ParticleEffects constructor calls back for group
        // counts and points.
        ParticleEffectsHost& host = *this;
        effects_ = std::make_unique<ParticleEffects>(host, type.ContinuousEffects());
    };
    // The change has to have run by the time ApplyChange returns, since effects_ is handed to the
    // controller right after.
    if (auto* render = SiblingComponent<AnimatedRender>(owner, type.animatedRenderIndex)) render->ApplyChange(start);
    else start();
    if (controller_ != nullptr) controller_->AddListener(effects_.get());
}

ParticleEffectsComponent::~ParticleEffectsComponent()
{
    // Done in the body because effects_ is destroyed after it; the controller must not be left
    // holding a dead listener.
    if (controller_ != nullptr) controller_->RemoveListener(effects_.get());
    // The renderer's draw calls read the emitters' buffers: they go first.
    if (auto* render = SiblingComponent<AnimatedRender>(Owner(), type_->animatedRenderIndex))
        render->ClearParticleEffects();
}

size_t ParticleEffectsComponent::BoneGroupCount() const
{
    const auto* groups = SiblingComponent<BoneGroups>(Owner(), type_->boneGroupsIndex);
    // A negative count is raised to 0 before the cast, and a missing sibling also gives 0, so
    // Start refuses every group.
    return groups != nullptr ? size_t(std::max(groups->GetCount(), 0)) : 0;
}

std::vector<D3DXVECTOR3> ParticleEffectsComponent::BoneGroupPoints(int32_t group) const
{
    const auto* groups = SiblingComponent<BoneGroups>(Owner(), type_->boneGroupsIndex);
    // With no points the shapes built on bones emit nothing, but particles already alive go on.
    return groups != nullptr ? groups->GetPoints(group) : std::vector<D3DXVECTOR3>{};
}

D3DXMATRIX ParticleEffectsComponent::WorldTransform() const
{
    if (const auto* render = SiblingComponent<AnimatedRender>(Owner(), type_->animatedRenderIndex))
        return render->GetWorldTransform();
    // Without a renderer, object space and world space are taken to be the same.
    D3DXMATRIX identity;
    Platform::D3DXMatrixIdentity(&identity);
    return identity;
}

D3DXVECTOR3 ParticleEffectsComponent::BonePosition(int32_t bone) const
{
    const auto* controller =
        SiblingComponent<ClientAnimationController>(Owner(), type_->clientAnimationControllerIndex);
    if (controller == nullptr || bone < 0 || size_t(bone) >= controller->BoneTransforms().size()) return {0, 0, 0};
    const D3DXMATRIX m = controller->GetBoneTransform(uint32_t(bone));
    // The translation is the fourth row, as D3DX matrices multiply row vectors.
    return {m.m[3][0], m.m[3][1], m.m[3][2]};
}

void ParticleEffectsComponent::AddParticleEffect(ParticleEffectInstance& effect)
{
    // Without a renderer this does nothing; the effect is still updated and dropped by
    // ParticleEffects.
    if (auto* render = SiblingComponent<AnimatedRender>(Owner(), type_->animatedRenderIndex))
        render->AddParticleEffect(effect);
}

void ParticleEffectsComponent::RemoveParticleEffect(ParticleEffectInstance& effect)
{
    if (auto* render = SiblingComponent<AnimatedRender>(Owner(), type_->animatedRenderIndex))
        render->RemoveParticleEffect(effect);
}

}  // namespace Animation
