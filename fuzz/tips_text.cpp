// Fuzz target: a tips file of arbitrary bytes. Every tip is non-empty, at most the line
// cap, holds no line feed and ends in no carriage return unless it was cut at the cap;
// no more tips come than the read part holds lines; a deck over them deals only
// their indexes. A crash or a broken rule is a finding.
#include <cstdint>
#include <span>

#include "pregame/AreaTips.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto tips = States::ReadTips(std::span(data, size));
    if (tips.size() > States::kTipFileMaxBytes / 2 + 1) __builtin_trap();
    for (const std::wstring& tip : tips) {
        if (tip.empty() || tip.size() > States::kTipMaxUnits) __builtin_trap();
        if (tip.find(L'\n') != std::wstring::npos) __builtin_trap();
        if (tip.size() < States::kTipMaxUnits && tip.back() == L'\r') __builtin_trap();
    }
    States::TipDeck deck(tips, [] { return 7u; });
    for (size_t i = 0; i < 2 * tips.size() + 2; ++i) {
        const auto index = deck.Next();
        if (index.has_value() != !tips.empty() || (index && *index >= tips.size())) __builtin_trap();
    }
    return 0;
}
