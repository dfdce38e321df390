/*
 * Feeds short row-file texts to the character stat reader and checks the records, errors and
 * groups that come out. A text holds a quoted list name and then description records, each with a
 * context, a group, a title and a stat block. ReadCharacterStatRecords passes each record to a
 * callback as it is read, while CharacterStatGroups files records by context and group and derives
 * the tabs from them. StatNames supplies the stats: the name s3 stands for id 3, whose own text is
 * "Text 3".
 */
#include "PanelsFixture.h"

#include "Resource/Exception.h"
#include "objects/Stats.h"

#include "platform/Text.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using PanelsTesting::ReadRecords;
using PanelsTesting::StatNames;

namespace {

// Returns the name and details of the exception. A text that reads without error gives "<read>",
// which matches no expected name, so a missing error fails the test. The records are dropped
// because only the error counts here.
std::pair<std::wstring, std::wstring> ErrorOf(const StatNames& names, const std::wstring& text)
{
    std::wistringstream in(text);
    try {
        UI::ReadCharacterStatRecords(in, L"rows.txt", names.Table(), [](UI::CharacterStatRecord) {});
    } catch (const Resource::Exception& error) {
        return {error.Name(), error.Details()};
    }
    return {L"<read>", L""};
}

}  // namespace

TEST(CharacterStatFile, EachErrorNamesTheFileWithItsDetailText)
{
    const StatNames names;
    struct Case {
        std::wstring text;
        std::wstring details;
    };
    // The texts break at successively later points, following the order in which the reader checks
    // them. A missing opening quote and a missing closing quote give the same message, as with G
    // and "G for the group name.
    const std::vector<Case> cases = {
        {L"", L"Failed to read stats list filename."},
        {L"list", L"Failed to read stats list filename."},
        {L"\"list", L"Failed to read stats list filename."},
        {L"\"list\" describe player \"G\" \"T\" 1 s1 1 # \"%1%\"", L"Expected \"description\" but got \"describe\""},
        {L"\"list\" description", L"Failed to read stat context name"},
        {L"\"list\" description player G \"T\"", L"Failed to read group name"},
        {L"\"list\" description player \"G", L"Failed to read group name"},
        // The block parser's own texts, under this file's name.
        {L"\"list\" description player \"G\" \"T\" x", L"Couldn't read number of stats in description."},
        {L"\"list\" description player \"G\" \"T\" 1 nope 1 # \"%1%\"",
         L"Stat nope does not exist in stats list Data/Stats.dat"},
        // A block of no stat has no first stat to be filed under.
        {L"\"list\" description player \"G\" \"T\" 0 1 \"x\"", L"A description names no stat"},
    };
    for (const Case& c : cases) {
        const auto [name, details] = ErrorOf(names, c.text);
        // Holds for the block parser's errors too: the unknown stat's details mention
        // Data/Stats.dat, yet the error is filed under rows.txt.
        EXPECT_EQ(name, L"rows.txt") << Platform::Utf8FromWide(c.text);
        EXPECT_EQ(details, c.details) << Platform::Utf8FromWide(c.text);
    }
}

TEST(CharacterStatFile, AFileThatCannotBeOpenedIsNamedByItsPath)
{
    const StatNames names;
    try {
        UI::CharacterStatGroups groups;
        // This overload opens the path itself, and the error must carry the path exactly as given.
        groups.Load(L"Metadata/no_such_rows.txt", names.Table(), nullptr);
        // Reached only if Load returns without throwing.
        FAIL() << "read";
    } catch (const Resource::Exception& error) {
        EXPECT_EQ(error.Name(), L"Metadata/no_such_rows.txt");
        EXPECT_EQ(error.Details(), L"Failed to open character panel stats descriptions file");
    }
}

TEST(CharacterStatFile, TitlesQuotedOrBracketedReadAlikeAndEscapesBreakLines)
{
    const StatNames names;
    struct Case {
        std::wstring title;   // as written
        std::wstring group;   // as written
        std::wstring expectedTitle;
        std::wstring expectedGroup;
    };
    // In the file, backslash n and backslash t become a line break and a tab. An unknown pair such
    // as backslash x or backslash q stays as two characters. The rules are the same for titles and
    // groups.
    const std::vector<Case> cases = {
        {L"\"Life\"", L"\"G\"", L"Life", L"G"},
        {L"<Life>", L"\"G\"", L"Life", L"G"},
        // Any other opening unit is lost, the text still runs to the angle bracket.
        {L"(Life>", L"\"G\"", L"Life", L"G"},
        {L"<Two words>", L"\"A b\"", L"Two words", L"A b"},
        {L"\"Per\\nsecond\"", L"\"One\\ttwo\"", L"Per\nsecond", L"One\ttwo"},
        {L"<a\\nb\\tc\\x>", L"\"\\q\"", L"a\nb\tc\\x", L"\\q"},
        {L"<default_title>", L"\"G\"", L"Text 3", L"G"},
    };
    for (const Case& c : cases) {
        // The records go in without a list name, unlike the texts given to
        // ReadCharacterStatRecords directly.
        const auto records =
            ReadRecords(names, L"description player " + c.group + L" " + c.title + L" 1 s3 1 # \"%1%\"\r\n");
        ASSERT_EQ(records.size(), 1u) << Platform::Utf8FromWide(c.title);
        EXPECT_EQ(records[0].title, c.expectedTitle);
        EXPECT_EQ(records[0].group, c.expectedGroup);
        EXPECT_EQ(records[0].description->Stats(), std::vector<Stats::StatId>{3});
    }
}

TEST(CharacterStatFile, TheDefaultTitleIsTheFirstStatsTextWhateverTheOthers)
{
    const StatNames names;
    // The first record lists s7 before s2, so its title is "Text 7": the order in the record
    // decides, not the lower id. The second title has a trailing space and is therefore kept as
    // written.
    const auto records = ReadRecords(names, L"description skill \"G\" <default_title> 2 s7 s2 1 # # \"%1% %2%\"\r\n"
                                            L"description skill \"G\" \"default_title \" 1 s2 1 # \"%1%\"\r\n");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].title, L"Text 7");
    // Only the exact word is replaced.
    EXPECT_EQ(records[1].title, L"default_title ");
}

TEST(CharacterStatFile, AFailedRecordLeavesTheRecordsBeforeItFiled)
{
    const StatNames names;
    // The second record names s99, which the table does not have. The third is valid but must not
    // be reached.
    std::wistringstream in(L"\"list\" description player \"A\" \"One\" 1 s1 1 # \"%1%\"\r\n"
                           L"description player \"A\" \"Two\" 1 s99 1 # \"%1%\"\r\n"
                           L"description player \"A\" \"Three\" 1 s3 1 # \"%1%\"\r\n");
    std::vector<std::wstring> filed;
    // Records go out one at a time, so "One" has been delivered before the second record throws. A
    // caller has to expect part of a file when this fails.
    EXPECT_THROW(UI::ReadCharacterStatRecords(in, L"rows.txt", names.Table(),
                                              [&](UI::CharacterStatRecord record) { filed.push_back(record.title); }),
                 Resource::Exception);
    EXPECT_EQ(filed, std::vector<std::wstring>{L"One"});
}

// The name "Summary" is left out only for the player context; a skill group of that name still
// gets its tab.
TEST(CharacterStatGroups, TabsListSkillGroupsThenPlayerGroupsButTheSummaryAndNeverOtherContexts)
{
    const StatNames names;
    UI::CharacterStatGroups groups;
    // Defence appears twice, with Offence between, to show that a repeated group adds to its first
    // tab and makes no second one.
    for (auto& record : ReadRecords(names, L"description player \"Summary\" \"L\" 1 s1 1 # \"%1%\"\r\n"
                                           L"description player \"Defence\" \"E\" 1 s2 1 # \"%1%\"\r\n"
                                           L"description other \"Hidden\" \"H\" 1 s3 1 # \"%1%\"\r\n"
                                           L"description skill \"Summary\" \"S\" 1 s4 1 # \"%1%\"\r\n"
                                           L"description player \"Offence\" \"O\" 1 s5 1 # \"%1%\"\r\n"
                                           L"description player \"Defence\" \"F\" 2 s6 s1 1 # # \"%1%\"\r\n"))
        groups.Add(record.context, record.group, record.title, record.description);
    using Tab = std::pair<std::wstring, std::wstring>;
    // The skill tab comes first although its record is fourth in the text, and the "other" context
    // gives no tab.
    EXPECT_EQ(groups.Tabs(), (std::vector<Tab>{{L"skill", L"Summary"}, {L"player", L"Defence"}, {L"player", L"Offence"}}));
    ASSERT_NE(groups.IdsOf(L"player", L"Defence"), nullptr);
    // The last record lists s6 and s1 but is filed under its first stat, so the group gains 6 and
    // not 1.
    EXPECT_EQ(*groups.IdsOf(L"player", L"Defence"), (std::vector<Stats::StatId>{2, 6}));
    EXPECT_NE(groups.Context(L"other"), nullptr);
    // Contexts are listed in order of first appearance, unlike the tabs.
    EXPECT_EQ(groups.ContextNames(), (std::vector<std::wstring>{L"player", L"other", L"skill"}));
}

TEST(CharacterStatGroups, ASecondReadReplacesBothContextsAndGroupsKeepTheirFirstPlace)
{
    const StatNames names;
    UI::CharacterStatGroups groups;
    // Reads into the same groups object each time, which makes the second call a reload.
    const auto load = [&](const std::wstring& body) {
        std::wistringstream in(L"\"list\"\r\n" + body);
        groups.Load(in, L"rows.txt", names.Table(), nullptr);
    };
    load(L"description player \"A\" \"1\" 1 s1 1 # \"%1%\"\r\ndescription player \"B\" \"2\" 1 s2 1 # \"%1%\"\r\n"
         L"description skill \"S\" \"3\" 1 s3 1 # \"%1%\"\r\n");
    // Used only until the next load; after that the context is looked up again, because a read
    // replaces it.
    UI::StatContext* firstPlayer = groups.Context(L"player");
    ASSERT_NE(firstPlayer, nullptr);
    EXPECT_EQ(firstPlayer->EntryCount(), 2u);

    // The order is now B, C, A and there is no skill record, so both kept places and emptied
    // groups can be seen.
    load(L"description player \"B\" \"2\" 1 s2 1 # \"%1%\"\r\ndescription player \"C\" \"4\" 1 s4 1 # \"%1%\"\r\n"
         L"description player \"A\" \"1\" 1 s1 1 # \"%1%\"\r\n");
    EXPECT_EQ(groups.Context(L"player")->EntryCount(), 3u);
    // The skill context still exists after a read without skill records; it is empty, not null.
    EXPECT_EQ(groups.Context(L"skill")->EntryCount(), 0u);
    // Nothing doubles: each group holds the ids of the second read only.
    EXPECT_EQ(*groups.IdsOf(L"player", L"A"), std::vector<Stats::StatId>{1});
    // A group that got no record in the second read has no id list, yet its tab remains below.
    // Code that walks the tabs has to allow for null here.
    EXPECT_EQ(groups.IdsOf(L"skill", L"S"), nullptr);
    using Tab = std::pair<std::wstring, std::wstring>;
    // A and B keep their places from the first read although the second has B first; C is new and
    // goes last.
    EXPECT_EQ(groups.Tabs(), (std::vector<Tab>{{L"skill", L"S"}, {L"player", L"A"}, {L"player", L"B"}, {L"player", L"C"}}));
}

TEST(CharacterStatGroups, AFileOfTheListNameOnlyGivesTwoEmptyContexts)
{
    const StatNames names;
    UI::CharacterStatGroups groups;
    // Spaces around the list name and blank lines after it are accepted.
    std::wistringstream in(L"  \"list\"  \r\n\r\n");
    groups.Load(in, L"rows.txt", names.Table(), nullptr);
    // Both contexts are there without any record, so callers can look them up after an empty file.
    EXPECT_EQ(groups.ContextNames(), (std::vector<std::wstring>{L"player", L"skill"}));
    EXPECT_EQ(groups.Context(L"player")->EntryCount(), 0u);
    EXPECT_TRUE(groups.Tabs().empty());
}
