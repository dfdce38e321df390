// The body of a chat message with linked items: two texts, a flags byte and at most 255
// links, each a text position and the item itself (empty for an item of a type the
// register does not know); and the digest the chat window keeps of a line.
#pragma once

#include "app/Sha256.h"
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

// SHA-256 of the UTF-16LE units of the key text: the record's first text (a chat line,
// which may open with a '#', '$' or '@' channel mark, dropped here) followed by its
// second text.
Utility::Sha256Digest ChatMessageDigest(const ChatMessageWithItems& body);

}  // namespace Items
