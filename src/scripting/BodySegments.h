// The looks a body takes from its segments and what it carries: the choice groups of
// segment names a type lists (one name drawn per group), the random extra meshes that
// depend on those choices, the hide counters armour pieces keep on the body's segments,
// and the columns of the item visual rows that an equipped item reads.
#pragma once

#include "Mesh/SkinnedMesh.h"
#include "data/ItemVisualTables.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace Game {

using SegmentGroups = std::vector<std::vector<std::wstring>>;

// Appends the groups of a "segments" text: groups split at '!', names within a group at
// ','; every piece trimmed, pieces empty after trimming dropped (so are empty groups).
void AppendSegmentGroups(SegmentGroups& out, std::wstring_view text);

struct ExtraMeshAlternative {
    std::wstring file;
    // Loaded when the type is finalised; empty until then.
    Resource::Handle<Mesh::SkinnedMeshData> mesh;
    // Segment names that must all have been chosen.
    std::vector<std::wstring> required;
};
using ExtraMeshGroups = std::vector<std::vector<ExtraMeshAlternative>>;

// Groups split at '&', alternatives at '!', tokens at white space or '~' (runs of
// separators count as one); the first token of an alternative is the mesh file. Files
// are not loaded here.
ExtraMeshGroups ParseExtraMeshGroups(std::wstring_view text);

// An item's hidden segments: names split at ',', runs of commas counting as one.
std::vector<std::wstring> SplitHiddenSegments(std::wstring_view text);

struct SegmentChoice {
    std::unordered_set<std::wstring> chosen;
    // Per extra-mesh group: the picked alternative, or -1 when the chance failed or no
    // alternative qualified.
    std::vector<int32_t> extras;
};

// One RandomBelow(group size) per segment group, then per extra-mesh group one
// RandomBelow(100) against the chance (drawn also with no candidate) and, when it passes
// with candidates, one RandomBelow(candidate count).
SegmentChoice ChooseSegments(const SegmentGroups& groups, const ExtraMeshGroups& extras, int32_t chancePercent);

// Bit i set exactly when segment i's name was chosen.
std::vector<bool> ChosenSegmentMask(const std::vector<Mesh::SkinnedSegment>& segments,
                                    const std::unordered_set<std::wstring>& chosen);

// One signed counter per body segment; a segment shows exactly when its counter is 0.
class SegmentHideCounters {
public:
    SegmentHideCounters() = default;
    explicit SegmentHideCounters(size_t count) : counters_(count, 0) {}

    // Adds (or takes) one per name; a name the body lacks raises std::runtime_error
    // "Unable to find segment to hide in body model" before any counter changes.
    void Apply(const std::vector<Mesh::SkinnedSegment>& segments, const std::vector<std::wstring>& names, bool add);
    std::vector<bool> VisibleMask() const;
    int32_t Count(size_t segment) const { return counters_.at(segment); }
    size_t Size() const { return counters_.size(); }

private:
    std::vector<int32_t> counters_;
};

// The bone an equipment slot kind attaches to: "R_Weapon", "L_Weapon", "Head_Attachment",
// "Back"; empty for the kinds that only change the body.
std::wstring_view EquipmentBone(uint32_t slotKind);

// The effect pack a visual effect row gives an item of that class.
std::wstring_view EffectPackForClass(const Data::ItemVisualEffect_Row& row, int32_t itemClass);

// The body mesh and the hidden segments a visual identity row gives a character class
// (1 to 6 in order, 0 last); empty for a class outside 0 to 6.
std::wstring_view ClassBodyMesh(const Data::ItemVisualIdentity_Row& row, int32_t characterClass);
std::wstring_view ClassHiddenSegments(const Data::ItemVisualIdentity_Row& row, int32_t characterClass);

// Which weapon hit effect an equipped item with a hit effect fills.
enum class HitEffectHand { None, Main, Off };
HitEffectHand HitEffectHandFor(uint32_t slotKind, int32_t itemClass);

}  // namespace Game
