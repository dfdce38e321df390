// The doodad list reader (version 3) and the doodad choices.
#include "terrain/DoodadList.h"

#include <algorithm>
#include <sstream>

#include "app/MathHelpers.h"
#include "app/Strings.h"
#include "terrain/TextReader.h"

namespace Terrain {

namespace {

// Turns the text of a doodad list into weighted groups per ground type name, and draws doodads
// from them. Densities are collected while the sections are read and become drop thresholds only
// at the end, since each threshold depends on the highest density counted in the file. A density
// choice first draws against the threshold and then by weight; a choice from an "All" group draws
// by weight alone.
constexpr size_t InitialBuckets = 8;

using Traits = std::wistream::traits_type;

// Good for one Read, which moves the finished list out. The raw stream and the text reader work on
// the same input and share its position, so the methods can switch between them.
class DoodadListReader {
public:
    DoodadListReader(std::wistream& in, const std::wstring& path) : in_(in), reader_(in, path) {}

    DoodadList Read()
    {
        std::wstring word;
        if (!reader_.Word(word) || word != L"version") reader_.Fail(L"Error: Expected: \"version\"");
        uint32_t version = 0;
        reader_.Unsigned(version);
        if (version != 3) throw reader_.Error(L"Error: Wrong version number; expected: 3, actual: ") << version;

        float parsed = 0.0f;
        if (!reader_.Word(word) || !ParseLeadingFloat(word, parsed))
            reader_.Fail(L"Error: could not read default doodad density");
        defaultDensity_ = parsed;
        // Drops what follows the density on its line; the next call then takes the header line.
        ReadRestOfLine(in_);
        std::wstring header = ReadRestOfLine(in_);
        // The comparison is made without the line's last character, so the header must come back
        // as "Default" plus one more, such as the carriage return of a CRLF line.
        if (!header.empty()) header.pop_back();
        if (header != L"Default") reader_.Fail(L"Error: Expected: \"Default\"");

        ReadSection(L"default ground", list_.defaultGroup, list_.defaultAllEntries);
        uint32_t sections = 0;
        while (SkipWhitespace(in_) != WEOF) {
            ReadNamedSection(sections);
            ++sections;
        }

        // Has to wait until all sections are read, because any of them can still raise maxDensity.
        list_.defaultThreshold = Threshold(defaultDensity_);
        for (const auto& [name, density] : densities_) list_.densityThresholds[name] = Threshold(density);
        return std::move(list_);
    }

private:
    int32_t Threshold(float density) const
    {
        // A list without any section line or density leaves maxDensity 0: nothing is then
        // dropped.
        if (list_.maxDensity == 0.0f) return 0;
        // The share of 1024 draws to drop. With maxDensity 4, a density of 1 gives (4 - 1) * 1024
        // / 4 = 768, so a quarter of the candidates pass; a density of 4 gives 0 and drops none, a
        // density of 0 gives 1024 and drops all.
        return Utility::CheckedFloatToInt<int32_t>((list_.maxDensity - density) * 1024.0f / list_.maxDensity);
    }

    // "text" with its closing quote before the end of the file.
    bool QuotedInline(std::wstring& out)
    {
        if (SkipWhitespace(in_) != L'"') return false;
        std::wstreambuf* buffer = in_.rdbuf();
        buffer->sbumpc();
        std::wstring text;
        for (;;) {
            const Traits::int_type c = buffer->sbumpc();
            if (Traits::eq_int_type(c, Traits::eof())) {
                // Reading from the buffer directly leaves the stream's state untouched, so the end
                // of the file has to be recorded by hand.
                in_.setstate(std::ios::eofbit | std::ios::failbit);
                return false;
            }
            if (c == L'"') break;
            text.push_back(static_cast<wchar_t>(c));
        }
        // Peeks without consuming: at least one character must follow the closing quote. The
        // output is assigned only after this check, so a failed call leaves it unchanged.
        if (Traits::eq_int_type(buffer->sgetc(), Traits::eof())) {
            in_.setstate(std::ios::eofbit | std::ios::failbit);
            return false;
        }
        out = std::move(text);
        return true;
    }

    // The rest of the line as a rotation: a number fixes it, anything else makes it random.
    template <class Entry> void ReadRotation(Entry& entry)
    {
        float rotation = 0.0f;
        if (ParseLeadingFloat(ReadRestOfLine(in_), rotation)) {
            entry.rotation = rotation;
            entry.randomRotation = 0;
        } else {
            entry.rotation = 0.0f;
            entry.randomRotation = 1;
        }
    }

    void ReadSection(const std::wstring& name, DoodadGroup& group, std::vector<DoodadAllEntry>& all)
    {
        for (uint32_t line = 0;; ++line) {
            const std::wint_t next = SkipWhitespace(in_);
            // The quote is left unread, as it opens the next section's header.
            if (next == WEOF || next == L'"') return;
            // The default density counts towards the maximum only once some section has a line; a
            // header's own density is counted where it is read.
            list_.maxDensity = std::max(list_.maxDensity, defaultDensity_);
            const std::wstring where = L"Error: could not read " + name + L" doodad ";
            std::wstring word;
            reader_.Word(word);
            // These lines carry no weight and go to their own list, outside the group's weighted
            // draw.
            if (word == L"All") {
                DoodadAllEntry entry;
                if (!QuotedInline(entry.filename)) reader_.Fail(where + L"filename " + std::to_wstring(line));
                ReadRotation(entry);
                all.push_back(std::move(entry));
                continue;
            }
            DoodadChoice choice;
            std::wistringstream number(word);
            // The whole word must be a number: "12x" is refused.
            if (!ReadUnsignedToken(number, choice.weight) || SkipWhitespace(number) != WEOF)
                reader_.Fail(where + L"weight " + std::to_wstring(line));
            if (!QuotedInline(choice.filename)) reader_.Fail(where + L"filename " + std::to_wstring(line));
            ReadRotation(choice);
            if (!group.Add(std::move(choice)))
                throw reader_.Error(L"Error: the doodad weights of " + name + L" add up to more than ") << MaxWeightTotal;
        }
    }

    void ReadNamedSection(uint32_t index)
    {
        std::wstring names;
        if (!QuotedInline(names)) throw reader_.Error(L"Error: could not read doodad ground type ") << index;
        std::vector<std::wstring> split;
        Utility::SplitAndTrim(split, names, L',');
        // A header such as "a,,b" yields just a and b, and one with only commas yields no names at
        // all.
        std::erase(split, std::wstring());
        const std::wstring rest = Utility::TrimWhitespace(ReadRestOfLine(in_));
        const std::wstring first = split.empty() ? std::wstring() : split.front();
        const bool all = rest.starts_with(L"All");
        GroundNameMap<DoodadGroup>& groups = all ? list_.allGroups : list_.densityGroups;
        if (!all) {
            float density = defaultDensity_;
            ParseLeadingFloat(rest, density);
            list_.maxDensity = std::max(list_.maxDensity, density);
            for (const std::wstring& name : split) densities_.emplace_back(name, density);
        }
        // The lines are read once, under the first name, and add to what an earlier header gave
        // that name. A header without names is still read, under an empty key, to bring the stream
        // to the next header; both entries are then erased.
        ReadSection(first.empty() ? std::wstring(L"\"\"") : first, groups[first], list_.allEntries[first]);
        if (split.empty()) {
            groups.erase(first);
            list_.allEntries.erase(first);
            return;
        }
        ShareWithAll(groups, split);
        ShareWithAll(list_.allEntries, split);
    }

    // The first name's entry goes to every name of the header when it holds anything,
    // and is removed when it holds nothing.
    template <class Map> static void ShareWithAll(Map& map, const std::vector<std::wstring>& names)
    {
        // A copy, because the loop visits the first name too and may erase the very entry it came
        // from. The other names lose whatever earlier sections gave them.
        const auto value = map[names.front()];
        const bool empty = IsEmpty(value);
        for (const std::wstring& name : names) {
            if (empty) map.erase(name);
            else map[name] = value;
        }
    }

    static bool IsEmpty(const DoodadGroup& group) { return group.IsEmpty(); }
    static bool IsEmpty(const std::vector<DoodadAllEntry>& entries) { return entries.empty(); }

    std::wistream& in_;
    TextReader reader_;
    DoodadList list_;
    float defaultDensity_ = 0.0f;
    // Every name of a density header with its density, in file order: a later one wins.
    std::vector<std::pair<std::wstring, float>> densities_;
};

}  // namespace

DoodadList::DoodadList()
    : densityGroups(InitialBuckets), allGroups(InitialBuckets), allEntries(InitialBuckets),
      densityThresholds(InitialBuckets)
{
}

DoodadList DoodadList::Read(std::wistream& in, const std::wstring& path)
{
    return DoodadListReader(in, path).Read();
}

DoodadList DoodadList::ReadFile(const std::wstring& path)
{
    return ReadTextFile<DoodadList>(path);
}

DoodadListHandle GetDoodadsResource(const std::wstring& path, Resource::ResourceManager& manager)
{
    return GetTerrainResource<DoodadList>(path, manager);
}

const DoodadChoice& EmptyDoodadChoice()
{
    return DoodadGroup::Empty();
}

const DoodadChoice& PickWeightedDoodad(const DoodadGroup& group)
{
    return group.PickRandom();
}

// A ground type with its own density section uses that group and threshold; one without falls back
// to the default group. The two empty cases differ in draws: without a ground, an empty default
// group returns before any random number is taken, while a ground without a section still spends
// the threshold draw.
const DoodadChoice& ChooseDensityDoodad(const DoodadList& list, const GroundTypeHandle& ground)
{
    if (ground) {
        const auto found = list.densityGroups.find(ground->data.name);
        if (found != list.densityGroups.end()) {
            const auto threshold = list.densityThresholds.find(ground->data.name);
            const int32_t limit = threshold == list.densityThresholds.end() ? 0 : threshold->second;
            // The signed comparison lets a negative limit drop nothing.
            if (static_cast<int64_t>(Utility::RandomBelow(1024)) < limit) return EmptyDoodadChoice();
            return PickWeightedDoodad(found->second);
        }
    } else if (list.defaultGroup.IsEmpty()) {
        return EmptyDoodadChoice();
    }
    if (static_cast<int64_t>(Utility::RandomBelow(1024)) < list.defaultThreshold) return EmptyDoodadChoice();
    return PickWeightedDoodad(list.defaultGroup);
}

const DoodadChoice& ChooseAllGroupDoodad(const DoodadList& list, const GroundTypeHandle& ground)
{
    // The default section's lines are not in this map, so "Default" is found only when a quoted
    // header of that name is marked "All". A ground without an entry gets the empty choice, with
    // no fallback to the default group.
    const auto found = list.allGroups.find(ground ? ground->data.name : std::wstring(L"Default"));
    return found == list.allGroups.end() ? EmptyDoodadChoice() : PickWeightedDoodad(found->second);
}

}  // namespace Terrain
