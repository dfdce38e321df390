// Patch notes: how their text is read and where they may be fetched with credentials.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Patching {

// The most notes bytes fetched; longer notes are not shown.
constexpr size_t kMaxNotesBytes = 1u << 20;

// Notes from a URL ending in ".rtf" (exactly, in lower case) are rich text.
bool IsRichTextNotesUrl(std::wstring_view url);

// The plain text of rich text: groups, control words (\par and \line make line breaks,
// \tab a tab, \uN a character), control symbols and \'hh bytes (Latin-1) are read;
// destinations (font and colour tables, pictures, \* groups) are left out. Never markup:
// whatever the bytes are, the result is only text.
std::wstring RichTextToPlain(std::string_view rtf);

// Plain notes as shown: the bytes read as UTF-8 (what is not UTF-8 becomes U+FFFD),
// NUL characters dropped.
std::wstring PlainNotesText(std::string_view bytes);

// Whether two URLs have the same scheme, host and port (the scheme's port when none is
// written); false when either is not http or https.
bool SameOrigin(std::wstring_view a, std::wstring_view b);

}  // namespace Patching
