// String helpers.
#include "app/Strings.h"

#include "app/Random.h"

#include <iostream>
#include <limits>
#include <stdexcept>

namespace Utility {

// Converts, trims, splits and formats text and reads tokens from wide streams, testing characters
// by fixed ASCII ranges. List parsing runs as a chain: ParseIntList cuts the text with
// SplitAndTrim, which trims each piece through TrimView, and then reads each piece with
// ReadLeadingInt. The token readers rest on SkipToToken and ReadToken, which work on the stream
// buffer directly and so set the stream's state bits themselves; later reads rely on those bits to
// notice the end of input.
std::string NarrowString(std::wstring_view text)
{
    std::string out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        const auto unit = static_cast<uint32_t>(c);
        if (unit <= 0xFF) out.push_back(static_cast<char>(unit));
    }
    return out;
}

std::wstring WidenString(std::string_view text)
{
    std::wstring out;
    out.reserve(text.size());
    // The step through unsigned char keeps bytes from 0x80 up from being sign-extended where char
    // is signed: 0xE9 becomes the unit 0xE9, not one with its high bits set.
    for (char c : text) out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return out;
}

wchar_t ToLower(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

wchar_t ToUpper(wchar_t c)
{
    return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

std::wstring ToLower(std::wstring_view text)
{
    std::wstring out(text);
    for (wchar_t& c : out) c = ToLower(c);
    return out;
}

std::wstring ToUpper(std::wstring_view text)
{
    std::wstring out(text);
    for (wchar_t& c : out) c = ToUpper(c);
    return out;
}

bool IsWhitespace(wchar_t c)
{
    return c == L' ' || (c >= L'\t' && c <= L'\r');
}

bool IsWhitespace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

namespace {

template <typename Char>
std::basic_string_view<Char> TrimView(std::basic_string_view<Char> text, bool trailing)
{
    size_t begin = 0;
    while (begin < text.size() && IsWhitespace(text[begin])) ++begin;
    size_t end = text.size();
    // The end never moves below begin, so a text of white space only gives a length of zero
    // instead of wrapping around.
    if (trailing) {
        while (end > begin && IsWhitespace(text[end - 1])) --end;
    }
    return text.substr(begin, end - begin);
}

}  // namespace

std::wstring TrimWhitespace(std::wstring_view text)
{
    return std::wstring(TrimView(text, true));
}

std::string TrimWhitespace(std::string_view text)
{
    return std::string(TrimView(text, true));
}

std::wstring TrimLeadingWhitespace(std::wstring_view text)
{
    return std::wstring(TrimView(text, false));
}

void SplitAndTrim(std::vector<std::wstring>& out, std::wstring_view text, wchar_t separator)
{
    size_t start = 0;
    // For "a,,b" the pieces start at 0, 2 and 3; the one at 2 has end equal to start and is
    // dropped. The last piece ends at text.size(), so start becomes 5, one past the size of 4, and
    // the loop stops.
    while (start <= text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::wstring_view::npos) end = text.size();
        if (end > start) out.push_back(TrimWhitespace(text.substr(start, end - start)));
        start = end + 1;
    }
}

namespace {

// Reads an optionally signed decimal number at the start of text into value, as stream
// extraction does: false and value untouched when there is none, the nearest limit when
// the number does not fit.
bool ReadLeadingInt(std::wstring_view text, int32_t& value)
{
    size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == L'+' || text[at] == L'-')) {
        negative = text[at] == L'-';
        ++at;
    }
    if (at >= text.size() || text[at] < L'0' || text[at] > L'9') return false;
    // Magnitude up to 2^31 fits; anything beyond is clamped.
    constexpr uint64_t limit = uint64_t(1) << 31;
    uint64_t magnitude = 0;
    for (; at < text.size() && text[at] >= L'0' && text[at] <= L'9'; ++at) {
        magnitude = magnitude * 10 + static_cast<uint64_t>(text[at] - L'0');
        // Once past the limit the value is pinned at limit + 1, so further digits cannot overflow
        // the 64 bits however long the number is, and it still compares as too large.
        if (magnitude > limit) magnitude = limit + 1;
    }
    if (negative) {
        // A magnitude of exactly 2^31 takes the limit branch too: it is the true value of the
        // minimum, but it could not be negated as an int32_t.
        value = magnitude >= limit ? std::numeric_limits<int32_t>::min()
                                   : -static_cast<int32_t>(magnitude);
    } else {
        value = magnitude >= limit ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(magnitude);
    }
    return true;
}

}  // namespace

// "4,,x,7" gives 4, 4, 7: SplitAndTrim drops the empty piece, and "x" repeats the 4.
void ParseIntList(std::wstring_view text, std::vector<int32_t>& out)
{
    std::vector<std::wstring> pieces;
    SplitAndTrim(pieces, text, L',');
    // One target for all pieces: a piece without a number leaves the previous value in it.
    int32_t value = 0;
    for (const std::wstring& piece : pieces) {
        ReadLeadingInt(piece, value);
        out.push_back(value);
    }
}

bool StartsWith(std::wstring_view text, std::wstring_view prefix)
{
    return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

bool StartsWith(std::string_view prefix, std::string_view text)
{
    return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

std::wstring PointToString(const Point& point)
{
    return L"(" + std::to_wstring(point.x) + L", " + std::to_wstring(point.y) + L")";
}

std::wstring FormatMinutesSeconds(uint32_t seconds)
{
    const uint32_t rest = seconds % 60;
    // Minutes are not carried into hours: 3600 gives "60:00", and 65 gives "1:05".
    return std::to_wstring(seconds / 60) + (rest < 10 ? L":0" : L":") + std::to_wstring(rest);
}

std::wstring FormatInt64(int64_t value) { return std::to_wstring(value); }

namespace {

using Traits = std::wistream::traits_type;

}  // namespace

bool SkipToToken(std::wistream& in)
{
    // A stream that has only reached its end is not good either, so the read after the last token
    // fails here.
    if (!in.good()) {
        in.setstate(std::ios::failbit);
        return false;
    }
    std::wstreambuf* buffer = in.rdbuf();
    for (;;) {
        const Traits::int_type c = buffer->sgetc();
        if (Traits::eq_int_type(c, Traits::eof())) {
            in.setstate(std::ios::eofbit | std::ios::failbit);
            return false;
        }
        // sgetc only looks at the unit, so the first unit of the token stays in the buffer for the
        // caller.
        if (!IsWhitespace(Traits::to_char_type(c))) return true;
        buffer->sbumpc();
    }
}

bool ReadToken(std::wistream& in, std::wstring& out)
{
    out.clear();
    if (!SkipToToken(in)) return false;
    std::wstreambuf* buffer = in.rdbuf();
    // Gathered a piece at a time: a token grown unit by unit would be allocated again at
    // every doubling.
    wchar_t piece[64];
    size_t held = 0;
    for (;;) {
        const Traits::int_type c = buffer->sgetc();
        if (Traits::eq_int_type(c, Traits::eof())) {
            // Only eofbit is set: a token that runs up to the end of input still counts as read.
            in.setstate(std::ios::eofbit);
            break;
        }
        const wchar_t unit = Traits::to_char_type(c);
        // The white space that ends the token is left unread, so a following ReadLine gets the
        // rest of the same line.
        if (IsWhitespace(unit)) break;
        if (held == std::size(piece)) {
            out.append(piece, held);
            held = 0;
        }
        piece[held++] = unit;
        buffer->sbumpc();
    }
    out.append(piece, held);
    return true;
}

// The result of ReadToken is ignored; a failed read leaves the token empty, which matches only an
// empty word.
bool ExpectWord(std::wistream& in, std::wstring_view word)
{
    std::wstring token;
    ReadToken(in, token);
    return token == word;
}

bool ExpectWordChecked(std::wistream& in, std::wstring_view word)
{
    std::wstring token;
    if (!ReadToken(in, token)) return false;
    return token == word;
}

bool ReadQuotedString(std::wistream& in, std::wstring& out)
{
    if (!SkipToToken(in)) return false;
    wchar_t first = 0;
    if (!in.get(first) || first != L'"') return false;
    std::getline(in, out, L'"');
    // getline consumes the closing quote without touching the end of input, so a quote as the very
    // last unit still succeeds. Without one, eofbit makes this false while out holds the text read
    // so far.
    return in.good();
}

bool ReadQuotedString(std::wistream& in, std::string& out)
{
    std::wstring wide;
    const bool ok = ReadQuotedString(in, wide);
    // Replaces out on failure as well, with whatever was read before it.
    out = NarrowString(wide);
    return ok;
}

std::wstring ReadQuotedToken(std::wistream& in)
{
    std::wstring text;
    ReadToken(in, text);
    if (text.empty() || text.front() != L'"') return std::wstring();
    // The size test catches a lone quote, which is both front and back of the token. For "two
    // words" in quotes, the token stops after two, and the loop adds the space and the rest up to
    // the closing quote.
    if (text.size() < 2 || text.back() != L'"') {
        wchar_t c = 0;
        while (in.get(c)) {
            text.push_back(c);
            if (c == L'"') break;
        }
    }
    if (text.size() < 2 || text.back() != L'"') {
        std::cout << "Quoted string doesn't have a closing quotation mark." << std::endl;
        return std::wstring();
    }
    return text.substr(1, text.size() - 2);
}

bool ReadLine(std::wistream& in, std::wstring& out)
{
    constexpr std::streamsize kLineUnits = 255;
    wchar_t line[kLineUnits + 1] = {};
    in.getline(line, kLineUnits + 1);
    if (in.fail()) {
        out.clear();
        return false;
    }
    // The count includes the line feed unless the input ended first.
    std::streamsize units = in.gcount();
    // For "ab\r\n" the count is 4, less the line feed 3, and dropping the carriage return leaves
    // "ab". A last line without a line feed sets eofbit, so nothing is subtracted.
    if (!in.eof() && units > 0) --units;
    out.assign(line, static_cast<size_t>(units));
    if (!out.empty() && out.back() == L'\r') out.pop_back();
    return true;
}

bool EndsWithSuffix4(std::wstring_view text, std::wstring_view suffix)
{
    if (text.size() < 4 || suffix.size() != 4) return false;
    return text.substr(text.size() - 4) == suffix;
}

const std::wstring& PickRandomString(const std::vector<std::wstring>& list)
{
    if (list.empty()) throw std::invalid_argument("PickRandomString needs at least one string");
    return list[RandomBelow(static_cast<uint32_t>(list.size()))];
}

std::pair<std::wstring, std::wstring> MakeNamePair(std::wstring_view value, std::wstring_view name)
{
    // The arguments come in the opposite order to the pair: the value is passed first but stored
    // second.
    return {std::wstring(name), std::wstring(value.empty() ? name : value)};
}

}  // namespace Utility
