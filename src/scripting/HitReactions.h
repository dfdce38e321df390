// What a target shows when an actor's hit lands on it: the hit's fields read from the
// actor's event record, and the reaction they call for (stun, knockback, blood and
// element particles, impact, gore, critical and element sounds, the weapon's hit
// effect). Render plays it; stuck arrows are kept here too.
#pragma once

#include "data/Tables.h"
#include "objects/Actor.h"
#include "platform/gfx/D3DXMath.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Game {

class AnimatedObject;
class AttachedAnimatedObject;

// The fields of one hit.
struct HitDetails {
    int32_t physical = 0;
    int32_t cold = 0;
    int32_t fire = 0;
    int32_t lightning = 0;
    int32_t chaos = 0;
    uint32_t unread = 0;
    uint16_t stunDuration = 0;  // milliseconds, 0 for none
    uint16_t flags = 0;
    uint16_t stunSeed = 0;
    uint32_t target = 0;
};

namespace HitFlag {
// The physical particle is asked for when no element bit is set.
inline constexpr uint16_t PhysicalParticle = 0x0001;
inline constexpr uint16_t Elements = 0x001E;
inline constexpr uint16_t Critical = 0x0020;
// Stuns through the target's notifying stun.
inline constexpr uint16_t NotifyingStun = 0x0040;
// Either bit keeps the weapon's impact sound and hit effect quiet.
inline constexpr uint16_t Quiet = 0x0180;
inline constexpr uint16_t MainHand = 0x0200;
inline constexpr uint16_t Knockback = 0x0800;
}  // namespace HitFlag

// The record's details are its field mask, value 2 (16 bits), values 3 to 7 and value
// 8 (32 bits each), big-endian, as the actor's event records bring them: the mask is
// the hit's flags, value 2 its stun duration, values 3 to 6 its cold, fire, lightning
// and chaos damage, value 7 its physical damage. The target is the record's and the
// stun seed is the action's sequence number. Nothing when the details are shorter.
inline constexpr size_t HitDetailsBytes = 28;
std::optional<HitDetails> ReadHitDetails(const HitRecord& record);

enum class HitElement { Fire, Cold, Lightning, Chaos };

// Damage x 100 / divisor in unsigned 32-bit arithmetic, as the percent shares are
// taken; a divisor of 0 gives the largest share.
uint32_t HitShare(int64_t damage, int64_t divisor);
// The element's particle file for a share of the target's life and energy shield.
std::wstring_view ElementParticle(HitElement element, uint32_t share);
std::wstring_view ElementSoundGroup(HitElement element);

// What the reaction needs to know of the target.
struct HitTargetState {
    int32_t maximumLife = 0;
    int32_t maximumEnergyShield = 0;
    int32_t energyShield = 0;
    const Data::BloodTypes_Row* blood = nullptr;
};

// The reaction a hit calls for, before anything is played.
struct HitReaction {
    struct Element {
        HitElement element;
        std::wstring_view particle;
        std::wstring_view sound;
    };
    // The damage without chaos exceeds the target's energy shield.
    bool through = false;
    // The stun draw passed: the actor is interrupted (kind 4) unless the notifying stun
    // does it.
    bool stunned = false;
    bool interrupt = false;
    bool notifyingStun = false;
    float stunSeconds = 0.0f;
    bool knockback = false;
    std::wstring_view blood;
    bool impactSound = false;
    bool goreSound = false;
    // 0 the main hand's hit effect, 1 the off hand's, -1 none.
    int32_t weaponHitEffect = -1;
    bool physicalParticle = false;
    bool critical = false;
    std::wstring_view criticalParticle;
    std::wstring criticalSound;
    std::vector<Element> elements;
};

HitReaction PlanHitReaction(const HitDetails& hit, const HitTargetState& target, bool gore);

inline constexpr wchar_t PhysicalHitParticle[] = L"Metadata/Particles/elemental_damages/default_phy_damage3.pet";

// The arrows stuck in an object, oldest first: each holds its arrow and the time left
// before it goes (only the oldest's runs down).
class StuckArrows {
public:
    static constexpr size_t Limit = 10;
    static constexpr float Lifetime = 3.0f;

    struct Arrow {
        std::shared_ptr<AnimatedObject> object;
        float time = 0.0f;
    };

    // Attaches the arrow at the bone with the local transform (copied); past the limit
    // the oldest is detached first. The new arrow leaves Lifetime after the others.
    void Attach(AttachedAnimatedObject& parent, std::shared_ptr<AnimatedObject> arrow, int32_t bone,
                const Platform::D3DXMATRIX& local);
    // The oldest arrow's time runs down; at 0 it is detached.
    void Fade(AttachedAnimatedObject* parent, float elapsed);
    // Detaches the arrows of that object type (every arrow with null).
    void DetachMatching(AttachedAnimatedObject* parent, const ObjectType* type);
    void Clear() { arrows_.clear(); }
    const std::vector<Arrow>& Arrows() const { return arrows_; }

private:
    std::vector<Arrow> arrows_;
};

// The arrow's transform in the space of the bone of an object: arrow world x
// inverse(bone x object world), with a translation longer than 5 units cut to 10.
Platform::D3DXMATRIX ArrowLocalTransform(const Platform::D3DXMATRIX& arrowWorld, const Platform::D3DXMATRIX& bone,
                                         const Platform::D3DXMATRIX& objectWorld);

}  // namespace Game
