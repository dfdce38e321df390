// LabelLayout: groups of overlapping world-object labels, settled edge to edge.
#include "ingameui/hud/LabelLayout.h"

#include "app/Log.h"
#include "ui/Control.h"

#include <algorithm>
#include <string>

namespace UI {

namespace {

void GrowBounds(LabelGroup& group, float x, float y, float width, float height)
{
    group.minX = std::min(group.minX, x);
    group.maxX = std::max(group.maxX, x + width);
    group.minY = std::min(group.minY, y);
    group.maxY = std::max(group.maxY, y + height);
}

float SquaredDistance(float ax, float ay, float bx, float by)
{
    const float dy = ay - by;
    const float dx = ax - bx;
    return dy * dy + dx * dx;
}

bool GroupsTouch(const LabelGroup& j, const LabelGroup& i)
{
    return j.minX <= i.maxX && i.minX <= j.maxX && j.minY <= i.maxY && i.minY <= j.maxY;
}

}  // namespace

bool LabelEntriesOverlap(const LabelEntry& a, const LabelEntry& b)
{
    const bool apartX = a.x >= b.x + b.width || b.x >= a.x + a.width;
    const bool apartY = b.y >= a.y + a.height || a.y >= b.y + b.height;
    return !apartX && !apartY;
}

void LabelLayout::UpdateLabelOf(const void* key, Control& control)
{
    laidOut_ = false;
    for (const LabelGroup& group : groups_)
        for (const LabelEntry& member : group.members)
            if (member.key == key) {
                RefreshEntry(key, control);
                return;
            }
    const PointF position = control.GetPosition();
    const PointF size = control.GetSize();
    pending_.push_back(LabelEntry{&control, position.x, position.y, size.x, size.y, 0, key});
}

void LabelLayout::RefreshEntry(const void* key, Control& control)
{
    const PointF size = control.GetSize();
    for (LabelGroup& group : groups_) {
        if (group.anchorKey == key) {
            // The anchor is always a member; its index is checked all the same.
            auto anchor = group.members.begin() + std::min<size_t>(group.anchorIndex, group.members.size());
            if (anchor == group.members.end() || anchor->key != key)
                anchor = std::find_if(group.members.begin(), group.members.end(),
                                      [key](const LabelEntry& m) { return m.key == key; });
            if (anchor == group.members.end()) continue;
            anchor->control = &control;
            anchor->width = size.x;
            anchor->height = size.y;
            anchor->stale = 0;
            group.stale = 0;
            group.anchorSeen = 1;
            const PointF p = control.GetPosition();
            if (group.anchorReset) {
                // Re-based on the new anchor: every label keeps its absolute position.
                for (LabelEntry& member : group.members) {
                    member.x = member.x + group.originX - p.x;
                    member.y = member.y + group.originY - p.y;
                }
                group.originX = group.anchorX = p.x;
                group.originY = group.anchorY = p.y;
                group.anchorReset = 0;
            } else {
                group.originX += p.x - group.anchorX;
                group.originY += p.y - group.anchorY;
                group.anchorX = p.x;
                group.anchorY = p.y;
            }
            return;
        }
        for (LabelEntry& member : group.members) {
            if (member.key != key) continue;
            group.stale = 0;
            member.control = &control;
            member.width = size.x;
            member.height = size.y;
            member.stale = 0;
            return;
        }
    }
}

LabelGroup* LabelLayout::FindOverlappingGroup(const LabelEntry& entry)
{
    for (LabelGroup& group : groups_) {
        LabelEntry relative = entry;
        relative.x -= group.originX;
        relative.y -= group.originY;
        for (const LabelEntry& member : group.members)
            if (LabelEntriesOverlap(member, relative)) return &group;
    }
    return nullptr;
}

void LabelLayout::MergeIntoGroup(LabelGroup& group, LabelEntry entry)
{
    entry.x -= group.originX;
    entry.y -= group.originY;
    const float ex = entry.x, ey = entry.y, ew = entry.width, eh = entry.height;
    bool found = false;
    float bestX = ex, bestY = ey, bestD = 0.0f;
    auto consider = [&](float cx, float cy) {
        const float d = SquaredDistance(ey, ex, cy, cx);
        if (found && bestD <= d) return;
        LabelEntry placed = entry;
        placed.x = cx;
        placed.y = cy;
        for (const LabelEntry& member : group.members)
            if (LabelEntriesOverlap(placed, member)) return;
        found = true;
        bestX = cx;
        bestY = cy;
        bestD = d;
    };
    for (size_t i = 0; i < group.members.size(); ++i) {
        const LabelEntry m = group.members[i];
        consider(ex, m.y - eh);
        consider(ex, m.y + m.height);
        consider(m.x - ew, ey);
        consider(m.x + m.width, ey);
    }
    // Only a label whose numbers are not finite finds no free place; it stays where it is.
    entry.x = bestX;
    entry.y = bestY;
    GrowBounds(group, group.originX + entry.x, group.originY + entry.y, entry.width, entry.height);
    group.members.push_back(entry);
}

void LabelLayout::RecomputeBounds(LabelGroup& group)
{
    if (group.stale || group.members.empty()) return;
    const LabelEntry& first = group.members.front();
    group.minX = group.originX + first.x;
    group.maxX = group.minX + first.width;
    group.minY = group.originY + first.y;
    group.maxY = group.minY + first.height;
    for (size_t i = 1; i < group.members.size(); ++i) {
        const LabelEntry& m = group.members[i];
        GrowBounds(group, group.originX + m.x, group.originY + m.y, m.width, m.height);
    }
}

void LabelLayout::PruneGroup(LabelGroup& group)
{
    if (group.stale) {
        group.members.clear();
        return;
    }
    std::erase_if(group.members, [](const LabelEntry& m) { return m.stale != 0; });
    group.stale = group.members.empty() ? 1 : 0;
    RecomputeBounds(group);
}

void LabelLayout::ResetAnchors()
{
    for (LabelGroup& group : groups_) {
        if (group.anchorSeen || group.members.empty()) continue;
        group.anchorKey = group.members.front().key;
        group.anchorIndex = 0;
        group.anchorReset = 1;
    }
}

void LabelLayout::PlacePending()
{
    for (const LabelEntry& entry : pending_) {
        if (LabelGroup* group = FindOverlappingGroup(entry)) {
            MergeIntoGroup(*group, entry);
            continue;
        }
        LabelGroup group;
        LabelEntry member = entry;
        member.x = 0.0f;
        member.y = 0.0f;
        group.members.push_back(member);
        group.originX = group.anchorX = entry.x;
        group.originY = group.anchorY = entry.y;
        group.minX = entry.x;
        group.maxX = entry.x + entry.width;
        group.minY = entry.y;
        group.maxY = entry.y + entry.height;
        group.anchorSeen = 1;
        group.anchorKey = entry.key;
        groups_.push_back(std::move(group));
    }
    pending_.clear();
}

void LabelLayout::ResolveWithinGroups(bool& changed)
{
    for (LabelGroup& group : groups_) {
        if (group.members.size() < 2) continue;
        bool lost = false;
        size_t index = 1;
        while (index < group.members.size()) {
            const LabelEntry& member = group.members[index];
            bool overlaps = false;
            if (member.key != group.anchorKey)
                for (size_t earlier = 0; earlier < index && !overlaps; ++earlier)
                    overlaps = LabelEntriesOverlap(member, group.members[earlier]);
            if (!overlaps) {
                ++index;
                continue;
            }
            LabelEntry moved = member;
            moved.x += group.originX;
            moved.y += group.originY;
            pending_.push_back(moved);
            group.members.erase(group.members.begin() + static_cast<std::ptrdiff_t>(index));
            if (group.anchorIndex > index) --group.anchorIndex;
            changed = true;
            lost = true;
        }
        if (lost) RecomputeBounds(group);
    }
    PlacePending();
}

void LabelLayout::MergeOverlappingGroups(bool& changed)
{
    size_t i = 1;
    while (i < groups_.size()) {
        bool merged = false;
        for (size_t j = 0; j < i && !merged; ++j) {
            const LabelGroup& gj = groups_[j];
            const LabelGroup& gi = groups_[i];
            if (!GroupsTouch(gj, gi)) continue;
            for (size_t q = 0; q < gi.members.size() && !merged; ++q) {
                LabelEntry inJ = gi.members[q];
                inJ.x += gi.originX - gj.originX;
                inJ.y += gi.originY - gj.originY;
                for (size_t r = 0; r < gj.members.size(); ++r) {
                    if (!LabelEntriesOverlap(inJ, gj.members[r])) continue;
                    MergeGroups(j, i, q, r);
                    changed = true;
                    merged = true;
                    break;
                }
            }
        }
        i = merged ? 1 : i + 1;
    }
}

void LabelLayout::MergeGroups(size_t into, size_t from, size_t q, size_t r)
{
    LabelGroup& gj = groups_[into];
    LabelGroup& gi = groups_[from];
    const LabelEntry& rm = gj.members[r];
    const LabelEntry& qm = gi.members[q];
    const float rx = rm.x + gj.originX, ry = rm.y + gj.originY;
    const float qx = qm.x + gi.originX, qy = qm.y + gi.originY;
    const float candidates[4][2] = {
        {qx, ry - qm.height},
        {qx, ry + rm.height},
        {rx - qm.width, qy},
        {rx + rm.width, qy},
    };
    size_t best = 0;
    float bestD = SquaredDistance(candidates[0][0], candidates[0][1], qx, qy);
    for (size_t c = 1; c < 4; ++c) {
        const float d = SquaredDistance(candidates[c][0], candidates[c][1], qx, qy);
        if (d < bestD) {
            best = c;
            bestD = d;
        }
    }
    const float dx = candidates[best][0] - qx;
    const float dy = candidates[best][1] - qy;
    for (LabelEntry member : gi.members) {
        const float ax = member.x + gi.originX + dx;
        const float ay = member.y + gi.originY + dy;
        GrowBounds(gj, ax, ay, member.width, member.height);
        member.x = ax - gj.originX;
        member.y = ay - gj.originY;
        gj.members.push_back(member);
    }
    groups_.erase(groups_.begin() + static_cast<std::ptrdiff_t>(from));
}

void LabelLayout::Layout()
{
    if (laidOut_) {
        // Nothing was submitted since the last pass: no label is shown any more.
        groups_.clear();
        lastRounds_ = 0;
        return;
    }
    for (LabelGroup& group : groups_) PruneGroup(group);
    std::erase_if(groups_, [](const LabelGroup& g) { return g.stale != 0; });
    ResetAnchors();
    PlacePending();

    int rounds = 0;
    bool changed = true;
    while (changed && rounds < kMaxSettleRounds) {
        changed = false;
        ResolveWithinGroups(changed);
        MergeOverlappingGroups(changed);
        ++rounds;
    }
    lastRounds_ = rounds;
    if (changed)
        Utility::LogMessage(L"Label layout still moving after " + std::to_wstring(kMaxSettleRounds) +
                                L" rounds; showing the labels where they are",
                            0x2206, Utility::LogLevel::Warn);

    for (LabelGroup& group : groups_) {
        group.stale = 1;
        group.anchorSeen = 0;
        for (LabelEntry& member : group.members) {
            member.stale = 1;
            if (member.control == nullptr) continue;
            member.control->SetX(group.originX + member.x);
            member.control->SetY(group.originY + member.y);
        }
    }
    laidOut_ = true;
}

void LabelLayout::RemoveLabelOf(const void* key)
{
    const auto waiting = std::find_if(pending_.begin(), pending_.end(), [key](const LabelEntry& e) { return e.key == key; });
    if (waiting != pending_.end()) {
        pending_.erase(waiting);
        return;
    }
    for (auto group = groups_.begin(); group != groups_.end(); ++group) {
        const auto member = std::find_if(group->members.begin(), group->members.end(),
                                         [key](const LabelEntry& m) { return m.key == key; });
        if (member == group->members.end()) continue;
        group->members.erase(member);
        if (group->members.empty()) {
            groups_.erase(group);
            return;
        }
        if (group->anchorKey == key) {
            group->anchorSeen = 0;
            group->anchorKey = group->members.front().key;
            group->anchorIndex = 0;
            group->anchorReset = 1;
        }
        RecomputeBounds(*group);
        return;
    }
}

}  // namespace UI
