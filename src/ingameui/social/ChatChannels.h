// The chat channels: their names, the prefix character a line opens with, whether the
// player can choose them, and the colour of a line's sender part.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace UI {

struct ChatChannel {
    uint32_t index;
    const wchar_t* name;
    wchar_t prefix;   // 0: none
    bool selectable;
    uint32_t colour;   // ARGB
};

enum ChatChannelIndex : uint32_t {
    kLocalChannel = 0,
    kGlobalChannel = 1,
    kPartyChannel = 2,
    kWhisperChannel = 3,
    kServerChannel = 4,
    kTradeChannel = 5,
    kNoChannel = 7,
};

inline constexpr std::array<ChatChannel, 6> ChatChannelTable = {{
    {0, L"Local", 0, true, 0xFF62CA32},
    {1, L"Global", L'#', true, 0xFFFF0000},
    {2, L"Party", L'%', true, 0xFF1D8ECD},
    {3, L"Whisper", L'@', true, 0xFF965AB4},
    {4, L"Server", L'*', false, 0xFF00C8C8},
    {5, L"Trade", L'$', true, 0xFFFF8000},
}};

// The channel whose prefix the character is; kNoChannel for any other.
uint32_t ChatChannelOfPrefix(wchar_t prefix);
// The channel of exactly that name; kNoChannel for any other.
uint32_t ChatChannelOfName(std::wstring_view name);
// The table colour of a channel; the Local colour for an index outside the table.
uint32_t ChatChannelColour(uint32_t channel);

}  // namespace UI
