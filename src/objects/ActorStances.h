// How an actor turns wielded items into stance names and animation kinds into clips:
// the stance prefixes of the item classes, the flags of the animation kinds and the
// seeded choice of a position in a clip list.
#pragma once

#include "Resource/ResourceManager.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Game {

class ActorStances;
struct StanceAnimation;

// The stances of the actor animation file at the path, loaded through the manager
// (read once per path and shared).
std::shared_ptr<const ActorStances> LoadActorStances(const std::wstring& path, Resource::ResourceManager& manager);

// The whole record of a kind in a stance of stances loaded from a file (item animation
// slot, effect); null for other stances and out of range.
const StanceAnimation* StanceKindRecord(const ActorStances* stances, uint32_t stance, uint32_t kind);

// The stance name part of an item class id; empty for classes without one and for
// ids outside the item class list.
std::wstring_view StancePrefix(int32_t itemClass);

// The stance for the held items (-1: the hand is empty) in or out of town.
std::wstring WeaponStanceName(int32_t mainHandClass, int32_t offHandClass, bool inTown);

// Whether the kind starts blended, and whether it is never stretched with idle time.
bool AnimationKindBlends(uint32_t kind);
bool AnimationKindKeepsSpeed(uint32_t kind);

// The position a seed picks in a list of `count` clips: the first output u of an
// MT19937 generator seeded with it, scaled as floor(u x count / 2^32). 0 for an empty
// list.
uint32_t SeededPosition(uint32_t seed, uint32_t count);

}  // namespace Game
