/*
 * Checks description files from their text to the finished lines: which error a malformed body
 * gives, how deep includes may nest, how later blocks replace earlier ones, and how values choose
 * a variant and are formatted. The fixture writes a body under a quoted header, loads it and hands
 * back the file object, which the tests then ask for lines with a set of stat values. In those
 * sets a stat goes by its number, so s1 in the text is 1 in the values. The bound parser is also
 * tested alone, without a file.
 */
#include "DescriptionFixture.h"
#include "Resource/Exception.h"
#include "stats/StatDescriptions.h"

using Lines = std::vector<std::wstring>;
using StatsTesting::FileFixture;

namespace {

class Descriptions : public FileFixture {
protected:
    Stats::StatDescriptionFileHandle Load(const std::wstring& body)
    {
        // The header names the stats list, and an included file must carry the same one. Each body
        // goes to the same d.txt, and loading a name that is still held gives back the object
        // already there, so keep to one successful load per test.
        Write("d.txt", L"\"list\"\r\n" + body);
        return Stats::LoadStatDescriptions(L"d.txt", manager_);
    }
    // The error that loading the body gives: {resource name, message}.
    std::pair<std::wstring, std::wstring> Error(const std::wstring& body)
    {
        return ErrorOf([&] { Load(body); });
    }
};

}  // namespace

TEST_F(Descriptions, LoadErrorsNameTheFileAndSayWhat)
{
    struct Case {
        const wchar_t* body;
        const wchar_t* name;
        const wchar_t* message;
    };
    // This file must exist and differ only in its header, so that including it fails on the list
    // name and not on opening.
    Write("other.txt", L"\"another\"\r\n");
    // The name column tells which file is blamed: an include that can't be opened or has the wrong
    // list is reported under its own name, not under d.txt. For the unquoted include the message
    // shows "ther.txt", since the attempt to read a quoted name has already taken the "o".
    // Preformat indices count from 1, so with one stat both 0 and 2 are out of range.
    const Case cases[] = {
        {L"bogus", L"d.txt", L"Encountered unknown / unexpected marker: \"bogus\""},
        {L"include \"missing.txt\"", L"missing.txt", L"Couldn't open file"},
        {L"include \"other.txt\"", L"other.txt", L"Included stats description list uses a different stats-list."},
        {L"include other.txt", L"d.txt", L"Encountered unknown / unexpected marker: \"ther.txt\""},
        {L"no_description", L"", L"Couldn't read stat name"},
        {L"description x", L"d.txt", L"Couldn't read number of stats in description."},
        {L"description 1", L"d.txt", L"Couldn't read stat name"},
        {L"description 1 nope", L"d.txt", L"Stat nope does not exist in stats list Data/Stats.dat"},
        {L"description 1 s1", L"d.txt", L"Couldn't read the number of descriptions."},
        {L"description 1 s1 1", L"d.txt", L"Unexpected end of file while parsing a pattern."},
        {L"description 1 s1 1 x \"%1%\"", L"d.txt", L"Couldn't parse bound value from x"},
        {L"description 1 s1 1 1|y \"%1%\"", L"d.txt", L"Couldn't parse bound value from y"},
        {L"description 1 s1 1 # unquoted", L"d.txt", L"Couldn't extract description string"},
        {L"description 1 s1 1 # \"open", L"d.txt", L"Couldn't extract description string"},
        {L"description 1 s1 1 # \"%1%\" bogus 1", L"d.txt", L"Bad function name: bogus"},
        {L"description 1 s1 1 # \"%1%\" negate", L"d.txt", L"Expected stat index after preformat function name"},
        {L"description 1 s1 1 # \"%1%\" negate x", L"d.txt", L"Expected stat index after preformat function name"},
        {L"description 1 s1 1 # \"%1%\" negate 2", L"d.txt",
         L"Stat index for preformat function is higher then the number of variables: 2"},
        {L"description 1 s1 1 # \"%1%\" negate 0", L"d.txt",
         L"Stat index for preformat function must be at least 1: 0"},
        {L"handed_description 1 s1 s2 main x", L"d.txt", L"Couldn't extract hand-specific text string"},
        {L"handed_description 1 s1 s2 nosuch", L"d.txt", L"Hand-specific text seems to be missing"},
        {L"hand_text h main==off", L"d.txt", L"Couldn't extract hand-specific text string"},
    };
    for (const Case& c : cases) {
        const auto [name, message] = Error(c.body);
        EXPECT_EQ(name, c.name) << Platform::Utf8FromWide(c.body);
        EXPECT_EQ(message, c.message) << Platform::Utf8FromWide(c.body);
    }
    // The library's own words follow a bad format string.
    const auto [name, message] = Error(L"description 1 s1 1 # \"%1% %\"");
    EXPECT_EQ(name, L"d.txt");
    // rfind with position 0 can match only at the start, so this tests the prefix. The rest of the
    // message comes from the formatting library and is left open.
    EXPECT_EQ(message.rfind(L"Bad format string \"%1% %\" gave error: ", 0), 0u) << Platform::Utf8FromWide(message);
    // The first token must be a quoted name.
    Write("bare.txt", L"list\r\n");
    try {
        Stats::LoadStatDescriptions(L"bare.txt", manager_);
        ADD_FAILURE();
    } catch (const Resource::Exception& e) {
        EXPECT_EQ(e.Details(), L"Couldn't read stats list filename.");
    }
}

// A string asking more values than its description has fails only its own text, when
// that text is shown: the file, the file including it and every other text stand.
TEST_F(Descriptions, AStringAskingMoreValuesThanGivenFailsOnlyItsText)
{
    Write("short.txt", L"\"list\"\r\ndescription 1 s1 1 # \"%1% and %2%\"\r\n");
    const auto file = Load(L"include \"short.txt\"\r\ndescription 1 s2 1 # \"fine %1%\"\r\n");
    EXPECT_EQ(file->DescribeAll(Values({{1, 4}, {2, 5}})), (Lines{L"fine 5"}));
    // Only s1 has a value here, and its text is the one that fails: the result is empty and no
    // exception reaches the caller.
    EXPECT_TRUE(file->DescribeAll(Values({{1, 4}})).empty());
}

TEST_F(Descriptions, IncludesNestNineteenDeepButNotTwenty)
{
    // Level n includes level n + 1; the deepest holds a description.
    const auto chain = [&](int depth) {
        // The depth is part of each file name, so the chains of 20 and 21 share no file and no
        // loaded object. Depth 20 runs from 20_1.txt to 20_20.txt.
        for (int level = 1; level <= depth; ++level) {
            std::wstring body = L"\"list\"\r\n";
            if (level < depth) body += L"include \"" + std::to_wstring(depth) + L"_" + std::to_wstring(level + 1) + L".txt\"\r\n";
            else body += L"description 1 s1 1 # \"deep %1%\"\r\n";
            Write(std::to_string(depth) + "_" + std::to_string(level) + ".txt", body);
        }
        return Stats::LoadStatDescriptions(std::to_wstring(depth) + L"_1.txt", manager_);
    };
    // The root and 19 nested includes.
    EXPECT_EQ(chain(20)->DescribeAll(Values({{1, 4}})), (Lines{L"deep 4"}));
    try {
        chain(21);
        ADD_FAILURE();
    } catch (const Resource::Exception& e) {
        // The error names the file that goes past the limit, the twentieth nested include, and not
        // the root that was asked for.
        EXPECT_EQ(e.Name(), L"21_21.txt");
        EXPECT_EQ(e.Details(), L"Stats description include tree is too large");
    }
}

TEST_F(Descriptions, PreformatsAndBoundsGoldenValues)
{
    const auto file = Load(
        L"description 1 s1 1 # \"%1%\" negate 1\r\n"
        L"description 1 s2 1 # \"%1%\" per_minute_to_per_second 1\r\n"
        L"description 1 s3 1 # \"%1%\" deciseconds_to_seconds 1\r\n"
        L"description 1 s4 1 # \"%1%\" milliseconds_to_seconds_2dp 1\r\n"
        L"description 1 s5 1 # \"%1%\" divide_by_one_hundred_and_negate 1\r\n"
        L"description 1 s6 1 # \"%1%\" multiplicative_damage_modifier 1\r\n"
        L"description 1 s7 1 # \"%1% per\" per_minute_to_per_second_2dp 1 negate 1\r\n"
        L"description 2 s8 s9 2\r\n1|# # \"first %1%\"\r\n# # \"second %1% %2%\" milliseconds_to_seconds 2\r\n"
        L"description 2 s10 s11 1 # 1|# \"%1% and %2%\"\r\n"
        L"description 1 s12 2 5 \"five\"\r\n#|-1 \"negative %1%\"\r\n");
    // Worked values: s2 is 90 / 60 = 1.5, s3 is 15 / 10 = 1.5, s4 is 1234 / 1000 cut to two
    // decimals as 1.23, s5 is 26 / 100 = 0.26 shown with one decimal as 0.3, and s6 is 100 + 25 =
    // 125.
    const Lines lines = file->DescribeAll(Values(
        {{1, 20}, {2, 90}, {3, 15}, {4, 1234}, {5, -26}, {6, 25}, {7, 90}, {8, -3}, {9, 2500}, {10, 0}, {11, 5}, {12, -2}}));
    // For s7 the two functions name the same value and do not chain: the later one works on the
    // raw 90 and gives -90, not -1.5. The -3 of s8 misses 1|#, so the second variant is taken. The
    // 0 of s10 is printed because s11 in the same block is not 0.
    EXPECT_EQ(lines, (Lines{L"-20", L"1.5", L"1.5", L"1.23", L"0.3", L"125", L"-90 per", L"second -3 2.5", L"0 and 5",
                            L"negative -2"}));
    // All values 0: no text, whatever the bounds; no variant matching: no text.
    EXPECT_EQ(file->DescribeAll(Values({{12, 4}})), Lines{});
    // The single bound 5 matches just that value and the other variant ends at -1, so the 4 above
    // falls between them and 5 takes the first.
    EXPECT_EQ(file->DescribeAll(Values({{12, 5}})), Lines{L"five"});
}

TEST_F(Descriptions, LaterBlocksReplaceEveryStatOfEarlierOnes)
{
    // With has_identifiers each description carries a name before its stat count. Neither s30 nor
    // unknown has a block to remove, and the load still succeeds.
    const auto file = Load(
        L"has_identifiers\r\n"
        L"description first 2 s1 s2 1 # # \"a %1% b %2%\"\r\n"
        L"description second 1 s2 1 # \"b alone %1%\"\r\n"
        L"description third 1 s3 1 # \"c %1%\"\r\n"
        L"description twice 2 s4 s4 1 # # \"d %1%\"\r\n"
        L"no_description s3\r\n"
        L"no_description s30\r\n"
        L"no_description unknown\r\n");
    EXPECT_EQ(file->FindByStat(1), nullptr);  // the block for {s1, s2} is gone entirely
    EXPECT_EQ(file->FindByStat(3), nullptr);
    ASSERT_NE(file->FindByStat(2), nullptr);
    // A block may list one stat twice: both places then take the same value, and the stat leads to
    // that one block.
    EXPECT_EQ(file->FindByStat(4), file->FindByIdentifier(L"twice"));
    // Identifiers of replaced or removed blocks are gone too.
    EXPECT_EQ(file->FindByIdentifier(L"first"), nullptr);
    EXPECT_EQ(file->FindByIdentifier(L"third"), nullptr);
    // Of four blocks two remain: first went because second also claims s2, and third was removed
    // through s3. So s1 and s3 have values below but no text.
    EXPECT_EQ(file->Descriptions().size(), 2u);
    const auto values = Values({{1, 1}, {2, 2}, {3, 3}, {4, 4}});
    EXPECT_EQ(file->DescribeAll(values), (Lines{L"b alone 2", L"d 4"}));
    std::vector<std::pair<std::wstring, std::wstring>> pairs;
    // The pairs follow the order of the identifiers asked for, not that of the file, and an
    // identifier without a block is skipped without leaving a gap.
    file->DescribeByIdentifiers(values, {L"twice", L"first", L"second"}, pairs);
    EXPECT_EQ(pairs, (std::vector<std::pair<std::wstring, std::wstring>>{{L"d 4", L""}, {L"b alone 2", L""}}));
    EXPECT_EQ(Stats::StatDescriptionFileHandle(Stats::LoadStatDescriptions(L"d.txt", manager_)).Get(), file.Get());
}

TEST_F(Descriptions, HandedBlocksDescribeBothHands)
{
    // The count is the number of stats per hand: the main hand's come first, then the off hand's.
    // The placeholder after the stats, %2% here, takes the hand's words. Those come from a named
    // hand_text, as in the second line, or stand in the block itself, as in the third.
    const auto file = Load(
        L"hand_text shared main==off \"both\" main \"main hand\" off \"off hand\"\r\n"
        L"handed_description 1 s1 s2 shared 1 # \"%1% with %2%\" milliseconds_to_seconds_2dp 1\r\n"
        L"handed_description 1 s3 s4 main==off \"<unused>\" main \"main\" off \"off\" 1 1|# \"%1% (%2%)\"\r\n");
    // Both hands give 1.50, so they merge into one line with the main==off words.
    EXPECT_EQ(file->DescribeAll(Values({{1, 1500}, {2, 1500}})), (Lines{L"1.50 with both"}));
    EXPECT_EQ(file->DescribeAll(Values({{1, 1500}, {2, 250}})), (Lines{L"1.50 with main hand | 0.25 with off hand"}));
    // The hands are equal here too, but the words "<unused>" for main==off switch merging off, and
    // both texts are written out.
    EXPECT_EQ(file->DescribeAll(Values({{3, 2}, {4, 2}})), (Lines{L"2 (main) | 2 (off)"}));
    // A main text without an off text is dropped, and no main text gives nothing.
    EXPECT_EQ(file->DescribeAll(Values({{3, 2}})), Lines{});
    EXPECT_EQ(file->DescribeAll(Values({{4, 2}})), Lines{});
    // FindByStat returns the general description type, and the cast gives null for a block that
    // isn't handed, hence the ASSERT before it is used.
    const auto* shared = dynamic_cast<const Stats::HandedStatDescription*>(file->FindByStat(1));
    ASSERT_NE(shared, nullptr);
    EXPECT_TRUE(shared->GetHandText().hasMainEqualsOffText);
    EXPECT_EQ(shared->Stats(), (std::vector<Stats::StatId>{1, 2}));
}

TEST(StatBounds, Parse)
{
    const Stats::StatBound any{Stats::NoStatBound, Stats::NoStatBound};
    EXPECT_EQ(Stats::ParseStatBound(L"#"), any);
    EXPECT_EQ(Stats::ParseStatBound(L"5"), (Stats::StatBound{5, 5}));
    EXPECT_EQ(Stats::ParseStatBound(L"1|#"), (Stats::StatBound{1, Stats::NoStatBound}));
    EXPECT_EQ(Stats::ParseStatBound(L"#|-1"), (Stats::StatBound{Stats::NoStatBound, -1}));
    EXPECT_EQ(Stats::ParseStatBound(L"3x|7y"), (Stats::StatBound{3, 7}));
    // Digits are read up to the first other character, as in 3x above, and a number too large for
    // 32 bits stops at the largest value instead of wrapping.
    EXPECT_EQ(Stats::ParseStatBound(L"99999999999"), (Stats::StatBound{2147483647, 2147483647}));
}
