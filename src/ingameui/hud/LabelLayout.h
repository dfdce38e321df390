// LabelLayout: moves the labels of world objects apart so that none covers another.
// Overlapping labels are gathered into groups; inside a group every label sits edge to
// edge with another, as near as it can to where it wants to be. A group keeps its
// arrangement from pass to pass and follows one member, its anchor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace UI {

class Control;

// One label. Its position is absolute while pending, relative to its group's origin
// while it is a member.
struct LabelEntry {
    Control* control = nullptr;  // not owned
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    uint8_t stale = 0;
    const void* key = nullptr;  // the object the label belongs to, compared by identity
};

// Labels placed together.
struct LabelGroup {
    std::vector<LabelEntry> members;
    float originX = 0.0f;
    float originY = 0.0f;
    float anchorX = 0.0f;
    float anchorY = 0.0f;
    float minX = 0.0f;
    float maxX = 0.0f;
    float minY = 0.0f;
    float maxY = 0.0f;
    uint8_t stale = 0;
    uint8_t anchorSeen = 0;
    uint8_t anchorReset = 0;
    uint32_t anchorIndex = 0;
    const void* anchorKey = nullptr;
    // Set when a pass found no member covering an earlier one, cleared by every change of
    // the members that could make one cover another (one joining, a member's place in the
    // group or size, a new anchor; members leaving cannot): until then the members need
    // not be compared again.
    uint8_t settled = 0;
};

// True when the rectangles share area; rectangles that only touch do not overlap.
bool LabelEntriesOverlap(const LabelEntry& a, const LabelEntry& b);

class LabelLayout {
public:
    LabelLayout();
    ~LabelLayout();
    LabelLayout(LabelLayout&&) noexcept;
    LabelLayout& operator=(LabelLayout&&) noexcept;

    // Two groups can push each other back and forth for ever; a pass gives up settling
    // after this many rounds (with one warning) and shows what it has.
    static constexpr int kMaxSettleRounds = 1000;
    // From this many members a group finds places for labels by looking near them first.
    static constexpr size_t kNearestFirstFrom = 32;

    // Submits a label for the next pass at its control's current position and size.
    void UpdateLabelOf(const void* key, Control& control);
    // One pass: places what was submitted and moves the label controls.
    void Layout();
    // Forgets a label.
    void RemoveLabelOf(const void* key);

    const std::vector<LabelGroup>& Groups() const { return groups_; }
    const std::vector<LabelEntry>& Pending() const { return pending_; }
    // The rounds the last pass needed to settle (kMaxSettleRounds when it gave up).
    int LastSettleRounds() const { return lastRounds_; }

    // The steps of a pass, public so that each can be checked on its own.
    LabelGroup* FindOverlappingGroup(const LabelEntry& entry);
    static void MergeIntoGroup(LabelGroup& group, LabelEntry entry);
    static void RecomputeBounds(LabelGroup& group);
    static void PruneGroup(LabelGroup& group);
    void RefreshEntry(const void* key, Control& control);
    void ResetAnchors();
    void PlacePending();
    void ResolveWithinGroups(bool& changed);
    void MergeOverlappingGroups(bool& changed);
    void MergeGroups(size_t into, size_t from, size_t q, size_t r);

private:
    // The members of a large group filed by where they stand, with the rectangles they
    // were filed at: kept from pass to pass while the group's members stay where they
    // were, which the rectangles tell.
    class FiledMembers;
    // The filed members of the group at `group`, filed again when they have changed.
    FiledMembers& Filed(size_t group);
    // Merges the group at `from` into the one at `into` when a member of the first covers
    // one of the second; `filed` keeps the filings checked in one walk, by group.
    bool MergeIfCovering(size_t into, size_t from, std::vector<const FiledMembers*>& filed);

    // Where a label sits: its group and its place among the members.
    struct Place {
        size_t group;
        size_t member;
    };
    // The first place of every member's key, made again after the groups change.
    void IndexPlaces();
    // RefreshEntry in the group that holds the key at `member`.
    void RefreshIn(LabelGroup& group, size_t member, const void* key, Control& control);

    // The keys' places in an open table (a power of two slots, at most half full), made
    // again in place after the groups change.
    struct Slot {
        const void* key;
        Place place;
    };
    const Place* FindPlace(const void* key) const;
    std::vector<Slot> places_;
    Place nullPlace_{0, 0};
    bool hasNullPlace_ = false;
    bool placesStale_ = true;
    bool laidOut_ = false;
    std::vector<LabelGroup> groups_;
    std::vector<LabelEntry> pending_;
    // By group index; null for a group not filed.
    std::vector<std::unique_ptr<FiledMembers>> filed_;
    int lastRounds_ = 0;
};

}  // namespace UI
