// The loading screen's tips: read from the tips file (UTF-16LE, a byte-order mark
// optional), one tip a non-empty line, and dealt in a shuffled order that is shuffled
// anew each time it has been used up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace States {

inline constexpr size_t kTipFileMaxBytes = 64 * 1024;
inline constexpr size_t kTipMaxUnits = 1024;

// The tips of the file's bytes: only the first 64 KiB are read; a line of more than
// 1024 units is cut to 1024 (the lines after it still count); carriage returns at a
// line's end are dropped, so empty lines and lines of only carriage returns are no
// tips; a trailing odd byte is dropped.
std::vector<std::wstring> ReadTips(std::span<const uint8_t> bytes);

class TipDeck {
public:
    // Where a new shuffle's seed comes from (the tick count in the program).
    using SeedSource = std::function<uint32_t()>;

    TipDeck() = default;
    // Keeps the tips and shuffles them with a seed from `seed`.
    TipDeck(std::vector<std::wstring> tips, SeedSource seed);

    // The index (in file order) of the next tip to show: the next of the current
    // shuffle, else the first of a new shuffle. Empty when there are no tips.
    std::optional<size_t> Next();
    // The next tip's text, empty when there are no tips.
    std::wstring NextTip();
    const std::vector<std::wstring>& Tips() const { return tips_; }
    const std::vector<size_t>& Order() const { return order_; }
    bool Loaded() const { return loaded_; }

private:
    void Shuffle();

    std::vector<std::wstring> tips_;
    std::vector<size_t> order_;
    size_t counter_ = 0;
    SeedSource seed_;
    bool loaded_ = false;
};

}  // namespace States
