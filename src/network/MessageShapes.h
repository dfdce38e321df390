// The message shapes that several ids share, one class each, storing the id it was built
// with: an id alone, one uint8, one uint16, one uint32, two or three uint32, a uint32
// and a uint8 (either order), one wide string, a uint16 and a uint32, and four uint32
// and a uint8. The login connection, the game connection and the patch protocol all use
// them; each protocol names its ids.
#pragma once

#include "network/Fields.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Network {

// 15 (login): the character selection has opened.
struct IdOnlyMessage final : FieldMessage, RecycledMessage<IdOnlyMessage> {
    static constexpr uint8_t kCharacterSelectionOpened = 15;

    explicit IdOnlyMessage(uint8_t id) : FieldMessage(id) {}
    template <class V> void Fields(V&) {}
    DKR_FIELD_MESSAGE(IdOnlyMessage);
};

// Login: 5, 7, 9, 11, 18 a request's result; 14 the server closes the session with a
// code.
struct U8Message final : FieldMessage, RecycledMessage<U8Message> {
    static constexpr uint8_t kChangePasswordResult = 5;
    static constexpr uint8_t kDeleteCharacterResult = 7;
    static constexpr uint8_t kPlayCharacterResult = 9;
    static constexpr uint8_t kCreateCharacterResult = 11;
    static constexpr uint8_t kDisconnect = 14;
    static constexpr uint8_t kCreateAccountResult = 18;

    explicit U8Message(uint8_t id, uint8_t value = 0) : FieldMessage(id), value(value) {}
    template <class V> void Fields(V& v) { v(value); }
    DKR_FIELD_MESSAGE(U8Message);

    uint8_t value;
};

struct U16Message final : FieldMessage, RecycledMessage<U16Message> {
    explicit U16Message(uint8_t id, uint16_t value = 0) : FieldMessage(id), value(value) {}
    template <class V> void Fields(V& v) { v(value); }
    DKR_FIELD_MESSAGE(U16Message);

    uint16_t value;
};

// Login: 19 the players ahead in the login queue.
struct U32Message final : FieldMessage, RecycledMessage<U32Message> {
    static constexpr uint8_t kQueuePosition = 19;

    explicit U32Message(uint8_t id, uint32_t value = 0) : FieldMessage(id), value(value) {}
    template <class V> void Fields(V& v) { v(value); }
    DKR_FIELD_MESSAGE(U32Message);

    uint32_t value;
};

struct TwoU32Message final : FieldMessage, RecycledMessage<TwoU32Message> {
    explicit TwoU32Message(uint8_t id, uint32_t first = 0, uint32_t second = 0)
        : FieldMessage(id), first(first), second(second) {}
    template <class V> void Fields(V& v) { v(first)(second); }
    DKR_FIELD_MESSAGE(TwoU32Message);

    uint32_t first;
    uint32_t second;
};

struct TripleU32Message final : FieldMessage, RecycledMessage<TripleU32Message> {
    explicit TripleU32Message(uint8_t id, uint32_t first = 0, uint32_t second = 0, uint32_t third = 0)
        : FieldMessage(id), first(first), second(second), third(third) {}
    template <class V> void Fields(V& v) { v(first)(second)(third); }
    DKR_FIELD_MESSAGE(TripleU32Message);

    uint32_t first;
    uint32_t second;
    uint32_t third;
};

// A uint32 and then a uint8.
struct IdByteMessage final : FieldMessage, RecycledMessage<IdByteMessage> {
    explicit IdByteMessage(uint8_t id, uint32_t value = 0, uint8_t byte = 0) : FieldMessage(id), value(value), byte(byte) {}
    template <class V> void Fields(V& v) { v(value)(byte); }
    DKR_FIELD_MESSAGE(IdByteMessage);

    uint32_t value;
    uint8_t byte;
};

// A uint8 and then a uint32.
struct ByteIdMessage final : FieldMessage, RecycledMessage<ByteIdMessage> {
    explicit ByteIdMessage(uint8_t id, uint8_t byte = 0, uint32_t value = 0) : FieldMessage(id), byte(byte), value(value) {}
    template <class V> void Fields(V& v) { v(byte)(value); }
    DKR_FIELD_MESSAGE(ByteIdMessage);

    uint8_t byte;
    uint32_t value;
};

// Login: 6 delete a character, 8 play one: its name.
struct WideStringMessage final : FieldMessage, RecycledMessage<WideStringMessage> {
    static constexpr uint8_t kDeleteCharacter = 6;
    static constexpr uint8_t kPlayCharacter = 8;

    explicit WideStringMessage(uint8_t id, std::wstring text = {}) : FieldMessage(id), text(std::move(text)) {}
    template <class V> void Fields(V& v) { v(text); }
    DKR_FIELD_MESSAGE(WideStringMessage);

    std::wstring text;
};

struct U16U32Message final : FieldMessage, RecycledMessage<U16U32Message> {
    explicit U16U32Message(uint8_t id, uint16_t index = 0, uint32_t value = 0) : FieldMessage(id), index(index), value(value) {}
    template <class V> void Fields(V& v) { v(index)(value); }
    DKR_FIELD_MESSAGE(U16U32Message);

    uint16_t index;
    uint32_t value;
};

struct FourU32ByteMessage final : FieldMessage, RecycledMessage<FourU32ByteMessage> {
    explicit FourU32ByteMessage(uint8_t id, uint32_t first = 0, uint32_t second = 0, uint32_t third = 0,
                                uint32_t fourth = 0, uint8_t byte = 0)
        : FieldMessage(id), first(first), second(second), third(third), fourth(fourth), byte(byte) {}
    template <class V> void Fields(V& v) { v(first)(second)(third)(fourth)(byte); }
    DKR_FIELD_MESSAGE(FourU32ByteMessage);

    uint32_t first;
    uint32_t second;
    uint32_t third;
    uint32_t fourth;
    uint8_t byte;
};

}  // namespace Network
