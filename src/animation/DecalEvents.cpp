// The DecalEvents component.
#include "animation/DecalEvents.h"

#include "Resource/Exception.h"
#include "animation/AnimatedRender.h"
#include "animation/ClientAnimationController.h"
#include "animation/GraphicsResources.h"
#include "app/Random.h"
#include "app/Strings.h"
#include "renderer/terrain/DecalGrid.h"

#include <numbers>
#include <sstream>

namespace Animation {

namespace {

// Searches at the time of the call, because SetString needs the skeleton while settings are still
// being read and cannot count on the index that Finalise stores. Null when there is no such
// component or it is of another class.
const ClientAnimationControllerType* ControllerType(const Game::ObjectType& owner)
{
    const int32_t index = owner.FindComponentByText(ClientAnimationControllerType::ComponentName);
    if (index < 0) return nullptr;
    return dynamic_cast<const ClientAnimationControllerType*>(&owner.GetComponentType(uint32_t(index)));
}

// 256 evenly spaced values from 0 to `span`, both ends included.
float Draw256(float span)
{
    // Dividing by 255 and not 256 is what makes the upper end reachable: a draw of 51 with a span
    // of 10 gives 2, and 255 gives the full 10.
    return float(Utility::RandomBelow(256)) / 255.0f * span;
}

}  // namespace

// Fields are separated by blanks, so no name can contain one: "a.txt mud foot 2.5 0.1" gives atlas
// a.txt, group mud, bone foot, size 2.5 and fade-in 0.1. Text after the fifth field is ignored.
DecalEventValue ParseDecalValue(const std::wstring& value)
{
    std::wistringstream in(value);
    DecalEventValue parsed;
    if (!(in >> parsed.atlas)) throw Resource::Exception(L"") << L"Unable to read decal atlas filename";
    if (!(in >> parsed.group)) throw Resource::Exception(L"") << L"Unable to read decal group name.";
    if (!(in >> parsed.bone)) throw Resource::Exception(L"") << L"Unable to read bone name";
    if (!(in >> parsed.size)) throw Resource::Exception(L"") << L"Unable to read decal size";
    if (!(in >> parsed.fadeInTime)) throw Resource::Exception(L"") << L"Unable to read decal fade in time";
    return parsed;
}

std::unique_ptr<Game::Component> DecalEventsType::CreateInstance(Game::ObjectInstance& owner)
{
    return std::make_unique<DecalEvents>(owner, *this);
}

bool DecalEventsType::SetString(const std::string& key, const std::wstring& value)
{
    // An "animation" line only changes which animation the following time keys belong to; it makes
    // no event itself.
    if (settings_.SetAnimation(key, value)) return true;
    float time = 0;
    if (!settings_.ReadTime(key, time)) return false;
    const DecalEventValue parsed = ParseDecalValue(value);
    // The event is filled in completely before it joins the lists, so an exception from any lookup
    // below drops it and leaves the type unchanged.
    auto event = std::make_unique<DecalEvent>();
    event->kind = DecalEvent::Kind;
    event->time = time;
    event->animation = settings_.CurrentAnimation();
    std::tie(event->atlas, event->group) = Materials::FindGroup(GetMaterialAtlas(parsed.atlas), parsed.group);
    if (event->group == nullptr) throw Resource::Exception(L"") << L"No decal group named " << parsed.group;
    const ClientAnimationControllerType* controller = ControllerType(*owner_);
    const Mesh::AnimatedSkeleton* skeleton = controller ? controller->Skeleton().Get() : nullptr;
    const uint32_t bone = skeleton ? skeleton->FindBone(Utility::NarrowString(parsed.bone)) : 0;
    // FindBone reports a miss with an index outside the bone list, hence the range test. The 0
    // used without a skeleton never gets through, because the null test comes first.
    if (skeleton == nullptr || bone >= skeleton->Bones().size())
        throw Resource::Exception(L"") << L"Bone name doesn't exist. " << parsed.bone;
    event->groupName = parsed.group;
    event->bone = int32_t(bone);
    event->boneName = parsed.bone;
    event->size = parsed.size;
    event->fadeInTime = parsed.fadeInTime;
    // The event is on the heap, so its address stays the same when the pointer moves into events_
    // and when that vector grows.
    settings_.Append(*event);
    events_.push_back(std::move(event));
    return true;
}

void DecalEventsType::Finalise()
{
    renderIndex_ = owner_->FindComponentByText(AnimatedRenderType::ComponentName);
    controllerIndex_ = owner_->FindComponentByText(ClientAnimationControllerType::ComponentName);
}

void DecalEventsType::WriteSettings(std::wostream& out, std::string_view name) const
{
    std::vector<AnimationEventSettings::Line> lines;
    for (const auto& event : events_) {
        std::wostringstream value;
        // The fields go out in the order ParseDecalValue reads them. Group and bone are written
        // from the kept names, as the event otherwise has only a pointer and an index for them.
        value << event->atlas->Name() << L' ' << event->groupName << L' ' << event->boneName << L' ' << event->size
              << L' ' << event->fadeInTime;
        lines.push_back({event->animation, event->time, value.str()});
    }
    settings_.Write(out, name, lines);
}

DecalEvents::DecalEvents(Game::ObjectInstance& owner, DecalEventsType& type)
    : AnimatedComponent(owner), AnimationEventListener(owner), type_(&type)
{
}

void DecalEvents::OnAnimationEvent(const Game::AnimationEventBase& base)
{
    // The kind must be tested before the static_cast below, which does no check of its own.
    if (base.kind != DecalEvent::Kind) return;
    const auto* render = SiblingComponent<AnimatedRender>(Owner(), type_->RenderIndex());
    const auto* pose = SiblingComponent<ClientAnimationController>(Owner(), type_->ControllerIndex());
    Renderer::DecalGrid* target = render ? render->DecalTarget() : nullptr;
    if (target == nullptr || pose == nullptr) return;
    const auto& event = static_cast<const DecalEvent&>(base);
    // The cast turns a negative bone into a huge number, so this one comparison rejects both ends
    // of the range.
    if (uint32_t(event.bone) >= pose->BoneTransforms().size()) return;

    // The three draws are separate statements so that their sequence is fixed; reordering them
    // would give different decals for the same random sequence.
    const float rotation = Draw256(2.0f * std::numbers::pi_v<float>);
    const Platform::D3DXMATRIX bone = pose->GetBoneTransform(uint32_t(event.bone));
    // With row vectors the fourth row of a matrix is its translation, so this is the bone's origin
    // in model space, which the world transform then places in the scene.
    Platform::D3DXVECTOR3 at{bone.m[3][0], bone.m[3][1], bone.m[3][2]};
    Platform::D3DXVec3TransformCoord(&at, &at, &render->GetWorldTransform());
    const float dx = Draw256(10.0f);
    const float dy = Draw256(10.0f);

    Mesh::Decal decal;
    decal.material = Resource::ResourceHandle(event.atlas->material);
    // The decal gets the address of the group's rectangles, not a copy, so the group must outlive
    // the decal's use of them.
    decal.rects = &event.group->rectangles;
    // Each offset runs from 0 to 10, so the decal never lies on the negative side of the bone. The
    // height of the point is not used.
    decal.x = at.x + dx;
    decal.y = at.y + dy;
    decal.size = event.size;
    decal.angle = rotation;
    decal.fadeInTime = event.fadeInTime;
    decal.flip = 0;
    target->AddDecal(decal);
}

}  // namespace Animation
