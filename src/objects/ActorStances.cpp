// Stances and animation choice of the actor: clips by kind, stance and position,
// stretching to a duration, stance switching with the wielded items, reactions to
// stat and inventory changes, the run speed and knock-back.
#include "objects/ActorStances.h"

#include "app/Random.h"
#include "objects/Actor.h"
#include "objects/ActorAnimationFile.h"
#include "objects/Positioned.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

namespace Game {

namespace {

// Indexed by item class id 0 to 38. One-hand axes, maces and sceptres share the
// one-hand sword stances; two-hand axes the two-hand mace ones.
constexpr std::array<std::wstring_view, 39> StancePrefixes = {
    L"", L"", L"", L"", L"", L"", L"", L"Claw", L"Dagger", L"Wand", L"OneHandSword", L"OneHandSwordThrusting",
    L"OneHandSword", L"OneHandSword", L"Bow", L"Staff", L"TwoHandSword", L"TwoHandMace", L"TwoHandMace", L"", L"",
    L"Quiver", L"", L"", L"", L"", L"", L"Shield", L"", L"", L"", L"", L"", L"OneHandSword", L"", L"", L"", L"",
    L""};

// These two ids must match the positions of L"Bow" and L"Wand" in StancePrefixes.
constexpr uint32_t BowKind = 14;
constexpr uint32_t WandKind = 9;
constexpr float KnockBackSpeed = 37.5f;

bool IsBowOrWand(uint32_t kind) { return kind == BowKind || kind == WandKind; }

}  // namespace

// An id outside the table gives an empty prefix, as do the classes in it that have no stance of
// their own.
std::wstring_view StancePrefix(int32_t itemClass)
{
    if (itemClass < 0 || static_cast<size_t>(itemClass) >= StancePrefixes.size()) return {};
    return StancePrefixes[static_cast<size_t>(itemClass)];
}

// Joins main-hand prefix, off-hand prefix and town suffix, in that order; a negative class means
// an empty hand. Classes 14 and 21 give "BowQuiver", and 10 with 27 in town gives
// "OneHandSwordShieldTown". Stance names in the animation files must match these exactly.
std::wstring WeaponStanceName(int32_t mainHandClass, int32_t offHandClass, bool inTown)
{
    if (mainHandClass < 0 && offHandClass < 0) return inTown ? L"Town" : L"default";
    std::wstring name;
    if (mainHandClass >= 0) name += StancePrefix(mainHandClass);
    if (offHandClass >= 0) name += StancePrefix(offHandClass);
    if (inTown) name += L"Town";
    return name;
}

// A kind past the table counts as not blending instead of indexing out of bounds.
bool AnimationKindBlends(uint32_t kind)
{
    return kind < AnimationKindCount && AnimationKinds()[kind].blends;
}

bool AnimationKindKeepsSpeed(uint32_t kind)
{
    return kind < AnimationKindCount && AnimationKinds()[kind].keepsSpeed;
}

namespace {

// The stances of a loaded actor animation file, kept alive by its handle.
class FileStances : public ActorStances {
public:
    explicit FileStances(ActorAnimationDataHandle data) : data_(std::move(data)) {}
    uint32_t StanceCount() const override { return static_cast<uint32_t>(data_->stances.size()); }
    uint32_t FindStance(std::wstring_view name) const override { return data_->FindStance(name); }
    const std::vector<int32_t>& Clips(uint32_t stance, uint32_t kind) const override
    {
        // Both lookups throw on a bad index, so Actor::KindClips checks stance and kind first. The
        // returned reference points into the loaded data and is valid while that data stays
        // loaded.
        return data_->stances.at(stance)->kinds.at(kind).animationIndices;
    }
    float MovementSpeed(uint32_t stance) const override { return data_->stances.at(stance)->movementSpeed; }
    // Unlike Clips, this answers an out-of-range stance or kind with null.
    const StanceAnimation* KindRecord(uint32_t stance, uint32_t kind) const
    {
        if (stance >= data_->stances.size() || kind >= AnimationKindCount) return nullptr;
        return &data_->stances[stance]->kinds[kind];
    }

private:
    ActorAnimationDataHandle data_;
};

}  // namespace

std::shared_ptr<const ActorStances> LoadActorStances(const std::wstring& path, Resource::ResourceManager& manager)
{
    return std::make_shared<FileStances>(GetActorAnimationData(path, manager));
}

// Maps the first draw of a generator seeded with the given value onto 0 to count - 1, so equal
// seeds and counts pick equal positions. Dividing by 2^32, the size of the generator's range,
// scales the draw: with count 3, a draw of 2147483648 gives 1.5 and so position 1.
uint32_t SeededPosition(uint32_t seed, uint32_t count)
{
    if (count == 0) return 0;
    std::mt19937 generator(seed);
    const double u = static_cast<double>(generator());
    const auto position = static_cast<uint32_t>(std::floor(u * static_cast<double>(count) / 4294967296.0));
    return std::min(position, count - 1);
}

// Gives the clip list of a kind in the current stance, or null when the type has no stances or
// either index is out of range. The result belongs to the stance held at the time of the call, so
// fetch it again after a stance change.
const std::vector<int32_t>* Actor::KindClips(uint32_t kind) const
{
    const ActorStances* stances = type_->stances.get();
    if (!stances || kind >= ActorKind::Count || stance_ >= stances->StanceCount()) return nullptr;
    return &stances->Clips(stance_, kind);
}

// Only stances loaded from a file have these records. Another ActorStances implementation, or a
// null pointer, fails the cast and gives null.
const StanceAnimation* StanceKindRecord(const ActorStances* stances, uint32_t stance, uint32_t kind)
{
    const auto* file = dynamic_cast<const FileStances*>(stances);
    return file != nullptr ? file->KindRecord(stance, kind) : nullptr;
}

uint32_t Actor::ChoosePosition(uint32_t kind, uint32_t seed)
{
    // Revival reuses the death clip's position so that the body rises from where it fell.
    if (kind == ActorKind::Revive) return rememberedDeathIndex_;
    const std::vector<int32_t>* clips = KindClips(kind);
    const uint32_t count = clips ? static_cast<uint32_t>(clips->size()) : 0;
    // Seed 0 asks for a random position; another seed gives a repeatable one.
    const uint32_t position = seed != 0 ? SeededPosition(seed, count) : Utility::RandomBelow(count);
    // Kept for a later Revive, which returns it without checking its own list; PlayAnimation does
    // the range check.
    if (kind == ActorKind::Death) rememberedDeathIndex_ = position;
    return position;
}

void Actor::PlayAnimation(uint32_t kind, float speed, uint32_t position)
{
    const std::vector<int32_t>* clips = KindClips(kind);
    // A kind without clips, or a position past its list (a revival list shorter than
    // the death list), plays nothing rather than reading past the list.
    if (!clips || position >= clips->size() || !body_->HasController()) return;
    // If a clip of the same kind is already playing, it goes on untouched, even when another
    // position or speed was asked for. Without this, repeated idle or run requests would keep
    // restarting the clip.
    if (kind == ActorKind::Idle || kind == ActorKind::Run) {
        const int32_t playing = body_->CurrentClip();
        for (const int32_t clip : *clips)
            if (clip == playing) return;
    }
    body_->PlayClip(speed, AnimationKindBlends(kind), (*clips)[position]);
}

void Actor::PlayAnimationKind(uint32_t kind, float speed, uint32_t seed)
{
    const uint32_t position = ChoosePosition(kind, seed);
    animationTimer_ = 0.0f;
    PlayAnimation(kind, speed, position);
}

// Plays a clip so that it fits a given duration. The position is chosen once and passed on,
// because a second random choice could measure one clip and play another.
void Actor::StartAnimationKind(uint32_t kind, float duration, uint32_t seed)
{
    const uint32_t position = ChoosePosition(kind, seed);
    const std::vector<int32_t>* clips = KindClips(kind);
    const int32_t clip = clips && position < clips->size() ? (*clips)[position] : -1;
    const float length = body_->HasController() ? body_->ClipLength(clip) : 0.0f;
    // A duration of zero or less cannot be stretched to: the clip keeps its own pace.
    if (!(duration > 0.0f)) {
        // A NaN duration also ends up here, because the test is a negated comparison.
        animationTimer_ = 0.0f;
        PlayAnimation(kind, 1.0f, position);
        return;
    }
    // A clip of length 2 with duration 1 plays at rate 2; length 1 with duration 4 gives 0.25.
    const float rate = length / duration;
    // A clip shorter than its duration isn't slowed down for such types: it plays at normal speed
    // and the timer gets the full duration. Kinds marked keepsSpeed are exempt and stretched like
    // the rest.
    if (type_->slowAnimationsGoToIdle && rate < 1.0f && !AnimationKindKeepsSpeed(kind)) {
        animationTimer_ = duration;
        PlayAnimation(kind, 1.0f, position);
    } else {
        animationTimer_ = 0.0f;
        PlayAnimation(kind, rate, position);
    }
}

// Matches the run clip to the ground covered, by dividing the path speed in space units by the
// clip's own ground speed. With a path speed of 300 units, a stance speed of 150, and scales and
// rate of 1, the result is 2; a larger body gets a slower clip.
float Actor::GetRunAnimationSpeed() const
{
    if (!body_->HasController()) return 0.0f;
    const float rate = body_->Rate();
    // The rate does reach zero: OnStatChanged sets it to 0 when stat 355 is 100 or more.
    if (rate == 0.0f) return 0.0f;
    const ActorStances* stances = type_->stances.get();
    const float stanceSpeed =
        stances && stance_ < stances->StanceCount() ? stances->MovementSpeed(stance_) : 0.0f;
    const float divisor = body_->TypeScale() * body_->Scale() * stanceSpeed * rate;
    // A stance without a movement speed (or a zero scale) gives no run speed instead of
    // an infinite one.
    if (divisor == 0.0f) return 0.0f;
    return body_->PathSpeed() * SpaceUnitsPerWorldUnit / divisor;
}

void Actor::SetStance(uint32_t stance)
{
    const ActorStances* stances = type_->stances.get();
    const uint32_t count = stances ? stances->StanceCount() : 0;
    // Also drops the stance count that FindStance returns for an unknown name, so the actor keeps
    // its present stance.
    if (stance >= count || stance == stance_) return;
    // Must be set before the animation calls below, since KindClips picks clips by this field.
    stance_ = static_cast<uint16_t>(stance);
    flags_ |= ActorFlag::StanceChanged;
    SetChanged(true);
    Tell([&](ActorListener& l) { l.OnStanceChanged(static_cast<uint16_t>(stance)); });
    // The order of the tests decides what is replayed: moving comes first, a committed or
    // interrupted action keeps its running clip, a dead actor takes a death clip of the new
    // stance, and the rest go idle.
    if (flags_ & ActorFlag::Moving) {
        OnPathStarted();
    } else if (flags_ & (ActorFlag::Committed | ActorFlag::Interrupted)) {
    } else if (flags_ & ActorFlag::Dead) {
        PlayAnimationKind(ActorKind::Death, 1.0f, 0);
    } else {
        PlayIdle();
    }
}

void Actor::SetStanceByName(std::wstring_view name)
{
    const ActorStances* stances = type_->stances.get();
    if (stances) SetStance(stances->FindStance(name));
}

bool Actor::IsInStance(std::wstring_view name) const
{
    const ActorStances* stances = type_->stances.get();
    // An unknown name yields the stance count, which is never a stance that SetStance accepts.
    return stances && stances->FindStance(name) == stance_;
}

// Brings stance and action table in line with the items held now, then drops an action that the
// new weapons no longer allow. The body must already reflect the item change when this is called.
void Actor::UpdateWeaponStance()
{
    if (flags_ & ActorFlag::Refusing) return;
    const int32_t mainHeld = body_->HeldItemClass(0);
    const int32_t offHeld = body_->HeldItemClass(1);
    // An empty hand counts as the type's unarmed kind in the action table, while the stance name
    // below uses the raw class, where negative means empty.
    const uint32_t mainKind = mainHeld >= 0 ? static_cast<uint32_t>(mainHeld) : type_->mainHandUnarmedType;
    const uint32_t offKind = offHeld >= 0 ? static_cast<uint32_t>(offHeld) : type_->offHandUnarmedType;
    SetStanceByName(WeaponStanceName(mainHeld, offHeld, body_->InTown()));

    Actions::ActionTable& table = GetActionTable();
    // Read before SetWeaponKinds replaces the old main-hand kind.
    const bool wasBowOrWand = IsBowOrWand(table.MainHandKind());
    table.SetWeaponKinds(mainKind, offKind);
    // Dagger to wand counts as a change; bow to wand doesn't, as both are in the same group.
    const bool rangedChanged = wasBowOrWand != IsBowOrWand(mainKind);

    // With no current action, a queued one is dropped on each refresh.
    if (!current_) {
        queued_.reset();
        flags_ &= ~ActorFlag::QueuedGoAhead;
        return;
    }
    const Actions::Skill* skill = table.FindById(current_->skill ? current_->skill->id : 0);
    // The action is lost if its skill is gone or disabled, or if the main hand moved between the
    // bow-or-wand group and other kinds and the action has different factories for the two.
    const bool unusable = !skill || !skill->enabled ||
                          (!table.HasSameFactoryOnBothSides(current_->typeId) && rangedChanged);
    if (!unusable || !current_->IsInterruptible()) return;
    // Taken before the action is ended, as the calls below may change the flags.
    const bool approaching = !(flags_ & ActorFlag::Committed);
    queued_.reset();
    flags_ &= ~ActorFlag::QueuedGoAhead;
    OnActionCancelled();
    EndCurrentAction();
    if (approaching) body_->StopPath();
    if (!(flags_ & ActorFlag::Committed)) PlayIdle();
}

// Slot kind 2 sets the armour surface and 0 the main-hand value; the stance is refreshed for any
// slot, which covers the off hand too.
void Actor::OnItemPlaced(uint32_t slotKind, uint32_t value)
{
    if (slotKind == 2) {
        armourSurfaceType_ = value;
        Tell([](ActorListener& l) { l.OnArmourSurfaceChanged(); });
    } else if (slotKind == 0) {
        mainHandValue_ = value;
    }
    UpdateWeaponStance();
}

// The reverse of OnItemPlaced: the values fall back to the actor type's defaults.
void Actor::OnItemRemoved(uint32_t slotKind)
{
    if (slotKind == 2) {
        armourSurfaceType_ = type_->armourSurfaceType;
        Tell([](ActorListener& l) { l.OnArmourSurfaceChanged(); });
    } else if (slotKind == 0) {
        mainHandValue_ = type_->mainHandValue;
    }
    UpdateWeaponStance();
}

void Actor::OnStatChanged(uint32_t statId)
{
    // Each point takes one percent off the rate, so 30 gives 0.7. The cap at 100 stops the rate
    // going negative. This comes before the run speed below, which divides by the rate.
    if (statId == 355 && body_->HasController())
        body_->SetRate(1.0f - static_cast<float>(std::min(body_->Stat(355), 100)) * 0.01f);
    if ((flags_ & ActorFlag::Moving) && (statId == 246 || statId == 355)) {
        // Must precede GetRunAnimationSpeed, which reads the path speed.
        body_->UpdatePathSpeed();
        const float speed = GetRunAnimationSpeed();
        if (body_->HasController() && speed != body_->Speed()) body_->ChangeSpeed(speed);
    }
    // A value of 25 gives a scale of 1.25.
    if (statId == 734) body_->SetScale(static_cast<float>(body_->Stat(734)) * 0.01f + 1.0f);
}

// Pushes the actor straight away from a point. At (13, 14), struck from (10, 10) with distance 10,
// the offset (3, 4) has length 5, so the target is (19, 22).
void Actor::KnockBack(Utility::Point from, float distance)
{
    const Utility::Point position = body_->Position();
    float dx = static_cast<float>(position.x) - static_cast<float>(from.x);
    float dy = static_cast<float>(position.y) - static_cast<float>(from.y);
    // With both points equal there is no direction; choosing +x avoids dividing by zero.
    if (dx == 0.0f && dy == 0.0f) dx = 1.0f;
    const float length = std::sqrt(dx * dx + dy * dy);
    const float x = static_cast<float>(position.x) + dx * distance / length;
    const float y = static_cast<float>(position.y) + dy * distance / length;
    // Saved before the push and set again after it, so the actor keeps its facing while it is
    // moved.
    const float facing = body_->Rotation();
    body_->Push({Utility::CheckedFloatToInt<int32_t>(x), Utility::CheckedFloatToInt<int32_t>(y)}, KnockBackSpeed);
    body_->SetRotation(ReduceRotation(facing));
}

}  // namespace Game
