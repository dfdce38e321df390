/*
 * Looks up channels in the fixed channel table by prefix, name or index.
 */
#include "ingameui/social/ChatChannels.h"

namespace UI {

uint32_t ChatChannelOfPrefix(wchar_t prefix)
{
    // A table prefix of 0 means none, so a 0 passed in must not match Local.
    for (const ChatChannel& channel : ChatChannelTable)
        if (channel.prefix != 0 && channel.prefix == prefix) return channel.index;
    return kNoChannel;
}

uint32_t ChatChannelOfName(std::wstring_view name)
{
    for (const ChatChannel& channel : ChatChannelTable)
        if (name == channel.name) return channel.index;
    return kNoChannel;
}

uint32_t ChatChannelColour(uint32_t channel)
{
    return channel < ChatChannelTable.size() ? ChatChannelTable[channel].colour : ChatChannelTable[0].colour;
}

}  // namespace UI
