// Segment choice groups, extra meshes, hide counters and the item visual row columns.
#include "scripting/BodySegments.h"

#include "app/Random.h"
#include "app/Strings.h"

#include <stdexcept>

namespace Game {

namespace {

// Pieces between any of the separators; runs of separators give no empty pieces.
std::vector<std::wstring> SplitRuns(std::wstring_view text, std::wstring_view separators)
{
    std::vector<std::wstring> out;
    size_t i = 0;
    while (i < text.size()) {
        const size_t start = text.find_first_not_of(separators, i);
        if (start == std::wstring_view::npos) break;
        size_t end = text.find_first_of(separators, start);
        if (end == std::wstring_view::npos) end = text.size();
        out.emplace_back(text.substr(start, end - start));
        // The separator at end is left for the next find_first_not_of to skip. A piece has at
        // least one character, so i grows on each pass and the loop ends.
        i = end;
    }
    return out;
}

std::vector<std::wstring> SplitTrimmedNonEmpty(std::wstring_view text, wchar_t separator)
{
    std::vector<std::wstring> pieces;
    Utility::SplitAndTrim(pieces, text, separator);
    std::erase_if(pieces, [](const std::wstring& piece) { return piece.empty(); });
    return pieces;
}

}  // namespace

// Adds to what out already holds, so several texts can build up one list. "a, b ! , ! c" appends
// {a, b} and {c}: the middle "," survives the split at '!' but yields no names.
void AppendSegmentGroups(SegmentGroups& out, std::wstring_view text)
{
    for (const std::wstring& group : SplitTrimmedNonEmpty(text, L'!')) {
        std::vector<std::wstring> names = SplitTrimmedNonEmpty(group, L',');
        if (!names.empty()) out.push_back(std::move(names));
    }
}

// "m1~a b!m2&m3" gives two groups: m1 requiring a and b, or m2 requiring nothing; then m3 alone.
ExtraMeshGroups ParseExtraMeshGroups(std::wstring_view text)
{
    ExtraMeshGroups groups;
    for (const std::wstring& group : SplitRuns(text, L"&")) {
        std::vector<ExtraMeshAlternative> alternatives;
        for (const std::wstring& alternative : SplitRuns(group, L"!")) {
            std::vector<std::wstring> tokens = SplitRuns(alternative, L" \t\r\n~");
            // A piece of only white space gets this far, and front() below needs at least one
            // token.
            if (tokens.empty()) continue;
            ExtraMeshAlternative entry;
            entry.file = std::move(tokens.front());
            entry.required.assign(std::make_move_iterator(tokens.begin() + 1), std::make_move_iterator(tokens.end()));
            alternatives.push_back(std::move(entry));
        }
        // A group left without alternatives is still kept; ChooseSegments then makes its chance
        // draw and reports -1 for it.
        groups.push_back(std::move(alternatives));
    }
    return groups;
}

std::vector<std::wstring> SplitHiddenSegments(std::wstring_view text)
{
    return SplitRuns(text, L",");
}

// The segment names are all drawn before the first extra group is looked at, because an
// alternative may require names from several segment groups.
SegmentChoice ChooseSegments(const SegmentGroups& groups, const ExtraMeshGroups& extras, int32_t chancePercent)
{
    SegmentChoice choice;
    choice.chosen.reserve(groups.size());
    for (const auto& group : groups)
        if (!group.empty()) choice.chosen.insert(group[Utility::RandomBelow(static_cast<uint32_t>(group.size()))]);
    for (const auto& group : extras) {
        // Holds indices into the whole group, so the picked value can index the group directly
        // even when earlier alternatives did not qualify.
        std::vector<int32_t> candidates;
        for (size_t i = 0; i < group.size(); ++i) {
            bool qualifies = true;
            for (const std::wstring& name : group[i].required) qualifies = qualifies && choice.chosen.contains(name);
            if (qualifies) candidates.push_back(static_cast<int32_t>(i));
        }
        const uint32_t draw = Utility::RandomBelow(100);
        int32_t picked = -1;
        // A chance of 30 passes for draws 0 to 29. The 64-bit cast keeps the comparison signed:
        // compared as uint32_t, a chance of -1 would become 4294967295 and pass.
        if (static_cast<int64_t>(draw) < chancePercent && !candidates.empty())
            picked = candidates[Utility::RandomBelow(static_cast<uint32_t>(candidates.size()))];
        choice.extras.push_back(picked);
    }
    return choice;
}

std::vector<bool> ChosenSegmentMask(const std::vector<Mesh::SkinnedSegment>& segments,
                                    const std::unordered_set<std::wstring>& chosen)
{
    std::vector<bool> mask(segments.size());
    // Segments sharing a chosen name are all set, and a chosen name that no segment has is
    // ignored, whereas Apply throws for one.
    for (size_t i = 0; i < segments.size(); ++i) mask[i] = chosen.contains(segments[i].name);
    return mask;
}

void SegmentHideCounters::Apply(const std::vector<Mesh::SkinnedSegment>& segments,
                                const std::vector<std::wstring>& names, bool add)
{
    std::vector<size_t> found;
    found.reserve(names.size());
    // Resolves every name first, so a throw leaves the counters as they were. A name listed twice
    // counts twice, so a later take needs the same list as the add.
    for (const std::wstring& name : names) {
        const size_t index = Mesh::FindSegmentByName(segments, name);
        if (index >= segments.size() || index >= counters_.size())
            throw std::runtime_error("Unable to find segment to hide in body model");
        found.push_back(index);
    }
    // Two pieces hiding one segment bring it to 2; taking one off leaves 1, still hidden. A take
    // without its add gives -1, which hides the segment too.
    for (const size_t index : found) counters_[index] += add ? 1 : -1;
}

std::vector<bool> SegmentHideCounters::VisibleMask() const
{
    std::vector<bool> mask(counters_.size());
    for (size_t i = 0; i < counters_.size(); ++i) mask[i] = counters_[i] == 0;
    return mask;
}

std::wstring_view EquipmentBone(uint32_t slotKind)
{
    switch (slotKind) {
    case 0: return L"R_Weapon";
    case 1: return L"L_Weapon";
    case 3: return L"Head_Attachment";
    case 6: return L"Back";
    default: return {};
    }
}

// Classes not listed share the default column instead of getting an empty result as in
// ClassBodyMesh. The view owns no text, so the storage behind the row's column must outlive it.
std::wstring_view EffectPackForClass(const Data::ItemVisualEffect_Row& row, int32_t itemClass)
{
    switch (itemClass) {
    case 7: return row.Text48;
    case 8:
    case 9: return row.Text4;
    case 10:
    case 11: return row.Text16;
    case 12: return row.Text40;
    case 13:
    case 33: return row.Text12;
    case 14:
    case 38: return row.Text8;
    case 15: return row.Text28;
    case 16: return row.Text24;
    case 17: return row.Text44;
    case 18: return row.Text36;
    default: return row.Text20;
    }
}

std::wstring_view ClassBodyMesh(const Data::ItemVisualIdentity_Row& row, int32_t characterClass)
{
    switch (characterClass) {
    case 1: return row.Text28;
    case 2: return row.Text32;
    case 3: return row.Text36;
    case 4: return row.Text40;
    case 5: return row.Text44;
    case 6: return row.Text48;
    case 0: return row.Text52;
    default: return {};
    }
}

// Each class reads the column numbered 28 above its ClassBodyMesh one, such as Text36 and Text64
// for class 3.
std::wstring_view ClassHiddenSegments(const Data::ItemVisualIdentity_Row& row, int32_t characterClass)
{
    switch (characterClass) {
    case 1: return row.Text56;
    case 2: return row.Text60;
    case 3: return row.Text64;
    case 4: return row.Text68;
    case 5: return row.Text72;
    case 6: return row.Text76;
    case 0: return row.Text80;
    default: return {};
    }
}

HitEffectHand HitEffectHandFor(uint32_t slotKind, int32_t itemClass)
{
    // Slot kind 1 with class 38 must be caught here, before the next test would make it Off.
    if (slotKind == 0 || (slotKind == 1 && itemClass == 38)) return HitEffectHand::Main;
    if (slotKind == 1) return HitEffectHand::Off;
    return HitEffectHand::None;
}

}  // namespace Game
