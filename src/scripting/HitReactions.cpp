// Hit reactions and stuck arrows.
#include "scripting/HitReactions.h"

#include "data/MonsterRules.h"
#include "objects/AttachedAnimatedObject.h"
#include "platform/Bytes.h"
#include "scripting/VisualResources.h"
#include "stats/HitChance.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Game {

// A hit passes through two steps that play nothing themselves: ReadHitDetails decodes the record's
// bytes, and PlanHitReaction combines them with the target's state into a description of effects.
// HitShare gives the percentages that choose blood and element effects by strength. Stuck arrows
// are handled separately: ArrowLocalTransform brings an arrow into a bone's space, and StuckArrows
// keeps arrows oldest first, with only the front one's time running.
std::optional<HitDetails> ReadHitDetails(const HitRecord& record)
{
    // A short record gives no details at all, not a partly filled result; bytes past the needed
    // size are left unread.
    if (record.details.size() < HitDetailsBytes) return std::nullopt;
    Platform::ByteReader in(record.details, L"hit record", Platform::ByteOrder::Big);
    HitDetails hit;
    // Each read moves the reader on, so the order of these lines is the record's layout: two
    // 16-bit values, five signed damage amounts with cold before fire, and one unsigned value.
    hit.flags = in.U16();
    hit.stunDuration = in.U16();
    hit.cold = in.I32();
    hit.fire = in.I32();
    hit.lightning = in.I32();
    hit.chaos = in.I32();
    hit.physical = in.I32();
    hit.unread = in.U32();
    hit.stunSeed = record.sequence;
    hit.target = record.target;
    return hit;
}

uint32_t HitShare(int64_t damage, int64_t divisor)
{
    const auto d = static_cast<uint32_t>(divisor);
    // A target with no pool gets the largest share, which ElementParticle shows as strong.
    if (d == 0) return std::numeric_limits<uint32_t>::max();
    // Unsigned 32-bit division drops the fraction, so 50 of 400 gives 12. The product fits only
    // for damage up to 42,949,672.
    return static_cast<uint32_t>(damage) * 100u / d;
}

std::wstring_view ElementParticle(HitElement element, uint32_t share)
{
    // Strong (89 and more), medium (56 to 88), weak (55 and less). Cold and lightning
    // number their files the other way from fire and chaos.
    static constexpr std::wstring_view files[4][3] = {
        {L"Metadata/Particles/elemental_damages/default_fire_damage3.pet",
         L"Metadata/Particles/elemental_damages/default_fire_damage2.pet",
         L"Metadata/Particles/elemental_damages/default_fire_damage.pet"},
        {L"Metadata/Particles/elemental_damages/default_cold_damage.pet",
         L"Metadata/Particles/elemental_damages/default_cold_damage2.pet",
         L"Metadata/Particles/elemental_damages/default_cold_damage3.pet"},
        {L"Metadata/Particles/elemental_damages/default_lightning_damage.pet",
         L"Metadata/Particles/elemental_damages/default_lightning_damage2.pet",
         L"Metadata/Particles/elemental_damages/default_lightning_damage3.pet"},
        {L"Metadata/Particles/elemental_damages/default_chaos_damage3.pet",
         L"Metadata/Particles/elemental_damages/default_chaos_damage2.pet",
         L"Metadata/Particles/elemental_damages/default_chaos_damage1.pet"},
    };
    const size_t strength = share >= 89 ? 0 : share >= 56 ? 1 : 2;
    // The element's value picks the row, so the table and the enum must keep the same order. A
    // share of 90 takes column 0, 60 takes 1 and 20 takes 2.
    return files[static_cast<size_t>(element)][strength];
}

std::wstring_view ElementSoundGroup(HitElement element)
{
    switch (element) {
    case HitElement::Fire: return L"Audio/Sound Effects/Elemental/Fire$(#).oggSG";
    case HitElement::Cold: return L"Audio/Sound Effects/Elemental/Cold$(#).oggSG";
    case HitElement::Lightning: return HitSoundGroupName(HitSoundGroup::Lightning);
    case HitElement::Chaos: return HitSoundGroupName(HitSoundGroup::ChaosDamage);
    }
    return {};
}

HitReaction PlanHitReaction(const HitDetails& hit, const HitTargetState& target, bool gore)
{
    HitReaction reaction;
    // The first operand widens the sum to 64 bits, so large amounts cannot overflow it. Chaos is
    // left out: a hit of chaos alone has damage 0 and does not count as through, yet still gets
    // its element effect below.
    const int64_t damage = int64_t{hit.physical} + hit.cold + hit.fire + hit.lightning;
    reaction.through = damage > target.energyShield;
    if (hit.stunDuration != 0) {
        // With at least 1 energy shield the stun holds only when the draw from the hit's seed is
        // even; without shield it always holds.
        const bool even = Stats::PMStep(hit.stunSeed) % 2 == 0;
        reaction.stunned = target.energyShield < 1 || even;
    }
    // A duration of 1500 becomes 1.5 seconds. It is filled in even when the stun did not hold, so
    // readers must test stunned first.
    reaction.stunSeconds = static_cast<float>(hit.stunDuration) / 1000.0f;
    reaction.interrupt = reaction.stunned && (hit.flags & HitFlag::NotifyingStun) == 0;
    reaction.notifyingStun = (hit.flags & HitFlag::NotifyingStun) != 0;
    reaction.knockback = (hit.flags & HitFlag::Knockback) != 0;
    const bool quiet = (hit.flags & HitFlag::Quiet) != 0;
    if (reaction.through && target.blood != nullptr) {
        // Only damage beyond the shield counts: 150 against 50 shield and 400 life gives 25. The
        // cap of 1000 keeps the cast in range when zero life yields the largest uint32_t.
        const uint32_t overflow = HitShare(damage - target.energyShield, target.maximumLife);
        reaction.blood = Data::BloodHitEffect(*target.blood, gore, static_cast<int32_t>(std::min(overflow, 1000u)));
    }
    if (reaction.through) {
        reaction.impactSound = !quiet;
        reaction.goreSound = !quiet && gore;
    }
    if (!quiet) reaction.weaponHitEffect = (hit.flags & HitFlag::MainHand) != 0 ? 0 : 1;
    reaction.physicalParticle =
        (hit.flags & HitFlag::PhysicalParticle) != 0 && (hit.flags & HitFlag::Elements) == 0;
    reaction.critical = (hit.flags & HitFlag::Critical) != 0;
    if (reaction.critical && target.blood != nullptr) {
        reaction.criticalParticle = Data::BloodCriticalEffect(*target.blood, gore);
        reaction.criticalSound = Data::BloodCriticalSoundGroup(*target.blood);
    }
    // Elements are measured against shield and life together, while blood uses life alone. With 40
    // shield and 60 life, 60 fire gives a share of 60, the medium file.
    const int64_t pools = int64_t{target.maximumEnergyShield} + target.maximumLife;
    const std::pair<HitElement, int32_t> elements[] = {
        {HitElement::Fire, hit.fire}, {HitElement::Cold, hit.cold}, {HitElement::Lightning, hit.lightning},
        {HitElement::Chaos, hit.chaos}};
    for (const auto& [element, amount] : elements) {
        if (amount == 0) continue;
        reaction.elements.push_back(
            {element, ElementParticle(element, HitShare(amount, pools)), ElementSoundGroup(element)});
    }
    return reaction;
}

Platform::D3DXMATRIX ArrowLocalTransform(const Platform::D3DXMATRIX& arrowWorld, const Platform::D3DXMATRIX& bone,
                                         const Platform::D3DXMATRIX& objectWorld)
{
    Platform::D3DXMATRIX space;
    // Row vectors apply the left matrix first, so this leads from the bone through the object to
    // the world; its inverse brings the arrow back into the bone's space.
    Platform::D3DXMatrixMultiply(&space, &bone, &objectWorld);
    Platform::D3DXMATRIX inverse;
    // A bone flattened by zero scale has no inverse; identity then leaves the arrow's world
    // transform as the local one.
    if (Platform::D3DXMatrixInverse(&inverse, nullptr, &space) == nullptr) Platform::D3DXMatrixIdentity(&inverse);
    Platform::D3DXMATRIX local;
    Platform::D3DXMatrixMultiply(&local, &arrowWorld, &inverse);
    Platform::D3DXVECTOR3 scale;
    Platform::D3DXQUATERNION rotation;
    Platform::D3DXVECTOR3 translation;
    Platform::D3DXMatrixDecompose(&scale, &rotation, &translation, &local);
    const float length = Platform::D3DXVec3Length(&translation);
    if (length <= 5.0f) return local;
    // Limits the distance from the bone to 10: a length of 40 is scaled by 0.25, while 7 keeps its
    // length. Lengths up to 5 returned above, so this never divides by zero.
    const float wanted = std::min(length, 10.0f) / length;
    translation = {translation.x * wanted, translation.y * wanted, translation.z * wanted};
    Platform::D3DXMATRIX s;
    Platform::D3DXMATRIX r;
    Platform::D3DXMATRIX t;
    Platform::D3DXMatrixScaling(&s, scale.x, scale.y, scale.z);
    Platform::D3DXMatrixRotationQuaternion(&r, &rotation);
    Platform::D3DXMatrixTranslation(&t, translation.x, translation.y, translation.z);
    // Scale, rotation, then translation is the order D3DXMatrixDecompose takes apart, so the
    // pieces must be joined the same way.
    Platform::D3DXMatrixMultiply(&local, &s, &r);
    Platform::D3DXMatrixMultiply(&local, &local, &t);
    return local;
}

namespace {

void DetachIfAttached(AttachedAnimatedObject* parent, const std::shared_ptr<AnimatedObject>& arrow)
{
    if (parent != nullptr && arrow && parent->IsAttached(arrow)) parent->Detach(arrow);
}

}  // namespace

void StuckArrows::Attach(AttachedAnimatedObject& parent, std::shared_ptr<AnimatedObject> arrow, int32_t bone,
                         const Platform::D3DXMATRIX& local)
{
    parent.Attach(arrow, bone, &local.m[0][0], true, 1);
    // The new arrow is not listed yet, so dropping the oldest at the limit keeps the list from
    // growing past it.
    if (arrows_.size() >= Limit) {
        DetachIfAttached(&parent, arrows_.front().object);
        arrows_.erase(arrows_.begin());
    }
    float scheduled = 0.0f;
    // Each stored time is a wait that starts after the arrow before it has gone. Were Lifetime 10
    // and the earlier waits 4 and 3, the new arrow would get 3 and so go 10 from now.
    for (const Arrow& earlier : arrows_) scheduled += earlier.time;
    arrows_.push_back({std::move(arrow), Lifetime - scheduled});
}

void StuckArrows::Fade(AttachedAnimatedObject* parent, float elapsed)
{
    if (arrows_.empty()) return;
    arrows_.front().time -= elapsed;
    if (arrows_.front().time > 0.0f) return;
    // The object is moved out before the erase so that it can still be detached afterwards. At
    // most one arrow goes per call.
    const std::shared_ptr<AnimatedObject> arrow = std::move(arrows_.front().object);
    arrows_.erase(arrows_.begin());
    DetachIfAttached(parent, arrow);
}

void StuckArrows::DetachMatching(AttachedAnimatedObject* parent, const ObjectType* type)
{
    std::vector<Arrow> kept;
    for (Arrow& arrow : arrows_) {
        // Types are compared by address. A null type matches every arrow, and an entry without an
        // object is dropped too.
        if (type != nullptr && arrow.object && &arrow.object->Type() != type) {
            kept.push_back(std::move(arrow));
            continue;
        }
        DetachIfAttached(parent, arrow.object);
    }
    // The kept arrows stay oldest first, the order Attach and Fade rely on.
    arrows_ = std::move(kept);
}

}  // namespace Game
