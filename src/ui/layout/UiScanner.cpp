// The layout file scanner and its keyword table.
#include "ui/layout/UiScanner.h"

#include "file/FileAccess.h"

#include <algorithm>
#include <array>
#include <ostream>
#include <stdexcept>
#include <span>

namespace UI {

namespace {

// Turns layout text into tokens and maps token kinds to their spellings and keywords back to
// kinds. Start loads the first character into ch_, so NextToken always begins with one character
// already read. Characters pass from Decode through NextChar, which keeps position, line and
// column in step, and reach buffer_ through Append. The finished buffer_ becomes the token's text,
// after a keyword lookup for identifiers. Once ended_ is set NextChar does nothing, so further
// calls keep returning EndOfFile.
constexpr size_t kTokenKindCount = static_cast<size_t>(UiToken::Invalid) + 1;

struct KeywordRow {
    UiToken kind;
    std::wstring_view text;
};

constexpr KeywordRow kKeywords[] = {
#define DKR_UI_KEYWORD_ROW(name, text) {UiToken::name, L"" text},
    DKR_UI_KEYWORDS(DKR_UI_KEYWORD_ROW)
#undef DKR_UI_KEYWORD_ROW
};

struct PunctuationRow {
    UiToken kind;
    wchar_t c;
};

constexpr PunctuationRow kPunctuation[] = {
#define DKR_UI_PUNCTUATION_ROW(name, c) {UiToken::name, L##c},
    DKR_UI_PUNCTUATION(DKR_UI_PUNCTUATION_ROW)
#undef DKR_UI_PUNCTUATION_ROW
};

constexpr std::wstring_view kDefinitions = L"<DEFINITIONS>";

// The keywords by length; identifiers are short, so a length's few rows are compared.
constexpr size_t kLongestKeyword = 32;
// KeywordTable uses the length as an index, so a longer keyword would write past the last bucket.
// One of 32 characters still fits, as there are 33 buckets.
static_assert(std::ranges::all_of(kKeywords, [](const KeywordRow& row) { return row.text.size() <= kLongestKeyword; }));

// Bucket n holds the keywords of n characters. It is built on the first call and shared by later
// ones.
const std::array<std::vector<KeywordRow>, kLongestKeyword + 1>& KeywordTable()
{
    static const auto table = [] {
        std::array<std::vector<KeywordRow>, kLongestKeyword + 1> byLength;
        for (const KeywordRow& row : kKeywords) byLength[row.text.size()].push_back(row);
        return byLength;
    }();
    return table;
}

// The punctuation token of a character, or Invalid.
UiToken PunctuationKind(int32_t c)
{
    for (const PunctuationRow& row : kPunctuation)
        if (row.c == c) return row.kind;
    return UiToken::Invalid;
}

// ASCII only: an accented letter neither starts nor continues an identifier.
bool IsLetter(int32_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsDigit(int32_t c)
{
    return c >= '0' && c <= '9';
}

}  // namespace

// The array is indexed by kind, and its size relies on Invalid being the last enumerator. Kinds
// that no table lists, and values outside the array, give an empty view.
std::wstring_view UiTokenSpelling(UiToken kind)
{
    static const std::array<std::wstring_view, kTokenKindCount> spellings = [] {
        std::array<std::wstring_view, kTokenKindCount> all{};
        all[static_cast<size_t>(UiToken::Definitions)] = kDefinitions;
        for (const KeywordRow& row : kKeywords) all[static_cast<size_t>(row.kind)] = row.text;
        // The view points into the table row itself, so the loop must bind by reference; a copy
        // would leave it dangling.
        for (const PunctuationRow& row : kPunctuation)
            all[static_cast<size_t>(row.kind)] = std::wstring_view(&row.c, 1);
        return all;
    }();
    const auto index = static_cast<size_t>(kind);
    return index < spellings.size() ? spellings[index] : std::wstring_view();
}

// Text that matches no keyword exactly, case included, is an identifier. The length is checked
// first because it then indexes the table, and front() needs a character to read.
UiToken UiKeywordKind(std::wstring_view text)
{
    if (text.empty() || text.size() > kLongestKeyword) return UiToken::Ident;
    for (const KeywordRow& row : KeywordTable()[text.size()])
        if (row.text.front() == text.front() && row.text == text) return row.kind;
    return UiToken::Ident;
}

std::vector<std::wstring_view> UiKeywordTexts()
{
    std::vector<std::wstring_view> texts;
    for (const KeywordRow& row : kKeywords) texts.push_back(row.text);
    return texts;
}

UiScanner::UiScanner(const std::wstring& path, std::ostream* messages) : fileName_(path), messages_(messages)
{
    // Declared outside the try block so that the stream outlives the copying of its bytes into
    // units_.
    std::unique_ptr<File::FileStream> stream;
    try {
        stream = File::OpenFileStream(path);
    } catch (const std::runtime_error&) {
        // A file that is missing or cannot be mapped leaves the scanner not ready.
        return;
    }
    if (!stream) return;
    *this = UiScanner(path, stream->Bytes(), messages);
}

UiScanner::UiScanner(const std::wstring& fileName, std::span<const uint8_t> bytes, std::ostream* messages)
    : fileName_(fileName), messages_(messages)
{
    // The UTF-16LE units after the byte-order mark, read in place.
    units_.resize(bytes.size() / 2);
    // Low byte first: 41 00 gives 0x0041. The halved size rounds down, so five bytes give two
    // units and the last byte is dropped.
    for (size_t i = 0; i < units_.size(); ++i)
        units_[i] = static_cast<wchar_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    Start();
}

UiScanner::UiScanner(const std::wstring& fileName, std::wstring_view text, std::ostream* messages)
    : fileName_(fileName), units_(text), messages_(messages)
{
    Start();
}

void UiScanner::Message(const char* text) const
{
    if (!messages_) return;
    *messages_ << text;
    messages_->flush();
}

// Switches to UTF-8 when the text opens with EF BB BF, one byte per unit. Other text starting with
// EF is refused: the units are dropped and ended_ is set, so NextToken gives only EndOfFile.
void UiScanner::Start()
{
    ready_ = true;
    NextChar();
    if (ch_ != 0xEF) return;
    NextChar();
    const int32_t second = ch_;
    NextChar();
    if (second == 0xBB && ch_ == 0xBF) {
        utf8_ = true;
        // The mark was counted as columns; the reset puts the first real character in column 1.
        // pos_ still counts the mark's units.
        column_ = 0;
        NextChar();
        return;
    }
    Message("Illegal byte order mark at start of file");
    ready_ = false;
    units_.clear();
    next_ = 0;
    ch_ = kEndOfText;
    ended_ = true;
}

// Leaves the scanner's state alone and reports the following unit through next, which lets
// NextChar peek ahead.
int32_t UiScanner::Decode(size_t at, size_t& next) const
{
    if (!utf8_) {
        if (at >= units_.size()) {
            next = at;
            return kEndOfText;
        }
        next = at + 1;
        return static_cast<uint16_t>(units_[at]);
    }
    for (;;) {
        if (at >= units_.size()) {
            next = at;
            return kEndOfText;
        }
        const uint32_t lead = static_cast<uint32_t>(units_[at]) & 0xFFu;
        if (lead < 0x80) {
            next = at + 1;
            return static_cast<int32_t>(lead);
        }
        int follow = 0;
        uint32_t value = 0;
        if ((lead & 0xE0u) == 0xC0u) {
            follow = 1;
            value = lead & 0x1Fu;
        } else if ((lead & 0xF0u) == 0xE0u) {
            follow = 2;
            value = lead & 0x0Fu;
        } else if ((lead & 0xF8u) == 0xF0u) {
            follow = 3;
            value = lead & 0x07u;
        } else {
            // A continuation byte (or a byte that starts nothing) where a character
            // should start is skipped.
            ++at;
            continue;
        }
        // A sequence cut short counts as the end of the text: a lead that needs two more units
        // with only two left, itself included, stops here.
        if (units_.size() - at <= static_cast<size_t>(follow)) {
            next = units_.size();
            return kEndOfText;
        }
        // Each following byte adds six bits: E2 82 AC starts at 2, becomes 0x82, then 0x20AC.
        for (int i = 1; i <= follow; ++i) value = (value << 6) | (static_cast<uint32_t>(units_[at + i]) & 0x3Fu);
        next = at + static_cast<size_t>(follow) + 1;
        // Token texts hold 16-bit units: a character beyond them reads as U+FFFD.
        return value > 0xFFFFu ? 0xFFFD : static_cast<int32_t>(value);
    }
}

void UiScanner::NextChar()
{
    if (ended_) return;
    pos_ = next_;
    int32_t c = Decode(next_, next_);
    ++column_;
    ended_ = c == kEndOfText;
    if (c == '\r') {
        size_t after = 0;
        // A lone CR becomes a line feed. In CR LF the CR stays as it is and only the LF counts, so
        // each line end raises line_ once.
        if (Decode(next_, after) != '\n') c = '\n';
    }
    if (c == '\n') {
        ++line_;
        column_ = 0;
    }
    ch_ = c;
}

void UiScanner::Append(int32_t c)
{
    // Characters past the limit are dropped, but take still advances, so the whole overlong token
    // is consumed.
    if (buffer_.size() >= kMaxTokenLength) {
        tooLong_ = true;
        return;
    }
    buffer_.push_back(static_cast<wchar_t>(c));
}

UiTokenRecord UiScanner::NextToken()
{
    UiTokenRecord token;
    NextToken(token);
    return token;
}

void UiScanner::NextToken(UiTokenRecord& token)
{
    // White space and comments.
    for (;;) {
        while (ch_ == '\t' || ch_ == '\n' || ch_ == '\r' || ch_ == ' ') NextChar();
        if (ch_ != '/') break;
        // Telling a comment from a division sign means reading one character further, which may
        // change the line or set ended_, so the state is saved first.
        const size_t pos = pos_, next = next_;
        const int32_t line = line_, column = column_;
        NextChar();
        if (ch_ == '/') {
            while (ch_ != '\n' && ch_ != kEndOfText) NextChar();
        } else if (ch_ == '*') {
            NextChar();
            int depth = 1;
            while (depth > 0 && ch_ != kEndOfText) {
                if (ch_ == '*') {
                    NextChar();
                    if (ch_ == '/') {
                        --depth;
                        NextChar();
                    }
                } else if (ch_ == '/') {
                    NextChar();
                    if (ch_ == '*') {
                        ++depth;
                        NextChar();
                    }
                } else {
                    NextChar();
                }
            }
        } else {
            // The division sign: back to the "/".
            pos_ = pos;
            next_ = next;
            line_ = line;
            column_ = column;
            ch_ = '/';
            ended_ = false;
            break;
        }
    }

    token.position = static_cast<uint32_t>(pos_);
    token.line = line_;
    token.column = column_;
    buffer_.clear();
    tooLong_ = false;
    const auto take = [this] {
        Append(ch_);
        NextChar();
    };

    if (ch_ == kEndOfText) {
        token.kind = UiToken::EndOfFile;
    } else if (IsLetter(ch_)) {
        while (IsLetter(ch_) || IsDigit(ch_) || ch_ == '_') take();
        token.kind = UiKeywordKind(buffer_);
    } else if (IsDigit(ch_)) {
        while (IsDigit(ch_)) take();
        token.kind = UiToken::Integer;
        // A point after the digits is enough: both "1." and "1.5" are FloatNumber.
        if (ch_ == '.') {
            take();
            while (IsDigit(ch_)) take();
            token.kind = UiToken::FloatNumber;
        }
    } else if (ch_ == '"') {
        take();
        bool afterBackslash = false;
        bool endsWithEscapedQuote = false;
        for (;;) {
            if (ch_ == kEndOfText) {
                // Cut off by the end of the text, unless it ends right after a
                // backslash-quote pair.
                token.kind = endsWithEscapedQuote ? UiToken::String : UiToken::Invalid;
                break;
            }
            // A quote right after a backslash does not close the string, so "a\"b" is one token.
            // Its text keeps the quotes and the backslash.
            if (ch_ == '"' && !afterBackslash) {
                take();
                token.kind = UiToken::String;
                break;
            }
            endsWithEscapedQuote = ch_ == '"';
            afterBackslash = ch_ == '\\';
            take();
        }
    } else if (ch_ == '\'') {
        take();
        token.kind = UiToken::Invalid;
        // Exactly one character must stand between the quotes. For '' the token is Invalid and the
        // second quote starts the next token.
        if (ch_ != kEndOfText && ch_ != '\'') {
            take();
            if (ch_ == '\'') {
                take();
                token.kind = UiToken::Char;
            }
        }
    } else if (ch_ == '<') {
        token.kind = UiToken::Definitions;
        for (const wchar_t expected : kDefinitions) {
            // The mismatching character stays unread: <DEFX gives an Invalid token "<DEF", and X
            // begins the next one.
            if (ch_ != expected) {
                token.kind = UiToken::Invalid;
                break;
            }
            take();
        }
    } else {
        // One character is taken even when it is unknown, so scanning always moves on.
        token.kind = PunctuationKind(ch_);
        take();
    }

    // Checked last because it overrides whatever kind was chosen above; the token ends up with
    // empty text.
    if (tooLong_) {
        Message("--- Too long token value\n");
        token.kind = UiToken::Invalid;
        buffer_.clear();
    }
    token.text.assign(buffer_);
}

}  // namespace UI
