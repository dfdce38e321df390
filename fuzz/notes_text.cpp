// Arbitrary bytes as patch notes, read as rich text and as plain text: neither reader
// crashes or runs on, every character shown comes from at least one byte of the notes,
// and no NUL reaches the notes box.
#include "patching/PatchNotes.h"

#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > Patching::kMaxNotesBytes) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const std::wstring& text : {Patching::RichTextToPlain(bytes), Patching::PlainNotesText(bytes)}) {
        if (text.size() > size) std::abort();
        if (text.find(L'\0') != std::wstring::npos) std::abort();
    }
    return 0;
}
