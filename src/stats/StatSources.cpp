// Stat source phrases.
#include "stats/StatSources.h"

#include <boost/format.hpp>

#include <array>

namespace Stats {

namespace {

constexpr size_t SourceKinds = 15;
constexpr size_t Slots = 24;

// One text per kind; kinds 6 to 14 have none.
constexpr std::array<const wchar_t*, SourceKinds> SourceFormatTexts = {
    L"your base stats", L"the %1% you are %2%", L"the %1% buff", L"your %1% passive skill",
    L"you being a monster", L"current counters", L"", L"", L"", L"", L"", L"", L"", L"", L"",
};

constexpr std::array<const wchar_t*, Slots> SlotNames = {
    L"",     L"Body Armour", L"Main-hand Weapon", L"Off-hand Weapon", L"Helmet", L"Amulet", L"Left Ring", L"Right Ring",
    L"Gloves", L"Boots",     L"Belt",             L"",                L"",       L"",       L"",          L"",
    L"",     L"",            L"",                 L"",                L"",       L"",       L"",          L"",
};
constexpr std::array<const wchar_t*, Slots> SlotVerbs = {
    L"",        L"wearing", L"wielding", L"wielding", L"wearing", L"wearing", L"wearing", L"wearing",
    L"wearing", L"wearing", L"wearing",  L"",         L"",        L"",        L"",        L"",
    L"",        L"",        L"",         L"",         L"",        L"",        L"",        L"",
};

// Compiled once, copied for each phrase.
const std::array<boost::wformat, SourceKinds>& SourceFormats()
{
    static const std::array<boost::wformat, SourceKinds> formats = [] {
        std::array<boost::wformat, SourceKinds> made;
        for (size_t i = 0; i < SourceKinds; ++i) made[i] = boost::wformat(SourceFormatTexts[i]);
        return made;
    }();
    return formats;
}

}  // namespace

const wchar_t* StatSourceSlotName(uint32_t slot)
{
    return slot < Slots ? SlotNames[slot] : L"";
}

const wchar_t* StatSourceSlotVerb(uint32_t slot)
{
    return slot < Slots ? SlotVerbs[slot] : L"";
}

std::wstring StatSourceDescriber::DescribeStatSource(const StatSource& source) const
{
    // Kinds past the table (and negative ones) have no phrase.
    if (source.kind < 0 || static_cast<size_t>(source.kind) >= SourceKinds) return {};
    boost::wformat format(SourceFormats()[static_cast<size_t>(source.kind)]);
    format.exceptions(boost::io::all_error_bits ^ boost::io::too_many_args_bit);
    switch (source.kind) {
        case 1:
            if (source.value == 0) return L"an item in you are carrying";
            // Slots past the table have no phrase either.
            if (source.value >= Slots) return {};
            format % StatSourceSlotName(source.value) % StatSourceSlotVerb(source.value);
            break;
        case 2: {
            const auto name = names_ != nullptr ? names_->BuffName(source.value) : std::nullopt;
            format % (name ? *name : std::wstring(L"<unknown buff>"));
            break;
        }
        case PassiveSkillSourceKind: {
            const auto name = names_ != nullptr ? names_->PassiveSkillName(source.value) : std::nullopt;
            format % (name ? *name : std::wstring(L"<unknown skill>"));
            break;
        }
        default: break;
    }
    return format.str();
}

}  // namespace Stats
