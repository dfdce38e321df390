// Stat description blocks and files.
#include "stats/StatDescriptions.h"

#include "Resource/Exception.h"
#include "app/Wrapping.h"
#include "app/Log.h"
#include "app/Strings.h"
#include "data/ModTables.h"
#include "stats/TextFiles.h"

#include <boost/format.hpp>

#include <algorithm>
#include <iomanip>
#include <sstream>

namespace Stats {

namespace {

// Turns stat values into display text by means of description files. Parse walks a file's keywords
// and builds a description from each block: its stat names, then its variants, each with a bound
// per value, a format string and optional conversions. Describing looks up the values, picks a
// variant whose bounds hold and feeds it the converted values. StatDescriptionFile owns the
// descriptions and indexes them by stat and by identifier, so Add and Remove must keep the three
// containers in step. Includes are parsed into the same object, where a later block replaces
// earlier ones that share a stat.
constexpr uint32_t StatTextLogSite = 0x4106;

// The block readers do not know their file, so the name is left empty here; Parse catches the
// exception and throws it again with the path.
[[noreturn]] void FailBlock(const std::wstring& message)
{
    FailResource(L"", message);
}

// A signed decimal number at the start of the text (sign, digits); saturates at the
// 32-bit limits. False when no digit follows.
bool LeadingInteger(std::wstring_view text, int32_t& out)
{
    size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == L'-' || text[at] == L'+')) negative = text[at++] == L'-';
    int64_t value = 0;
    const size_t digits = at;
    while (at < text.size() && text[at] >= L'0' && text[at] <= L'9') {
        // Capped at 2^32 after each digit, so a long run of digits cannot overflow 64 bits, while
        // the cap still lies past both 32-bit limits for the clamp below.
        value = std::min<int64_t>(value * 10 + (text[at] - L'0'), int64_t{1} << 32);
        ++at;
    }
    if (at == digits) return false;
    if (negative) value = -value;
    out = static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                   std::numeric_limits<int32_t>::max()));
    return true;
}

bool ReadCount(std::wistream& in, uint32_t& out)
{
    std::wstring token;
    if (!Utility::ReadToken(in, token)) return false;
    int32_t value = 0;
    // Unsigned, as the stream reads it: a leading minus wraps.
    if (!LeadingInteger(token, value)) return false;
    out = static_cast<uint32_t>(value);
    return true;
}

StatId ReadStatName(std::wistream& in, const Data::DataTable<Data::Stats_Row>& table)
{
    std::wstring name;
    if (!Utility::ReadToken(in, name)) FailBlock(L"Couldn't read stat name");
    const auto row = table.FindById(name);
    if (!row) FailBlock(L"Stat " + name + L" does not exist in stats list " + table.Name());
    return static_cast<StatId>(Data::StatIdFromRowRef(row));
}

// Skips white space; true with the text when the next unit is a quote and a closing
// quote follows.
bool ReadQuoted(std::wistream& in, std::wstring& out)
{
    out.clear();
    return Utility::ReadQuotedString(in, out);
}

// A string that asks for more values than it is given fails when its text is made, and
// only that text: it is logged and left out, the file and every other text standing.
std::wstring Render(const StatDescriptionVariant& variant, const int32_t* values, size_t count,
                    const std::wstring* handText)
{
    // Feeding arguments changes a format's state, so each text is made from its own copy of the
    // parsed one.
    boost::wformat format(*variant.format);
    try {
        for (size_t i = 0; i < count; ++i) FeedPreformatted(format, variant.preformat[i], values[i]);
        // The hand text is fed last: with n values it is argument n + 1 of the format string.
        if (handText != nullptr) format % *handText;
        return format.str();
    } catch (const boost::io::format_error& error) {
        Utility::LogMessage(L"Bad format string \"" + variant.text + L"\" gave error: " + Utility::WidenString(error.what()),
                            StatTextLogSite, Utility::LogLevel::Warn);
        return {};
    }
}

}  // namespace

// One token gives an inclusive range: "5" is 5 to 5, "1|#" is 1 or more, "#|-1" is -1 or less, and
// a lone "#" accepts any value. A side that is neither "#" nor starts with a number fails the
// block.
StatBound ParseStatBound(const std::wstring& token)
{
    const auto part = [](std::wstring_view text) {
        if (text == L"#") return NoStatBound;
        int32_t value = 0;
        if (!LeadingInteger(text, value)) FailBlock(L"Couldn't parse bound value from " + std::wstring(text));
        return value;
    };
    const size_t bar = token.find(L'|');
    if (bar == std::wstring::npos) {
        const int32_t value = part(token);
        return {value, value};
    }
    const std::wstring_view view(token);
    return {part(view.substr(0, bar)), part(view.substr(bar + 1))};
}

// Feeds one argument per call, so callers must pass the values in the order in which the format
// string numbers them. The scaled kinds go through float and print fixed decimals: 100 per minute
// becomes 1.7, or 1.67 in the 2dp form. The others stay integers and use wrapping arithmetic, so
// negating the lowest 32-bit value does not overflow.
void FeedPreformatted(boost::wformat& format, Preformat function, int32_t value)
{
    const auto fixed = [&](float number, int decimals) {
        format % boost::io::group(std::fixed, std::setprecision(decimals), number);
    };
    const float v = static_cast<float>(value);
    switch (function) {
        case Preformat::None: format % value; break;
        case Preformat::Negate: format % Utility::WrappingSub(0, value); break;
        case Preformat::PerMinuteToPerSecond: fixed(v * 0.016666668f, 1); break;
        case Preformat::PerMinuteToPerSecond2dp: fixed(v * 0.016666668f, 2); break;
        case Preformat::DecisecondsToSeconds: fixed(v * 0.1f, 1); break;
        case Preformat::MillisecondsToSeconds: fixed(v * 0.001f, 1); break;
        case Preformat::MillisecondsToSeconds2dp: fixed(v * 0.001f, 2); break;
        case Preformat::DivideByOneHundred: fixed(v * 0.01f, 1); break;
        case Preformat::DivideByOneHundred2dp: fixed(v * 0.01f, 2); break;
        case Preformat::DivideByOneHundredAndNegate:
            fixed(static_cast<float>(Utility::WrappingSub(0, value)) * 0.01f, 1);
            break;
        case Preformat::MultiplicativeDamageModifier: format % Utility::WrappingAdd(value, 100); break;
    }
}

// Both limits are inclusive and each value must pass its own bound. The array is indexed by bound,
// so it must hold at least as many values as there are bounds.
bool StatDescriptionVariant::Matches(const int32_t* values) const
{
    for (size_t i = 0; i < bounds.size(); ++i) {
        const StatBound& b = bounds[i];
        if (b.min != NoStatBound && values[i] < b.min) return false;
        if (b.max != NoStatBound && values[i] > b.max) return false;
    }
    return true;
}

// Reads for each variant one bound token per value, the quoted text, and then pairs of function
// name and index. File order is kept and it matters: describing takes the first variant that fits,
// so a narrow range has to stand before a wider one that covers it.
void StatDescription::ReadVariants(std::wistream& in, uint32_t valueCount)
{
    uint32_t variantCount = 0;
    if (!ReadCount(in, variantCount)) FailBlock(L"Couldn't read the number of descriptions.");
    // No reservation by the counts: they come from the file, and each variant is only
    // kept once it was read.
    for (uint32_t v = 0; v < variantCount; ++v) {
        StatDescriptionVariant variant;
        for (uint32_t i = 0; i < valueCount; ++i) {
            std::wstring token;
            if (!Utility::ReadToken(in, token)) FailBlock(L"Unexpected end of file while parsing a pattern.");
            variant.bounds.push_back(ParseStatBound(token));
        }
        std::wstring text;
        if (!ReadQuoted(in, text)) FailBlock(L"Couldn't extract description string");
        auto format = std::make_shared<boost::wformat>();
        try {
            *format = boost::wformat(text);
        } catch (const boost::io::format_error& error) {
            FailBlock(L"Bad format string \"" + text + L"\" gave error: " + Utility::WidenString(error.what()));
        }
        // Surplus arguments are allowed, so a text may leave out some of the values. Other errors,
        // such as too few arguments, still throw, and Render catches them.
        format->exceptions(boost::io::all_error_bits ^ boost::io::too_many_args_bit);
        variant.text = text;

        variant.preformat.assign(valueCount, Preformat::None);
        std::wstring line;
        // Only the rest of this line belongs to the variant; without that limit the next variant's
        // bounds would be read as function names.
        std::getline(in, line);
        std::wistringstream rest(line);
        std::wstring name;
        while (Utility::ReadToken(rest, name)) {
            const auto* found = std::find_if(std::begin(PreformatFunctionNames), std::end(PreformatFunctionNames),
                                             [&](const wchar_t* n) { return name == n; });
            if (found == std::end(PreformatFunctionNames)) FailBlock(L"Bad function name: " + name);
            std::wstring indexText;
            int32_t index = 0;
            if (!Utility::ReadToken(rest, indexText) || !LeadingInteger(indexText, index))
                FailBlock(L"Expected stat index after preformat function name");
            // A negative index would turn into a huge unsigned number, so only positive ones are
            // compared here and the rest are caught below.
            if (index > 0 && static_cast<uint32_t>(index) > valueCount)
                FailBlock(L"Stat index for preformat function is higher then the number of variables: " +
                          std::to_wstring(index));
            if (index < 1) FailBlock(L"Stat index for preformat function must be at least 1: " + std::to_wstring(index));
            // Indexes count from 1 in the file and from 0 in the vector. The name's position in
            // PreformatFunctionNames becomes the enum value, so the table and the enum must keep
            // the same order. A second function for the same index replaces the first.
            variant.preformat[static_cast<size_t>(index - 1)] =
                static_cast<Preformat>(found - std::begin(PreformatFunctionNames));
        }
        // getline sets the fail bit when the input ends right after the text. Clearing it keeps a
        // complete last variant from looking like a failed read, while the end-of-file bit stays.
        in.clear(in.rdstate() & ~std::ios::failbit);
        variant.format = std::move(format);
        variants_.push_back(std::move(variant));
    }
}

// ---- simple -------------------------------------------------------------------

SimpleStatDescription::SimpleStatDescription(std::wistream& in, const Data::DataTable<Data::Stats_Row>& statsTable)
{
    uint32_t count = 0;
    if (!ReadCount(in, count)) FailBlock(L"Couldn't read number of stats in description.");
    for (uint32_t i = 0; i < count; ++i) stats_.push_back(ReadStatName(in, statsTable));
    ReadVariants(in, count);
}

// Stats that are all 0 give no text, even where a variant would accept zeros. Otherwise the first
// matching variant decides alone: if its text cannot be made, no later one is tried.
std::wstring SimpleStatDescription::Describe(const StatLookup& lookup) const
{
    std::vector<int32_t> values;
    values.reserve(stats_.size());
    bool any = false;
    for (StatId id : stats_) {
        values.push_back(lookup.GetStat(id));
        any = any || values.back() != 0;
    }
    if (!any) return {};
    for (const StatDescriptionVariant& variant : variants_)
        if (variant.Matches(values.data())) return Render(variant, values.data(), values.size(), nullptr);
    return {};
}

void SimpleStatDescription::AppendDescription(const StatLookup& lookup, std::vector<std::wstring>& lines) const
{
    std::wstring text = Describe(lookup);
    if (!text.empty()) lines.push_back(std::move(text));
}

void SimpleStatDescription::AppendHandedDescription(const StatLookup& lookup,
                                                    std::vector<std::pair<std::wstring, std::wstring>>& pairs) const
{
    std::wstring text = Describe(lookup);
    if (!text.empty()) pairs.emplace_back(std::move(text), std::wstring());
}

// ---- handed -------------------------------------------------------------------

HandText ReadHandText(std::wistream& in, const HandTexts& handTexts)
{
    HandText text;
    // Takes three pairs of keyword and quoted text, in any order. A word that is none of the three
    // keywords must name a text defined earlier, which replaces the whole result and ends the
    // reading at once.
    for (int entry = 0; entry < 3; ++entry) {
        std::wstring keyword;
        Utility::ReadToken(in, keyword);
        std::wstring* target = nullptr;
        if (keyword == L"main==off")
            target = &text.mainEqualsOffText;
        else if (keyword == L"main")
            target = &text.mainText;
        else if (keyword == L"off")
            target = &text.offText;
        if (target == nullptr) {
            const auto named = handTexts.find(keyword);
            if (named == handTexts.end()) FailBlock(L"Hand-specific text seems to be missing");
            return named->second;
        }
        if (!ReadQuoted(in, *target)) FailBlock(L"Couldn't extract hand-specific text string");
        // "<unused>" means that equal hands have no wording of their own, so the flag stays off
        // and DescribeHands words each hand separately.
        if (target == &text.mainEqualsOffText && *target != L"<unused>") text.hasMainEqualsOffText = true;
    }
    return text;
}

// The count is read once and covers the main stats and then as many off stats. Entry i of both
// lists is the same value for the two hands, so one set of bounds serves either hand.
HandedStatDescription::HandedStatDescription(std::wistream& in, const Data::DataTable<Data::Stats_Row>& statsTable,
                                             const HandTexts& handTexts)
{
    uint32_t count = 0;
    if (!ReadCount(in, count)) FailBlock(L"Couldn't read number of stats in description.");
    for (uint32_t i = 0; i < count; ++i) mainStats_.push_back(ReadStatName(in, statsTable));
    for (uint32_t i = 0; i < count; ++i) offStats_.push_back(ReadStatName(in, statsTable));
    // Both hands' stats are listed, so that the file's index leads from either one to this
    // description.
    stats_ = mainStats_;
    stats_.insert(stats_.end(), offStats_.begin(), offStats_.end());
    handText_ = ReadHandText(in, handTexts);
    // The hand text is one argument more.
    ReadVariants(in, count);
}

// Returns the main and off texts, or two empty ones. Equal values with a shared wording fill only
// the first. Otherwise each hand takes the first fitting variant that gives a non-empty text, so
// the two may come from different variants. Hands with different values need a text each: with
// main 5, off 0 and "1|#" as the only bound, both stay empty.
std::pair<std::wstring, std::wstring> HandedStatDescription::DescribeHands(const StatLookup& lookup) const
{
    const size_t n = mainStats_.size();
    std::vector<int32_t> main(n), off(n);
    bool same = true, any = false;
    for (size_t i = 0; i < n; ++i) {
        main[i] = lookup.GetStat(mainStats_[i]);
        off[i] = lookup.GetStat(offStats_[i]);
        same = same && main[i] == off[i];
        any = any || main[i] != 0 || off[i] != 0;
    }
    if (!any) return {};
    const bool shared = same && handText_.hasMainEqualsOffText;
    std::wstring mainText, offText;
    for (const StatDescriptionVariant& variant : variants_) {
        if (mainText.empty() && variant.Matches(main.data()))
            mainText = Render(variant, main.data(), n, shared ? &handText_.mainEqualsOffText : &handText_.mainText);
        if (offText.empty() && !shared && variant.Matches(off.data()))
            offText = Render(variant, off.data(), n, &handText_.offText);
        if (!mainText.empty() && (!offText.empty() || same)) return {mainText, offText};
    }
    return {};
}

void HandedStatDescription::AppendDescription(const StatLookup& lookup, std::vector<std::wstring>& lines) const
{
    auto [mainText, offText] = DescribeHands(lookup);
    if (mainText.empty()) return;
    lines.push_back(offText.empty() ? mainText : mainText + L" | " + offText);
}

void HandedStatDescription::AppendHandedDescription(const StatLookup& lookup,
                                                    std::vector<std::pair<std::wstring, std::wstring>>& pairs) const
{
    auto texts = DescribeHands(lookup);
    if (!texts.first.empty()) pairs.push_back(std::move(texts));
}

// ---- files --------------------------------------------------------------------

namespace {

// Limits the depth of a chain of includes, not their total number: the root is parsed with 20 and
// each level below with one less, so a file 20 levels down fails. A file that includes itself ends
// there too, instead of recursing forever.
constexpr int IncludeBudget = 20;

std::wstring ReadListName(std::wistream& in, const std::wstring& path)
{
    std::wstring name;
    if (!ReadQuoted(in, name)) FailResource(path, L"Couldn't read stats list filename.");
    return name;
}

}  // namespace

StatDescriptionFile::StatDescriptionFile(const std::wstring& path, Resource::ResourceManager* manager)
    : LoadedResource(path, manager), statsTable_(Data::GetStatsTable(Resource::GetDefaultResourceManager())),
      byStat_(static_cast<size_t>(StatTableSize), nullptr)
{
    LoadRoot(*OpenTextFile(path));
}

StatDescriptionFile::StatDescriptionFile(const std::wstring& path, Resource::ResourceManager* manager,
                                         std::wistream& in)
    : LoadedResource(path, manager), statsTable_(Data::GetStatsTable(Resource::GetDefaultResourceManager())),
      byStat_(static_cast<size_t>(StatTableSize), nullptr)
{
    LoadRoot(in);
}

void StatDescriptionFile::LoadRoot(std::wistream& in)
{
    const std::wstring listName = ReadListName(in, Name());
    Parse(in, Name(), listName, IncludeBudget);
}

StatDescriptionFile::~StatDescriptionFile() = default;

void StatDescriptionFile::LoadInclude(const std::wstring& path, const std::wstring& listName, int budget)
{
    const auto stream = OpenTextFile(path);
    // All files of an include tree must name the same stats list, since their stat names are
    // looked up in one table. The name is only compared here; it does not choose the table.
    if (ReadListName(*stream, path) != listName)
        FailResource(path, L"Included stats description list uses a different stats-list.");
    Parse(*stream, path, listName, budget - 1);
}

void StatDescriptionFile::Parse(std::wistream& in, const std::wstring& path, const std::wstring& listName, int budget)
{
    if (budget <= 0) FailResource(path, L"Stats description include tree is too large");
    // Local to this call, so an included file neither inherits the setting nor changes it for the
    // file that includes it.
    bool identifiers = false;
    std::wstring keyword;
    while (Utility::ReadToken(in, keyword)) {
        if (keyword == L"has_identifiers") {
            identifiers = true;
        } else if (keyword == L"no_identifiers") {
            identifiers = false;
        } else if (keyword == L"include") {
            std::wstring included;
            // A unit other than a quote is dropped and the parse goes on after it.
            if (ReadQuoted(in, included)) LoadInclude(included, listName, budget);
            in.clear(in.rdstate() & ~std::ios::failbit);
        } else if (keyword == L"no_description") {
            std::wstring name;
            if (!Utility::ReadToken(in, name)) FailResource(L"", L"Couldn't read stat name");
            const auto row = statsTable_->FindById(name);
            // Unlike in a description block, an unknown stat name is passed over here, as there is
            // nothing to remove for it.
            if (!row) continue;
            const StatId id = static_cast<StatId>(Data::StatIdFromRowRef(row));
            // The whole description goes, so the other stats it covers lose their text too. A
            // later block may describe the stat again.
            if (IsIndexedStat(id) && byStat_[static_cast<size_t>(id)] != nullptr)
                Remove(byStat_[static_cast<size_t>(id)]);
        } else if (keyword == L"hand_text" || keyword == L"description" || keyword == L"handed_description") {
            try {
                if (keyword == L"hand_text") {
                    std::wstring name;
                    Utility::ReadToken(in, name);
                    handTexts_[name] = ReadHandText(in, handTexts_);
                    continue;
                }
                std::wstring identifier;
                if (identifiers) Utility::ReadToken(in, identifier);
                std::unique_ptr<StatDescription> description;
                if (keyword == L"description")
                    description = std::make_unique<SimpleStatDescription>(in, *statsTable_);
                else
                    description = std::make_unique<HandedStatDescription>(in, *statsTable_, handTexts_);
                Add(std::move(description), identifiers ? &identifier : nullptr);
            } catch (const Resource::Exception& error) {
                // Block errors carry no file name, so their details are thrown again under this
                // path. Includes are handled outside this try, so an error from an included file
                // keeps that file's own path.
                Resource::Exception named(path);
                named << error.Details();
                throw named;
            }
        } else {
            FailResource(path, L"Encountered unknown / unexpected marker: \"" + keyword + L"\"");
        }
    }
}

// Indexes the new description under its stats and takes ownership of it. An older description that
// shares even one of them is removed as a whole: if it covered stats 5 and 6 and the new one
// covers only 6, stat 5 is left without a description.
void StatDescriptionFile::Add(std::unique_ptr<StatDescription> description, const std::wstring* identifier)
{
    const StatDescription* added = description.get();
    for (StatId id : added->Stats()) {
        // Ids past the table (a Stats.dat of more rows) have no entry to map.
        if (!IsIndexedStat(id)) continue;
        const StatDescription* old = byStat_[static_cast<size_t>(id)];
        // The second test covers a stat listed twice in one description: its slot already points
        // at the new one, which must not be removed.
        if (old != nullptr && old != added) Remove(old);
        byStat_[static_cast<size_t>(id)] = added;
    }
    if (identifier != nullptr) byIdentifier_[*identifier] = added;
    descriptions_.push_back(std::move(description));
}

// Clears the raw pointers in both indexes first and destroys the description last, since its stat
// list drives the first loop and the pointer dangles after the final erase.
void StatDescriptionFile::Remove(const StatDescription* description)
{
    for (StatId id : description->Stats())
        if (IsIndexedStat(id) && byStat_[static_cast<size_t>(id)] == description) byStat_[static_cast<size_t>(id)] = nullptr;
    // Identifiers of a removed description are dropped rather than left dangling.
    std::erase_if(byIdentifier_, [&](const auto& entry) { return entry.second == description; });
    std::erase_if(descriptions_, [&](const auto& owned) { return owned.get() == description; });
}

const StatDescription* StatDescriptionFile::FindByStat(StatId statId) const
{
    return IsIndexedStat(statId) ? byStat_[static_cast<size_t>(statId)] : nullptr;
}

const StatDescription* StatDescriptionFile::FindByIdentifier(const std::wstring& identifier) const
{
    const auto it = byIdentifier_.find(identifier);
    return it != byIdentifier_.end() ? it->second : nullptr;
}

std::vector<std::wstring> StatDescriptionFile::DescribeAll(const StatLookup& lookup) const
{
    std::vector<std::wstring> lines;
    // Lines follow the order in which the descriptions were added, with those of an included file
    // at the point of its include.
    for (const auto& description : descriptions_) description->AppendDescription(lookup, lines);
    return lines;
}

void StatDescriptionFile::DescribeByIdentifiers(const StatLookup& lookup, const std::vector<std::wstring>& identifiers,
                                                std::vector<std::pair<std::wstring, std::wstring>>& pairs) const
{
    // The caller's order decides the order of the pairs. Unknown identifiers are skipped, and what
    // the vector already holds is kept.
    for (const std::wstring& identifier : identifiers)
        if (const StatDescription* description = FindByIdentifier(identifier))
            description->AppendHandedDescription(lookup, pairs);
}

StatDescriptionFileHandle LoadStatDescriptions(const std::wstring& path, Resource::ResourceManager& manager)
{
    return Resource::GetOrLoad<StatDescriptionFile>(
        manager, path, [&] { return std::make_unique<StatDescriptionFile>(path, &manager); });
}

}  // namespace Stats
