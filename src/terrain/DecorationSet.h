// What critter sets and decal sets share: the file's frame ("version", the version, a
// density, "Default", the default section, then one quoted ground type name and section
// after another) and the choice of a list for a spot's ground type.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "app/Random.h"
#include "terrain/GroundType.h"
#include "terrain/TextReader.h"
#include "terrain/WeightedList.h"

namespace Terrain {

template <class Choice> using DecorationsByGround = std::map<std::wstring, WeightedList<Choice>>;

namespace Detail {

// Reads section lines until a quote (the next name) or the end of the file; readLine(n,
// section name) reads line n into a choice.
template <class Choice, class ReadLine>
void ReadDecorationSection(TextReader& reader, const std::wstring& name, WeightedList<Choice>& list, ReadLine& readLine)
{
    for (uint32_t line = 0;; ++line) {
        const std::wint_t next = SkipWhitespace(reader.Stream());
        if (next == WEOF || next == L'"') return;
        if (!list.Add(readLine(line, name)))
            throw reader.Error(L"The weights for " + name + L" add up to more than ") << MaxWeightTotal;
    }
}

}  // namespace Detail

// The frame of the file. checkVersion throws on a version the format does not take;
// afterSection(name) runs after each named section.
template <class Choice, class CheckVersion, class ReadLine, class AfterSection>
void ReadDecorationFile(TextReader& reader, float& density, const std::wstring& densityMessage,
                        WeightedList<Choice>& defaultList, DecorationsByGround<Choice>& byGround,
                        CheckVersion checkVersion, ReadLine readLine, AfterSection afterSection)
{
    if (!reader.Expect(L"version")) reader.Fail(L"Expected: \"version\"");
    uint32_t version = 0;
    reader.Unsigned(version);
    checkVersion(version);
    if (!ReadFloatWord(reader.Stream(), density)) reader.Fail(densityMessage);
    if (!reader.Expect(L"Default")) reader.Fail(L"Expected: \"Default\"");
    Detail::ReadDecorationSection(reader, L"global", defaultList, readLine);
    for (uint32_t sections = 0; SkipWhitespace(reader.Stream()) != WEOF; ++sections) {
        std::wstring name;
        if (!reader.Quoted(name)) throw reader.Error(L"Could not read name of ground type #") << sections;
        Detail::ReadDecorationSection(reader, name, byGround[name], readLine);
        afterSection(name);
    }
}

// The quoted text that may stand next on the line: "" when the next word is no quote.
// The stream fails when the closing quote is missing.
inline std::wstring ReadOptionalQuoted(TextReader& reader)
{
    std::wstring text;
    if (SkipWhitespace(reader.Stream()) == L'"' && !reader.Quoted(text)) reader.Stream().setstate(std::ios::failbit);
    return text;
}

// The list for a spot: the default list, or with a ground type that has a section, one
// draw over the choices of both lists that picks the ground's list when it lands past the
// default's; then one weighted draw (none when the list's total is 0).
template <class Choice>
const Choice& ChooseDecoration(const WeightedList<Choice>& defaults, const DecorationsByGround<Choice>& byGround,
                               const GroundTypeHandle& ground)
{
    const WeightedList<Choice>* list = &defaults;
    if (ground) {
        const auto found = byGround.find(ground->data.name);
        if (found != byGround.end()) {
            const size_t total = defaults.Entries().size() + found->second.Entries().size();
            if (Utility::RandomBelow(static_cast<uint32_t>(total)) >= defaults.Entries().size()) list = &found->second;
        }
    }
    return list->PickRandom();
}

}  // namespace Terrain
