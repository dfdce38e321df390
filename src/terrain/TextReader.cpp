// Token readers of the terrain text formats.
#include "terrain/TextReader.h"

#include <charconv>
#include <limits>

#include "app/Strings.h"
#include "file/FileAccess.h"

namespace Terrain {

namespace {

using Traits = std::wistream::traits_type;

using Utility::SkipToToken;

// Parses words, numbers, booleans and lines from wide text, mostly on the stream buffer itself, so
// eofbit and failbit have to be set by hand. The number readers skip to the token, let ReadDigits
// gather digits against a limit and assign the caller's variable last, so a failure leaves it
// alone. ReadFloatWord takes a whole word first and shares ParseFloatText with ParseLeadingFloat.
// TextReader puts the path on the errors.
bool IsDigit(Traits::int_type c)
{
    return c >= L'0' && c <= L'9';
}

// Reads the digits at the stream's position into a value of at most `limit`.
bool ReadDigits(std::wistream& in, uint64_t limit, uint64_t& value)
{
    std::wstreambuf* buffer = in.rdbuf();
    Traits::int_type c = buffer->sgetc();
    if (!IsDigit(c)) {
        in.setstate(std::ios::failbit);
        return false;
    }
    value = 0;
    bool overflow = false;
    for (;;) {
        value = value * 10 + static_cast<uint64_t>(c - L'0');
        // Holding the value at the limit keeps the multiplication from wrapping however many
        // digits follow, and the loop still takes them all. With limit 1, the text 12 gives 1 and
        // then 12, which is past the limit.
        if (value > limit) {
            overflow = true;
            value = limit;
        }
        c = buffer->snextc();
        // A number may end the file: eofbit alone is no failure, so the value still counts.
        if (Traits::eq_int_type(c, Traits::eof())) {
            in.setstate(std::ios::eofbit);
            break;
        }
        if (!IsDigit(c)) break;
    }
    if (overflow) in.setstate(std::ios::failbit);
    return !overflow;
}

}  // namespace

bool ReadStringToken(std::wistream& in, std::wstring& out)
{
    // Read into the caller's text, whose room a reader reusing one word keeps from token
    // to token, once a token is known to follow (without one, `out` stays as it was).
    if (!Utility::SkipToToken(in)) return false;
    return Utility::ReadToken(in, out);
}

bool ReadUnsignedToken(std::wistream& in, uint32_t& out)
{
    uint64_t value = 0;
    if (!SkipToToken(in) || !ReadDigits(in, std::numeric_limits<uint32_t>::max(), value)) return false;
    out = static_cast<uint32_t>(value);
    return true;
}

bool ReadSignedToken(std::wistream& in, int32_t& out)
{
    if (!SkipToToken(in)) return false;
    std::wstreambuf* buffer = in.rdbuf();
    const Traits::int_type sign = buffer->sgetc();
    const bool negative = sign == L'-';
    if (negative || sign == L'+') buffer->sbumpc();
    // The negative side reaches one further: -2147483648 is accepted, while 2147483648 without the
    // sign is too large.
    const uint64_t limit = negative ? uint64_t(1) << 31 : (uint64_t(1) << 31) - 1;
    uint64_t value = 0;
    if (!ReadDigits(in, limit, value)) return false;
    // Negated in 64 bits, because 2147483648 does not fit an int32_t before the sign is applied.
    out = negative ? static_cast<int32_t>(-static_cast<int64_t>(value)) : static_cast<int32_t>(value);
    return true;
}

bool ReadBooleanToken(std::wistream& in, uint8_t& out)
{
    uint64_t value = 0;
    if (!SkipToToken(in) || !ReadDigits(in, 1, value)) return false;
    out = static_cast<uint8_t>(value);
    return true;
}

bool ParseBooleanWord(std::wstring_view word, uint8_t& out)
{
    if (word != L"0" && word != L"1") return false;
    out = word == L"1" ? 1 : 0;
    return true;
}

uint32_t ParseUnsigned(std::wstring_view text)
{
    uint64_t value = 0;
    for (const wchar_t c : text) {
        if (c < L'0' || c > L'9') break;
        value = value * 10 + static_cast<uint64_t>(c - L'0');
        // Returning at once also keeps a long run of digits from wrapping the 64-bit value.
        if (value > std::numeric_limits<uint32_t>::max()) return std::numeric_limits<uint32_t>::max();
    }
    return static_cast<uint32_t>(value);
}

namespace {

bool ParseFloatText(std::wstring_view text, float& out, bool whole)
{
    std::string narrow;
    for (const wchar_t c : text) {
        // Only these characters go on, so the narrowing below loses nothing and from_chars never
        // sees words such as inf or nan.
        const bool numeric = (c >= L'0' && c <= L'9') || c == L'.' || c == L'-' || c == L'+' || c == L'e' || c == L'E';
        if (!numeric) {
            if (whole) return false;
            break;
        }
        narrow.push_back(static_cast<char>(c));
    }
    const char* begin = narrow.data();
    const char* end = begin + narrow.size();
    // from_chars takes a leading minus but no plus.
    if (begin != end && *begin == '+') ++begin;
    float value = 0.0f;
    const auto [stop, error] = std::from_chars(begin, end, value);
    // For 1.5e the parser stops after 1.5: as a leading number that is accepted, as a whole word
    // it is refused because the e is left over. Empty text is an error either way.
    if (error != std::errc() || (whole && stop != end)) return false;
    out = value;
    return true;
}

}  // namespace

bool ReadFloatWord(std::wistream& in, float& out)
{
    std::wstring word;
    if (!ReadStringToken(in, word)) return false;
    if (!ParseFloatText(word, out, true)) {
        // The word itself was read without trouble, so the failure has to be marked here for it to
        // stick.
        in.setstate(std::ios::failbit);
        return false;
    }
    return true;
}

bool ParseLeadingFloat(std::wstring_view text, float& out)
{
    size_t start = 0;
    while (start < text.size() && text[start] <= 32) ++start;
    return ParseFloatText(text.substr(start), out, false);
}

std::wstring ReadRestOfLine(std::wistream& in)
{
    std::wstring line;
    if (!in.good()) return line;
    std::wstreambuf* buffer = in.rdbuf();
    for (;;) {
        const Traits::int_type c = buffer->sbumpc();
        if (Traits::eq_int_type(c, Traits::eof())) {
            in.setstate(std::ios::eofbit);
            return line;
        }
        // A carriage return before the line feed stays in the result.
        if (c == L'\n') return line;
        line.push_back(static_cast<wchar_t>(c));
    }
}

std::wint_t SkipWhitespace(std::wistream& in)
{
    std::wstreambuf* buffer = in.rdbuf();
    if (!in.good()) return WEOF;
    for (;;) {
        const Traits::int_type c = buffer->sgetc();
        if (Traits::eq_int_type(c, Traits::eof())) {
            in.setstate(std::ios::eofbit);
            return WEOF;
        }
        // Only looked at, so the next read starts with this unit.
        if (c > 32) return static_cast<std::wint_t>(c);
        buffer->sbumpc();
    }
}

bool TextReader::Quoted(std::wstring& out)
{
    return Utility::ReadQuotedString(in_, out);
}

bool TextReader::Expect(std::wstring_view word)
{
    std::wstring token;
    // The token is consumed even when it differs from the word.
    return ReadStringToken(in_, token) && token == word;
}

Resource::Exception TextReader::Error(std::wstring_view message) const
{
    Resource::Exception error(path_);
    error << message;
    return error;
}

void TextReader::Fail(std::wstring_view message) const
{
    throw Error(message);
}

std::unique_ptr<File::FileStream> OpenTextFile(const std::wstring& path)
{
    return File::OpenFileStream(path);
}

}  // namespace Terrain
