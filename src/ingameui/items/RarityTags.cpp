/*
 * Turns rarity and value-kind numbers into words and markup spans by table lookup, with an empty
 * string for a number outside its table.
 */
#include "ingameui/items/RarityTags.h"

#include <array>

namespace UI {

namespace {

constexpr std::array<const wchar_t*, 7> kRarityWords{L"White", L"Magic", L"Rare", L"Unique",
                                                     L"Gem", L"Currency", L"Quest"};
// Indexed by the same rarity as kRarityWords, so a new rarity needs an entry at the same place in
// both tables.
constexpr std::array<const wchar_t*, 7> kRarityTags{L"whiteitem", L"magicitem", L"rareitem", L"uniqueitem",
                                                    L"gemitem", L"currencyitem", L"questitem"};
constexpr std::array<const wchar_t*, 8> kValueTags{L"valuedefault", L"augmented", L"unmet", L"valuedefault",
                                                   L"fire", L"cold", L"lightning", L"chaos"};

std::wstring Span(const wchar_t* tag, const std::wstring& text)
{
    std::wstring span;
    // Room for the longest tag in the tables, 12 characters, and the 4 of the angle brackets and
    // braces, so the appends need no second allocation.
    span.reserve(text.size() + 16);
    span.append(L"<").append(tag).append(L">{").append(text).append(L"}");
    return span;
}

}  // namespace

std::wstring RarityName(int32_t rarity)
{
    // The test for a negative number must precede the cast to size_t, which would turn -1 into a
    // huge index.
    return rarity >= 0 && rarity < int32_t(kRarityWords.size()) ? kRarityWords[size_t(rarity)] : L"";
}

std::wstring TagItemName(int32_t rarity, const std::wstring& text)
{
    return rarity >= 0 && rarity < int32_t(kRarityTags.size()) ? Span(kRarityTags[size_t(rarity)], text)
                                                               : std::wstring();
}

std::wstring TagValueText(int32_t valueKind, const std::wstring& text)
{
    return valueKind >= 0 && valueKind < int32_t(kValueTags.size()) ? Span(kValueTags[size_t(valueKind)], text)
                                                                    : std::wstring();
}

std::wstring ValueText(const Items::DescriptionValue& value)
{
    return TagValueText(value.colourKind, value.text);
}

}  // namespace UI
