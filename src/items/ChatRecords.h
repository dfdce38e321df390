// The body of a chat message with linked items: sender, text, channel, and at most 255
// links, each a key and the item itself.
#pragma once

#include "items/ItemField.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Items {

struct ChatLink {
    uint32_t key = 0;
    ItemField item;
    template <class V> void Fields(V& v) { v(key)(item); }
};

struct ChatMessageWithItems {
    std::wstring sender;
    std::wstring text;
    uint8_t channel = 0;
    std::vector<ChatLink> links;
    template <class V> void Fields(V& v)
    {
        v(sender)(text)(channel)(Network::List<1>(links, "Tried to serialise more than 255 items in one packet"));
    }
    DKR_FIELD_RECORD(ChatMessageWithItems);
};

// More than 255 links: std::runtime_error before anything is appended.
inline void WriteChatMessageWithItems(Network::SocketStream& stream, const ChatMessageWithItems& body) { body.Write(stream); }
inline void ReadChatMessageWithItems(Network::SocketStream& stream, ChatMessageWithItems& body) { body.Read(stream); }

}  // namespace Items
