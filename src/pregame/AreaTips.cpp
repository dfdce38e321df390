// ReadTips and TipDeck.
#include "pregame/AreaTips.h"

#include "platform/System.h"

#include <algorithm>
#include <utility>

namespace States {

std::vector<std::wstring> ReadTips(std::span<const uint8_t> bytes)
{
    bytes = bytes.first(std::min(bytes.size(), kTipFileMaxBytes));
    size_t at = bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE ? 2 : 0;
    std::vector<std::wstring> tips;
    std::wstring line;
    const auto finish = [&] {
        // Carriage returns end no tip: a line of only them is none.
        while (!line.empty() && line.back() == L'\r') line.pop_back();
        if (!line.empty()) tips.push_back(std::move(line));
        line.clear();
    };
    for (; at + 1 < bytes.size(); at += 2) {
        const wchar_t unit = static_cast<wchar_t>(bytes[at] | bytes[at + 1] << 8);
        if (unit == L'\n') {
            finish();
            continue;
        }
        // One more than the cap keeps a carriage return that ends a full line apart.
        if (line.size() < kTipMaxUnits + 1) line.push_back(unit);
    }
    finish();
    for (std::wstring& tip : tips)
        if (tip.size() > kTipMaxUnits) tip.resize(kTipMaxUnits);
    return tips;
}

TipDeck::TipDeck(std::vector<std::wstring> tips, SeedSource seed)
    : tips_(std::move(tips)), seed_(std::move(seed)), loaded_(true)
{
    order_.resize(tips_.size());
    for (size_t i = 0; i < order_.size(); ++i) order_[i] = i;
    Shuffle();
}

void TipDeck::Shuffle()
{
    Platform::ClassicSrand(seed_ ? seed_() : 0);
    // The classic shuffle over rand(): each place from the second on swaps with a place
    // at or before it.
    for (size_t i = 1; i < order_.size(); ++i)
        std::swap(order_[i], order_[static_cast<size_t>(Platform::ClassicRand()) % (i + 1)]);
}

std::optional<size_t> TipDeck::Next()
{
    if (order_.empty()) return std::nullopt;
    if (counter_ + 1 < order_.size()) {
        ++counter_;
    } else {
        Shuffle();
        counter_ = 0;
    }
    return order_[counter_];
}

std::wstring TipDeck::NextTip()
{
    const std::optional<size_t> index = Next();
    return index ? tips_[*index] : std::wstring();
}

}  // namespace States
