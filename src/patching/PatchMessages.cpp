// The patch protocol's messages and their reader.
#include "patching/PatchMessages.h"

namespace Patching {

DKR_DEFINE_FIELD_MESSAGE(PatchRootMessage)
DKR_DEFINE_FIELD_MESSAGE(PatchFolderListing)

std::unique_ptr<Network::Message> PatchMessageFactory::Create(uint8_t id, Network::SocketStream& stream)
{
    switch (id) {
    case PatchMessageId::kPatchRoots: {
        auto message = std::make_unique<PatchRootMessage>();
        message->ReadFields(stream);
        return message;
    }
    case PatchMessageId::kFolderListing: {
        // The entry count is checked against what one message can hold before the list
        // is sized by it; a listing not complete yet is read again when more has come.
        auto message = std::make_unique<PatchFolderListing>();
        message->ReadFields(stream);
        return message;
    }
    case PatchMessageId::kNotes: {
        auto message = std::make_unique<Network::WideStringMessage>(id);
        message->ReadFields(stream);
        return message;
    }
    default:
        return nullptr;
    }
}

bool IsValidPatchName(std::wstring_view name)
{
    if (name.empty() || name.size() > 255 || name == L"." || name == L"..") return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const wchar_t unit = name[i];
        if (unit < 0x20 || (unit >= 0x7F && unit <= 0x9F) || unit == L'/' || unit == L'\\' || unit == L':') return false;
        if (unit > 0xFFFF) return false;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 >= name.size() || name[i + 1] < 0xDC00 || name[i + 1] > 0xDFFF) return false;
            ++i;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

}  // namespace Patching
