// The six messages of the patch protocol and the factory that reads the three the
// server sends. The protocol runs in plain over a socket stream: a 1-byte id, then the
// fields, big-endian, wide strings as the network layer writes them.
//   1 client: protocol version (U8Message, always 3)
//   2 server: the patch roots (PatchRootMessage)
//   3 client: folder request (WideStringMessage; the empty path asks for the root)
//   4 server: folder listing (PatchFolderListing)
//   5 client: patch notes request (IdOnlyMessage)
//   6 server: the patch notes URL (WideStringMessage)
#pragma once

#include "network/Fields.h"
#include "network/MessageDispatcher.h"
#include "network/MessageShapes.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Patching {

namespace PatchMessageId {
constexpr uint8_t kProtocolVersion = 1;
constexpr uint8_t kPatchRoots = 2;
constexpr uint8_t kFolderRequest = 3;
constexpr uint8_t kFolderListing = 4;
constexpr uint8_t kNotesRequest = 5;
constexpr uint8_t kNotes = 6;
}  // namespace PatchMessageId

constexpr uint8_t kPatchProtocolVersion = 3;

using PatchDigest = std::array<uint8_t, 32>;

struct PatchRootMessage final : Network::FieldMessage {
    PatchRootMessage() : FieldMessage(PatchMessageId::kPatchRoots) {}
    template <class V> void Fields(V& v) { v(digest)(webRoot)(backupWebRoot); }
    DKR_FIELD_MESSAGE(PatchRootMessage);

    PatchDigest digest{};
    std::wstring webRoot;
    std::wstring backupWebRoot;
};

// One entry of a folder listing: kind 0 is a file, any other kind a folder.
struct PatchListingEntry {
    uint8_t kind = 0;
    uint32_t size = 0;        // of a file's content; not used for folders
    PatchDigest digest{};     // of a file's content, or the folder's as the pack keeps it
    std::wstring name;        // one path component inside the listed folder

    bool IsFolder() const { return kind != 0; }
    template <class V> void Fields(V& v) { v(kind)(name)(size)(digest); }
    friend bool operator==(const PatchListingEntry&, const PatchListingEntry&) = default;
};

struct PatchFolderListing final : Network::FieldMessage {
    PatchFolderListing() : FieldMessage(PatchMessageId::kFolderListing) {}
    template <class V> void Fields(V& v) { v(folder)(Network::List<4>(entries)); }
    DKR_FIELD_MESSAGE(PatchFolderListing);

    std::wstring folder;      // '/' between components, no leading or trailing '/'
    std::vector<PatchListingEntry> entries;
};

// The patch session's reader: 2, 4 and 6; none for any other id.
class PatchMessageFactory : public Network::MessageHandler {
public:
    using MessageHandler::MessageHandler;
    std::unique_ptr<Network::Message> Create(uint8_t id, Network::SocketStream& stream) override;
};

// Whether a name that the patch server sent may name a file or folder of the install:
// one path component of 1 to 255 UTF-16 units, not "." or "..", without '/', '\\', ':',
// NUL or any other control character, and valid UTF-16 (no lone surrogate).
bool IsValidPatchName(std::wstring_view name);

}  // namespace Patching
