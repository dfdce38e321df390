// Stat descriptions: blocks that turn the values of a few stats into one sentence
// (variants with a value range per stat, a per-value conversion and a Boost.Format
// string), plain or per weapon hand, and the description files that hold them in
// order, with includes, named hand texts and later blocks replacing earlier ones.
#pragma once

#include "Resource/ResourceManager.h"
#include "data/Tables.h"
#include "stats/StatLookup.h"

#include <boost/format/format_fwd.hpp>

#include <cstdint>
#include <istream>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Stats {

// No limit on that side of a bound.
inline constexpr int32_t NoStatBound = std::numeric_limits<int32_t>::max();

struct StatBound {
    int32_t min = NoStatBound;
    int32_t max = NoStatBound;
    friend bool operator==(const StatBound&, const StatBound&) = default;
};

// "#" is no limit; "a|b" a range; a single value both ends. Characters after a number
// are ignored; a part without a number raises "Couldn't parse bound value from ...".
StatBound ParseStatBound(const std::wstring& token);

// The per-value conversions, by index.
enum class Preformat : uint8_t {
    None = 0,
    Negate,
    PerMinuteToPerSecond,
    PerMinuteToPerSecond2dp,
    DecisecondsToSeconds,
    MillisecondsToSeconds,
    MillisecondsToSeconds2dp,
    DivideByOneHundred,
    DivideByOneHundred2dp,
    DivideByOneHundredAndNegate,
    MultiplicativeDamageModifier,
};
inline constexpr const wchar_t* PreformatFunctionNames[] = {
    L"no_function",
    L"negate",
    L"per_minute_to_per_second",
    L"per_minute_to_per_second_2dp",
    L"deciseconds_to_seconds",
    L"milliseconds_to_seconds",
    L"milliseconds_to_seconds_2dp",
    L"divide_by_one_hundred",
    L"divide_by_one_hundred_2dp",
    L"divide_by_one_hundred_and_negate",
    L"multiplicative_damage_modifier",
};

// Gives the format one argument: the value through the conversion (floats in fixed
// notation with the conversion's own precision).
void FeedPreformatted(boost::wformat& format, Preformat function, int32_t value);

struct HandText {
    std::wstring mainEqualsOffText;
    std::wstring mainText;
    std::wstring offText;
    bool hasMainEqualsOffText = false;
};
using HandTexts = std::map<std::wstring, HandText, std::less<>>;

struct StatDescriptionVariant {
    std::vector<StatBound> bounds;
    std::vector<Preformat> preformat;
    // Parsed once when read; each text starts from a copy. Held by pointer so that the
    // files that see descriptions do not read the whole formatting library.
    std::shared_ptr<const boost::wformat> format;
    // The string as the file gives it, for the report of a text that cannot be made.
    std::wstring text;

    bool Matches(const int32_t* values) const;
};

class StatDescription {
public:
    virtual ~StatDescription() = default;
    // Appends the text, if any.
    virtual void AppendDescription(const StatLookup& lookup, std::vector<std::wstring>& lines) const = 0;
    // Appends {main text, off text}, if any.
    virtual void AppendHandedDescription(const StatLookup& lookup,
                                         std::vector<std::pair<std::wstring, std::wstring>>& pairs) const = 0;
    // Every stat the block covers (for a handed block the main-hand ids, then the off-hand ids).
    const std::vector<StatId>& Stats() const { return stats_; }
    const std::vector<StatDescriptionVariant>& Variants() const { return variants_; }

protected:
    // Reads the variant count and the variants of `valueCount` values each; a format
    // needing more arguments than it will be given fails only its text, when shown.
    void ReadVariants(std::wistream& in, uint32_t valueCount);

    std::vector<StatDescriptionVariant> variants_;
    std::vector<StatId> stats_;
};

// Construction errors are Resource::Exception with an empty name; the file names them.
class SimpleStatDescription : public StatDescription {
public:
    SimpleStatDescription(std::wistream& in, const Data::DataTable<Data::Stats_Row>& statsTable);
    std::wstring Describe(const StatLookup& lookup) const;
    void AppendDescription(const StatLookup& lookup, std::vector<std::wstring>& lines) const override;
    void AppendHandedDescription(const StatLookup& lookup,
                                 std::vector<std::pair<std::wstring, std::wstring>>& pairs) const override;
};

class HandedStatDescription : public StatDescription {
public:
    HandedStatDescription(std::wistream& in, const Data::DataTable<Data::Stats_Row>& statsTable,
                          const HandTexts& handTexts);
    std::pair<std::wstring, std::wstring> DescribeHands(const StatLookup& lookup) const;
    void AppendDescription(const StatLookup& lookup, std::vector<std::wstring>& lines) const override;
    void AppendHandedDescription(const StatLookup& lookup,
                                 std::vector<std::pair<std::wstring, std::wstring>>& pairs) const override;
    const HandText& GetHandText() const { return handText_; }

private:
    HandText handText_;
    std::vector<StatId> mainStats_;
    std::vector<StatId> offStats_;
};

// Reads the hand texts of a block: three keyword + quoted text entries, or the name of
// a hand_text block read earlier.
HandText ReadHandText(std::wistream& in, const HandTexts& handTexts);

class StatDescriptionFile : public Resource::LoadedResource {
public:
    // Loads the file at the path (pack first, then disk) with its includes; stat names
    // are looked up in the default manager's "Data/Stats.dat".
    StatDescriptionFile(const std::wstring& path, Resource::ResourceManager* manager);
    // Reads the root file from a stream already open; the path names errors, includes
    // are opened as files.
    StatDescriptionFile(const std::wstring& path, Resource::ResourceManager* manager, std::wistream& in);
    ~StatDescriptionFile() override;

    const std::vector<std::unique_ptr<StatDescription>>& Descriptions() const { return descriptions_; }
    const StatDescription* FindByStat(StatId statId) const;
    const StatDescription* FindByIdentifier(const std::wstring& identifier) const;
    const HandTexts& GetHandTexts() const { return handTexts_; }
    // Every description's lines for the lookup, in the file's order.
    std::vector<std::wstring> DescribeAll(const StatLookup& lookup) const;
    // The handed texts of the identified descriptions, in the list's order; unknown
    // identifiers are skipped.
    void DescribeByIdentifiers(const StatLookup& lookup, const std::vector<std::wstring>& identifiers,
                               std::vector<std::pair<std::wstring, std::wstring>>& pairs) const;

private:
    void LoadRoot(std::wistream& in);
    void Parse(std::wistream& in, const std::wstring& path, const std::wstring& listName, int budget);
    void LoadInclude(const std::wstring& path, const std::wstring& listName, int budget);
    void Add(std::unique_ptr<StatDescription> description, const std::wstring* identifier);
    void Remove(const StatDescription* description);

    Data::TableHandle<Data::Stats_Row> statsTable_;
    std::map<std::wstring, const StatDescription*, std::less<>> byIdentifier_;
    std::vector<std::unique_ptr<StatDescription>> descriptions_;
    std::vector<const StatDescription*> byStat_;
    HandTexts handTexts_;
};

using StatDescriptionFileHandle = Resource::Handle<StatDescriptionFile>;

// The manager's entry for the path, else the file loaded and registered; a load error
// is reported through the error callback and propagates.
StatDescriptionFileHandle LoadStatDescriptions(const std::wstring& path, Resource::ResourceManager& manager);

}  // namespace Stats
