// Reading patch notes into plain text, and the origin test for their credentials.
#include "patching/PatchNotes.h"

#include <cwctype>
#include <vector>

#include "platform/Text.h"

namespace Patching {

namespace {

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Groups whose text is not part of the document.
bool IsDestination(std::string_view word)
{
    static constexpr std::string_view kSkipped[] = {"fonttbl", "colortbl", "stylesheet", "info",     "pict",
                                                    "header",  "footer",   "object",     "listtable", "themedata",
                                                    "datastore", "xmlnstbl", "latentstyles", "rsidtbl", "generator"};
    for (std::string_view skipped : kSkipped)
        if (word == skipped) return true;
    return false;
}

void PutCharacter(std::wstring& out, uint32_t code)
{
    if (code == 0) return;
    out.push_back(static_cast<wchar_t>(code));
}

}  // namespace

bool IsRichTextNotesUrl(std::wstring_view url)
{
    return url.size() >= 4 && url.substr(url.size() - 4) == L".rtf";
}

std::wstring RichTextToPlain(std::string_view rtf)
{
    std::wstring out;
    // One entry per open group: whether its text is left out, and its \uc count.
    struct Group {
        bool skip;
        int fallback;
    };
    // The bottom entry stands for text outside braces and is never popped, so groups.back() is
    // valid throughout.
    std::vector<Group> groups{{false, 1}};
    size_t fallbackLeft = 0;   // characters after \uN still to pass over
    size_t i = 0;
    const auto emit = [&](uint32_t code) {
        if (fallbackLeft > 0) {
            --fallbackLeft;
            return;
        }
        if (!groups.back().skip) PutCharacter(out, code);
    };
    while (i < rtf.size()) {
        const char c = rtf[i];
        if (c == '{') {
            // A new group starts with its parent's settings, so groups nested in a skipped one are
            // skipped too, and the pop at '}' brings the parent's back.
            groups.push_back(groups.back());
            ++i;
            fallbackLeft = 0;
            if (i + 1 < rtf.size() && rtf[i] == '\\' && rtf[i + 1] == '*') {
                groups.back().skip = true;
                i += 2;
            }
            continue;
        }
        if (c == '}') {
            if (groups.size() > 1) groups.pop_back();
            fallbackLeft = 0;
            ++i;
            continue;
        }
        // Raw line breaks in RTF are not text; \par and \line make the visible ones.
        if (c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        if (c != '\\') {
            emit(static_cast<uint8_t>(c));
            ++i;
            continue;
        }
        // A control word or symbol.
        ++i;
        if (i >= rtf.size()) break;
        const char next = rtf[i];
        if (next == '\'') {
            const int high = i + 1 < rtf.size() ? HexValue(rtf[i + 1]) : -1;
            const int low = i + 2 < rtf.size() ? HexValue(rtf[i + 2]) : -1;
            if (high < 0 || low < 0) {
                // A cut escape says nothing: its quote and its one digit are passed over.
                i += high < 0 ? 1 : 2;
                continue;
            }
            // \'e9 gives 14 * 16 + 9 = 233, put out as U+00E9; no code page is applied.
            emit(static_cast<uint32_t>(high * 16 + low));
            i += 3;
            continue;
        }
        if (!IsLetter(next)) {
            // \\ \{ \} are the characters themselves; \~ a hard space; others say nothing here.
            if (next == '\\' || next == '{' || next == '}') emit(static_cast<uint8_t>(next));
            else if (next == '~') emit(0xA0);
            else if (next == '\r' || next == '\n') emit('\n');
            // After a backslash before CR LF only the CR is passed over here; the LF is then
            // dropped as a raw line break, so one newline comes out.
            ++i;
            continue;
        }
        const size_t wordStart = i;
        while (i < rtf.size() && IsLetter(rtf[i]) && i - wordStart < 32) ++i;
        const std::string_view word = rtf.substr(wordStart, i - wordStart);
        bool negative = false;
        if (i < rtf.size() && rtf[i] == '-') {
            negative = true;
            ++i;
        }
        int64_t parameter = 0;
        bool hasParameter = false;
        const size_t digitsStart = i;
        while (i < rtf.size() && IsDigit(rtf[i])) {
            // Digits past the tenth are passed over but not added, so the value stays far below
            // the 64-bit limit.
            if (i - digitsStart < 10) parameter = parameter * 10 + (rtf[i] - '0');
            hasParameter = true;
            ++i;
        }
        if (negative) parameter = -parameter;
        // One space ends the control word and belongs to it; a second one is text.
        if (i < rtf.size() && rtf[i] == ' ') ++i;

        if (word == "par" || word == "line") {
            emit('\n');
        } else if (word == "tab") {
            emit('\t');
        } else if (word == "uc" && hasParameter) {
            groups.back().fallback = parameter < 0 ? 0 : static_cast<int>(parameter > 16 ? 16 : parameter);
        } else if (word == "u" && hasParameter) {
            // A signed 16-bit value; the characters after it stand in for readers that
            // do not know \u.
            const auto code = static_cast<uint16_t>(static_cast<int16_t>(parameter));
            fallbackLeft = 0;
            emit(code);
            fallbackLeft = static_cast<size_t>(groups.back().fallback);
        } else if (IsDestination(word)) {
            // The group is still read to its end, so that nested braces are matched and the right
            // '}' closes it.
            groups.back().skip = true;
        }
    }
    return out;
}

std::wstring PlainNotesText(std::string_view bytes)
{
    std::wstring out = Platform::WideFromUtf8(bytes);
    std::erase(out, L'\0');
    return out;
}

namespace {

struct Origin {
    std::wstring scheme, host, port;
};

bool ReadOrigin(std::wstring_view url, Origin& origin)
{
    const size_t mark = url.find(L"://");
    if (mark == std::wstring_view::npos) return false;
    for (wchar_t c : url.substr(0, mark)) origin.scheme.push_back(static_cast<wchar_t>(std::towlower(c)));
    if (origin.scheme != L"http" && origin.scheme != L"https") return false;
    std::wstring_view rest = url.substr(mark + 3);
    // The cut comes before the test for '@', so an '@' in the path or query does not matter.
    rest = rest.substr(0, rest.find_first_of(L"/?#"));
    // Credentials written into the URL make it another origin for this test.
    if (rest.find(L'@') != std::wstring_view::npos || rest.empty()) return false;
    const size_t colon = rest.rfind(L':');
    const bool bracketed = !rest.empty() && rest.front() == L'[';
    // The colons inside a bracketed IPv6 host are not port marks: in [a::b]:8080 the last colon
    // follows the bracket and gives 8080, in [a::b] it stands before the bracket and there is no
    // port.
    if (colon != std::wstring_view::npos && (!bracketed || rest.find(L']') < colon)) {
        origin.port = std::wstring(rest.substr(colon + 1));
        rest = rest.substr(0, colon);
        while (origin.port.size() > 1 && origin.port.front() == L'0') origin.port.erase(0, 1);
    }
    // A port left out and the scheme's default compare equal: http without a port matches http
    // with 80.
    if (origin.port.empty()) origin.port = origin.scheme == L"http" ? L"80" : L"443";
    for (wchar_t c : origin.port)
        if (c < L'0' || c > L'9') return false;
    for (wchar_t c : rest) origin.host.push_back(static_cast<wchar_t>(std::towlower(c)));
    return !origin.host.empty();
}

}  // namespace

bool SameOrigin(std::wstring_view a, std::wstring_view b)
{
    Origin first, second;
    // A URL that ReadOrigin refuses matches nothing, not even itself.
    return ReadOrigin(a, first) && ReadOrigin(b, second) && first.scheme == second.scheme && first.host == second.host &&
           first.port == second.port;
}

}  // namespace Patching
