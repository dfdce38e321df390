// Markup parsing and the tag and colour tables.
#include "ui/text/MarkupFormatter.h"

#include "Resource/Exception.h"
#include "app/Strings.h"
#include "file/FileAccess.h"

#include <algorithm>
#include <functional>
#include <unordered_map>

namespace UI {

namespace {

using Handler = bool (*)(TextStyle&, const std::wstring&, const std::wstring&);

// The standard library has no hash for std::pair, so the alias table brings its own. The shifts of
// the first hash make the order count: (x, y) and (y, x) normally land on different hashes.
struct PairHash {
    size_t operator()(const std::pair<std::wstring, std::wstring>& key) const
    {
        const size_t a = std::hash<std::wstring>{}(key.first);
        return a ^ (std::hash<std::wstring>{}(key.second) + 0x9E3779B97F4A7C15ull + (a << 6) + (a >> 2));
    }
};

using Pair = std::pair<std::wstring, std::wstring>;

// Tag name to the function that writes it into a style. The table starts empty, and Parse takes an
// empty table as the sign that BuildMarkupTables has not run yet.
std::unordered_map<std::wstring, Handler>& Handlers()
{
    static std::unordered_map<std::wstring, Handler> table;
    return table;
}

// Maps a (tag, value) pair as written to the pair handed to the handlers. An empty value in the
// key matches a bare tag such as <b>; "*" in the key matches whatever value has no entry of its
// own, and "*" in the result passes the written value on.
std::unordered_map<Pair, Pair, PairHash>& Aliases()
{
    static std::unordered_map<Pair, Pair, PairHash> table;
    return table;
}

const wchar_t* const kNamedColoursFile = L"Metadata/UI/named_colours.txt";

// A whole unsigned decimal number: digits only, at least one.
bool ReadDecimal(std::wstring_view text, uint64_t limit, uint64_t& value)
{
    if (text.empty()) return false;
    value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') return false;
        value = value * 10 + uint64_t(c - L'0');
        // Checked after each digit, so value never gets beyond ten times the limit plus nine and
        // cannot overflow with the 0xFFFF used here. On failure value may hold a partial number,
        // so callers must use it only after true.
        if (value > limit) return false;
    }
    return true;
}

// A whole decimal integer with an optional sign; any size, only the low 8 bits matter.
bool ReadChannel(std::wstring_view text, uint8_t& channel)
{
    bool negative = false;
    if (!text.empty() && (text.front() == L'+' || text.front() == L'-')) {
        negative = text.front() == L'-';
        text.remove_prefix(1);
    }
    if (text.empty()) return false;
    uint32_t value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') return false;
        value = value * 10 + uint32_t(c - L'0');
    }
    // Overflow of the 32-bit sum does no harm: it wraps at a multiple of 256, which leaves the low
    // byte right. "300" gives 44 and "-1" gives 255.
    channel = uint8_t(negative ? 0u - value : value);
    return true;
}

// Stores the name only; Parse builds the font once all pairs of the tag have been applied.
bool SetFace(TextStyle& style, const std::wstring&, const std::wstring& value)
{
    style.face = value;
    return true;
}

bool SetSize(TextStyle& style, const std::wstring&, const std::wstring& value)
{
    return ApplySizeValue(value, style);
}

// Matches exactly, case included. Any other word returns false and leaves the flag as inherited
// from the enclosing span.
bool SetStyle(TextStyle& style, const std::wstring&, const std::wstring& value)
{
    if (value == L"italic") style.italic = 1;
    else if (value == L"normal") style.italic = 0;
    else return false;
    return true;
}

bool SetWeight(TextStyle& style, const std::wstring&, const std::wstring& value)
{
    if (value == L"bold") style.bold = 1;
    else if (value == L"normal") style.bold = 0;
    else return false;
    return true;
}

// Clears bold only: an italic set by an enclosing span stays, and a value given with the tag is
// ignored.
bool SetNormal(TextStyle& style, const std::wstring&, const std::wstring&)
{
    style.bold = 0;
    return true;
}

// The tag name goes along because it decides which of the four colours is written.
bool SetColour(TextStyle& style, const std::wstring& name, const std::wstring& value)
{
    return ParseColourValue(name, style, value);
}

// start counts in the markup, while the run must count in the plain text, so the characters
// removed before it are subtracted. In "<b>{hi}" the text starts at 4 with 4 removed, which gives
// start 0 and length 2.
void EmitMarkupRun(std::vector<MarkupRun>& runs, const TextStyle& style, size_t start, size_t length, size_t removed)
{
    MarkupRun run;
    run.start = uint32_t(start - removed);
    run.length = uint32_t(length);
    run.font = style.font;
    run.colour = style.colour;
    run.backgroundColour = style.backgroundColour;
    // The top byte is alpha, and a fully transparent colour means no effect. A run gets one effect
    // at most: a visible outline wins over a shadow.
    if ((style.outlineColour >> 24) != 0)
        run.effects.push_back({style.outlineColour, MarkupEffectKind::Outline});
    else if ((style.shadowColour >> 24) != 0)
        run.effects.push_back({style.shadowColour, MarkupEffectKind::Shadow});
    runs.push_back(std::move(run));
}

}  // namespace

MarkupToken ScanMarkupToken(std::wstring_view text, std::vector<MarkupRange>& removed, size_t& position,
                            size_t& length)
{
    const size_t at = position < text.size() ? text.find_first_of(L"<}", position) : std::wstring_view::npos;
    position = at;
    length = 0;
    if (at == std::wstring_view::npos) return {true, {}};
    if (text[at] == L'}') {
        length = 1;
        removed.push_back({at, 1});
        return {false, {}};
    }
    // The first ">" decides, whatever stands before it: quotes do not protect a ">" in a value,
    // and "<a<b>{" is one tag with the text "a<b".
    const size_t close = text.find(L'>', at + 1);
    if (close == std::wstring_view::npos || close + 1 >= text.size() || text[close + 1] != L'{') return {true, {}};
    length = close + 2 - at;
    removed.push_back({at, length});
    return {true, std::wstring(text.substr(at + 1, close - at - 1))};
}

std::vector<std::pair<std::wstring, std::wstring>> SplitMarkupTag(std::wstring_view tag)
{
    std::vector<Pair> pairs;
    if (tag.empty()) return pairs;
    // The first pair is opened here and each white space outside quotes opens another, so doubled
    // spaces leave pairs with an empty name. ApplyMarkupPair finds no entry for those and does
    // nothing.
    pairs.emplace_back();
    bool value = false;
    wchar_t quote = 0;
    auto store = [&](std::wstring_view word) {
        // Empty words must not be stored: in size:"12" followed by a space, the closing quote
        // stores 12 and the space then ends an empty word, which would otherwise wipe it.
        if (word.empty()) return;
        (value ? pairs.back().second : pairs.back().first) = Utility::TrimWhitespace(word);
    };
    size_t wordStart = 0;
    size_t search = 0;
    while (search < tag.size()) {
        size_t at = search;
        for (; at < tag.size(); ++at) {
            const wchar_t c = tag[at];
            // Inside quotes only the same quote character delimits, so font:"Arial Black" stays
            // one value and a quote of the other kind is plain text.
            const bool delimiter = quote != 0 ? c == quote
                                              : c == L'\n' || c == L'\t' || c == L' ' || c == L':' || c == L'"' ||
                                                    c == L'\'';
            if (delimiter) break;
        }
        if (at == tag.size()) break;
        // An escaped delimiter stays in the word.
        if (at > 0 && tag[at - 1] == L'\\') {
            // Only the search moves on; wordStart stays, so the word keeps both the delimiter and
            // its backslash.
            search = at + 1;
            continue;
        }
        store(tag.substr(wordStart, at - wordStart));
        const wchar_t c = tag[at];
        if (c == L'"' || c == L'\'') {
            // While a quote is open the scan can stop only at its partner, so a quote found then
            // is the closing one.
            quote = quote == 0 ? c : 0;
        } else if (c == L':') {
            value = true;
        } else {
            value = false;
            pairs.emplace_back();
        }
        wordStart = search = at + 1;
    }
    // The last word has no delimiter after it. This also takes the rest of the tag when a quote is
    // never closed.
    if (wordStart < tag.size()) store(tag.substr(wordStart));
    return pairs;
}

void ApplyMarkupPair(TextStyle& style, const std::wstring& name, const std::wstring& value)
{
    const auto& aliases = Aliases();
    Pair target{name, value};
    auto found = aliases.find(target);
    // An entry for the exact value wins over the wildcard. The result is not looked up again, so
    // an alias must lead straight to a handler's name. For example, <red> becomes colour with
    // "argb(255,255,0,0)", and bg:#1,2,3 becomes bgcolour with "#1,2,3".
    if (found == aliases.end()) found = aliases.find({name, L"*"});
    if (found != aliases.end()) {
        target = found->second;
        if (target.second == L"*") target.second = value;
    }
    const auto& handlers = Handlers();
    // The handler's result is dropped on purpose of the contract: a refused value leaves the style
    // as it was and the remaining pairs of the tag still apply.
    if (const auto handler = handlers.find(target.first); handler != handlers.end())
        handler->second(style, target.first, target.second);
}

bool ParseColourValue(const std::wstring& name, TextStyle& style, std::wstring_view value)
{
    uint32_t* target = &style.colour;
    if (name == L"bgcolour") target = &style.backgroundColour;
    else if (name == L"outlinecolour") target = &style.outlineColour;
    else if (name == L"shadowcolour") target = &style.shadowColour;
    // Starts from the present colour, so channels that are not named keep their value: r(10) on
    // 0xFF000000 gives 0xFF0A0000.
    uint8_t channels[4] = {uint8_t(*target >> 24), uint8_t(*target >> 16), uint8_t(*target >> 8), uint8_t(*target)};
    std::vector<size_t> order;  // indexes into channels: 0 a, 1 r, 2 g, 3 b
    std::wstring_view numbers;
    const size_t open = value.find(L'(');
    if (open != std::wstring_view::npos) {
        // The letters before "(" may come in any order, and a repeated letter takes its last
        // number. A missing ")" is accepted, the numbers then running to the end.
        if (open > 4) return false;
        for (size_t i = 0; i < open; ++i) {
            const wchar_t c = value[i];
            if (c == L'a') order.push_back(0);
            else if (c == L'r') order.push_back(1);
            else if (c == L'g') order.push_back(2);
            else if (c == L'b') order.push_back(3);
            else return false;
        }
        numbers = value.substr(open + 1);
        if (const size_t close = numbers.find(L')'); close != std::wstring_view::npos)
            numbers = numbers.substr(0, close);
    } else {
        if (value.size() < 2) return false;
        order = {1, 2, 3};
        // The first character is skipped whatever it is, so "#10,20,30" sets red 10, green 20 and
        // blue 30 and leaves alpha alone.
        numbers = value.substr(1);
    }
    std::vector<std::wstring> pieces;
    Utility::SplitAndTrim(pieces, numbers, L',');
    uint8_t read[4] = {};
    // Surplus numbers are still checked below but then dropped; surplus letters leave their
    // channels unchanged.
    const size_t used = std::min(pieces.size(), order.size());
    for (size_t i = 0; i < pieces.size(); ++i) {
        uint8_t channel = 0;
        if (!ReadChannel(pieces[i], channel)) return false;
        // Numbers are collected here first, so a bad one later in the list can still refuse the
        // whole value without a half-changed colour.
        if (i < used) read[i] = channel;
    }
    // Letters without numbers are refused, whereas "()" names no channel and succeeds without
    // changing anything.
    if (open != std::wstring_view::npos && open > 0 && pieces.empty()) return false;
    if (open == std::wstring_view::npos && pieces.empty()) return false;
    // With argb(255,70,130,180) the channels become 255, 70, 130 and 180, packed below as
    // 0xFF4682B4.
    for (size_t i = 0; i < used; ++i) channels[order[i]] = read[i];
    *target = uint32_t(channels[0]) << 24 | uint32_t(channels[1]) << 16 | uint32_t(channels[2]) << 8 | channels[3];
    return true;
}

bool ApplySizeValue(std::wstring_view value, TextStyle& style)
{
    if (value.empty()) return false;
    const wchar_t sign = value.front();
    if (sign == L'+' || sign == L'-') value.remove_prefix(1);
    uint64_t n = 0;
    // The sign has been cut off by now, so a lone "+" or "-" arrives as empty text and is refused.
    if (!ReadDecimal(value, 0xFFFF, n)) return false;
    if (sign == L'+') {
        style.size = uint16_t(style.size + n);
    } else if (sign == L'-') {
        // Refusing keeps the unsigned size from wrapping below zero: "-10" turns 12 into 2 but
        // leaves 8 at 8.
        if (n > style.size) return false;
        style.size = uint16_t(style.size - n);
    } else {
        style.size = uint16_t(n);
    }
    return true;
}

void RegisterNamedColour(const std::wstring& name, const std::wstring& value)
{
    auto& aliases = Aliases();
    // Makes the name a tag of its own for the text colour; the loop then makes it a value of each
    // colour tag, so <teal> and <bgcolour:teal> both work.
    aliases[{name, L""}] = {L"colour", value};
    for (const wchar_t* tag : {L"colour", L"bgcolour", L"shadowcolour", L"outlinecolour"})
        aliases[{tag, name}] = {tag, value};
}

void ReadNamedColours(std::wistream& in, const std::wstring& fileName)
{
    std::wstring name, value;
    // Words end at white space, so a colour in the file must be written without spaces inside. A
    // name left without a value at the end fails the read and is ignored.
    while (in >> name >> value) {
        if (name.empty() || value.empty()) continue;
        RegisterNamedColour(name, value);
        // The scratch style exists only to test the value and is then thrown away.
        TextStyle scratch;
        if (!ParseColourValue(L"colour", scratch, value))
            throw Resource::Exception(fileName) << value << L" is not a valid colour value.";
    }
}

void BuildMarkupTables()
{
    auto& handlers = Handlers();
    // The handlers go in before anything else, and from then on Parse no longer calls this
    // function.
    handlers[L"face"] = handlers[L"font"] = &SetFace;
    handlers[L"size"] = &SetSize;
    handlers[L"style"] = &SetStyle;
    handlers[L"weight"] = &SetWeight;
    handlers[L"normal"] = &SetNormal;
    for (const wchar_t* tag : {L"colour", L"bgcolour", L"shadowcolour", L"outlinecolour"}) handlers[tag] = &SetColour;

    auto& aliases = Aliases();
    // These aliases have an empty value in the key, so they match only the bare tag; sizes change
    // by ten points relative to the enclosing span.
    aliases[{L"bigger", L""}] = {L"size", L"+10"};
    aliases[{L"smaller", L""}] = {L"size", L"-10"};
    for (const wchar_t* tag : {L"em", L"i", L"italic"}) aliases[{tag, L""}] = {L"style", L"italic"};
    for (const wchar_t* tag : {L"strong", L"b", L"bold"}) aliases[{tag, L""}] = {L"weight", L"bold"};
    aliases[{L"fg", L"*"}] = {L"colour", L"*"};
    aliases[{L"bg", L"*"}] = {L"bgcolour", L"*"};

    static const std::pair<const wchar_t*, const wchar_t*> kBuiltIn[] = {
        {L"red", L"argb(255,255,0,0)"},       {L"lime", L"argb(255,0,255,0)"},
        {L"blue", L"argb(255,0,0,255)"},      {L"yellow", L"argb(255,255,255,0)"},
        {L"aqua", L"argb(255,0,255,255)"},    {L"fuchsia", L"argb(255,255,0,255)"},
        {L"white", L"argb(255,255,255,255)"}, {L"silver", L"argb(255,192,192,192)"},
        {L"grey", L"argb(255,128,128,128)"},  {L"lightgrey", L"argb(255,211,211,211)"},
        {L"black", L"argb(255,0,0,0)"},       {L"maroon", L"argb(255,128,0,0)"},
        {L"green", L"argb(255,0,128,0)"},     {L"navy", L"argb(255,0,0,128)"},
        {L"olive", L"argb(255,128,128,0)"},   {L"teal", L"argb(255,0,128,128)"},
        {L"purple", L"argb(255,128,0,128)"},  {L"steelblue", L"argb(255,70,130,180)"},
    };
    // Built-in names are registered before the file is read, so the file can replace them.
    for (const auto& [name, value] : kBuiltIn) RegisterNamedColour(name, value);

    std::unique_ptr<File::FileStream> stream;
    try {
        // Only the opening is guarded. An invalid colour in the file raises its exception from
        // ReadNamedColours further down, outside the try, and it reaches the caller of Parse.
        stream = File::OpenFileStream(kNamedColoursFile);
    } catch (const std::exception&) {
        return;  // no file: the built-in colours only
    }
    if (stream) ReadNamedColours(*stream, kNamedColoursFile);
}

void MarkupFormatter::Parse(std::vector<MarkupRun>& runs, std::wstring& plain, const std::wstring& markup)
{
    if (Handlers().empty()) BuildMarkupTables();
    runs.clear();
    plain.clear();
    // The bottom entry is the base style and is never popped; each open span adds one, and the top
    // is the style of the current text.
    std::vector<TextStyle> stack{base_};
    std::vector<MarkupRange> removedRanges;
    size_t removed = 0;      // markup characters dropped before `textStart`
    size_t textStart = 0;    // where the current stretch of text begins
    size_t from = 0;         // where the next search begins
    bool firstToken = true;
    bool stopped = false;
    auto emit = [&](const TextStyle& style, size_t end) {
        if (end > textStart) EmitMarkupRun(runs, style, textStart, end - textStart, removed);
    };
    while (!stopped) {
        size_t at = from, length = 0;
        // The scan records what it removes in removedRanges, while removed is counted only further
        // down, after the text before the token has been emitted with the old count.
        const MarkupToken token = ScanMarkupToken(markup, removedRanges, at, length);
        if (at == std::wstring::npos) break;
        if (token.isTag && length == 0) {
            // textStart stays put, so the "<" becomes part of the current run rather than
            // splitting it.
            from = at + 1;  // a "<" without a complete tag is ordinary text
            continue;
        }
        // The stack includes the base style, so a size above the limit means that 256 spans are
        // already open. The text left over keeps the innermost style.
        if (token.isTag && stack.size() > kMaxMarkupDepth) {
            removedRanges.pop_back();  // too deep: this tag and the rest stay plain text
            break;
        }
        // Text before the token belongs to the style in force until now, so it must go out before
        // the stack changes. In "a<b>{c}d" the runs start at 0, 1 and 2 of the plain text "acd".
        emit(stack.back(), at);
        if (!token.isTag) {
            removed += length;
            textStart = from = at + length;
            // Applies to a "}" that comes before any complete tag, even after some text: "a}b"
            // becomes "ab" and reading goes on.
            if (firstToken) {
                firstToken = false;
                continue;  // a leading "}" closes nothing
            }
            if (stack.size() > 1) {
                stack.pop_back();
                continue;
            }
            // This "}" is itself removed, but nothing after it is scanned, so later tags and
            // braces show as text.
            stopped = true;  // unmatched: the rest is one run in the base style
            stack.resize(1);
            break;
        }
        firstToken = false;
        // A copy of the enclosing style, so a nested span changes only what its tag names and
        // closing it brings the old style back.
        TextStyle style = stack.back();
        for (const auto& [name, value] : SplitMarkupTag(token.text)) ApplyMarkupPair(style, name, value);
        // The font is rebuilt once from the fields the handlers wrote; only the scale is carried
        // over from the old font.
        const float scale = std::max(style.font.Scale(), FontDescription::kMinimumScale);
        style.font = FontDescription(style.face, style.bold != 0, style.italic != 0, style.size, scale, false);
        stack.push_back(std::move(style));
        removed += length;
        textStart = from = at + length;
    }
    // Emits the text after the last token; spans never closed simply reach to the end.
    emit(stack.back(), markup.size());

    size_t kept = 0;
    plain.reserve(markup.size() - removed);
    // The ranges were recorded from left to right and do not overlap, so copying the gaps between
    // them yields the plain text the run positions refer to.
    for (const MarkupRange& range : removedRanges) {
        plain.append(markup, kept, range.start - kept);
        kept = range.start + range.length;
    }
    plain.append(markup, kept, std::wstring::npos);
    // Empty markup, or a span with nothing in it, still gets one run of length 0, so callers can
    // rely on a first run.
    if (runs.empty()) EmitMarkupRun(runs, base_, 0, 0, 0);
}

void PlainTextFormatter::Parse(std::vector<MarkupRun>& runs, std::wstring& plain, const std::wstring& markup)
{
    runs.clear();
    plain = markup;
    EmitMarkupRun(runs, BaseStyle(), 0, markup.size(), 0);
}

void ColouredTextFormatter::Parse(std::vector<MarkupRun>& runs, std::wstring& plain, const std::wstring& markup)
{
    runs.clear();
    plain = markup;
    // The const overload is chosen deliberately: the writable one raises the generation, so
    // parsing would count as a change of style.
    const TextStyle& base = std::as_const(*this).BaseStyle();
    size_t at = 0;
    // Without a colouring function the list is empty and the whole text ends up in the base style.
    for (const ColouredRun& piece : colouring_ ? colouring_(markup) : std::vector<ColouredRun>{}) {
        // Runs out of order or past the end are clipped to what is left.
        const size_t start = std::min(std::max(piece.start, at), markup.size());
        // With 10 characters and the first 4 already covered, a piece at 2 of length 5 is cut to 4
        // up to 7: the earlier piece keeps the overlap.
        const size_t end = std::min(std::max(piece.start + piece.length, start), markup.size());
        if (start > at) EmitMarkupRun(runs, base, at, start - at, 0);
        if (end > start) {
            TextStyle style = base;
            style.colour = piece.colour;
            EmitMarkupRun(runs, style, start, end - start, 0);
        }
        at = std::max(at, end);
    }
    // Covers the text after the last piece, and gives empty text its one run of length 0.
    if (at < markup.size() || runs.empty()) EmitMarkupRun(runs, base, at, markup.size() - at, 0);
}

void MarkupFormatter::SetScale(float scale)
{
    // The same scale again changes nothing: text laid out under the style stays good.
    if (std::max(scale, FontDescription::kMinimumScale) == base_.font.Scale()) return;
    // Raised before the write, so layouts kept under the old generation no longer match.
    ++generation_;
    base_.font.SetScale(scale);
}

// Face, size, bold and italic are copied beside the font because Parse builds the fonts of tagged
// spans from those fields. Outline and shadow colours are left alone, and the generation rises
// even when nothing differs.
void MarkupFormatter::SetBaseFont(const FontDescription& font, uint32_t colour, uint32_t backgroundColour)
{
    ++generation_;
    base_.font.CopyFrom(font);
    base_.face = font.FaceName();
    base_.size = font.PointSize();
    base_.bold = font.Bold() ? 1 : 0;
    base_.italic = font.Italic() ? 1 : 0;
    base_.colour = colour;
    base_.backgroundColour = backgroundColour;
}

}  // namespace UI
