// The chat body, generated from its field list, and its digest.
#include "items/ChatRecords.h"

#include "platform/Text.h"

namespace Items {

DKR_DEFINE_FIELD_RECORD(ChatMessageWithItems)

Utility::Sha256Digest ChatMessageDigest(const ChatMessageWithItems& body)
{
    std::wstring_view line = body.sender;
    if (!line.empty() && (line[0] == L'#' || line[0] == L'$' || line[0] == L'@')) line.remove_prefix(1);
    std::vector<uint8_t> units = Platform::Utf16LeFromWide(line);
    Platform::AppendUtf16Le(units, body.text);
    return Utility::Sha256(units);
}

}  // namespace Items
