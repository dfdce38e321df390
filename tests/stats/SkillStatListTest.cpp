/*
 * Checks how the text of a skill stat list becomes sorted lists and texts by key, and how a stat
 * source is put into words. The fixture writes each text to a file of its own and loads it through
 * the resource manager, and the error cases take the same path and compare the name and message
 * they get back. The phrase cases need no files: they ask one describer that has a name table and
 * one that has none.
 */
#include "DescriptionFixture.h"
#include "Resource/Exception.h"
#include "stats/SkillStatList.h"
#include "stats/StatSources.h"

using Names = std::vector<std::wstring>;

namespace {

class SkillStatLists : public StatsTesting::FileFixture {
protected:
    Stats::SkillStatListHandle Load(const std::wstring& text)
    {
        // A name of its own each time: the manager keeps what it loaded under its name.
        const std::string name = "f" + std::to_string(loads_++) + ".txt";
        Write(name, text);
        return Stats::LoadSkillStatList(std::wstring(name.begin(), name.end()), manager_);
    }
    // Starts at 0 in each test, because gtest builds a new fixture object per test. The Errors
    // cases rely on this: their first two rows expect f0.txt and f1.txt by position, so a row put
    // before them shifts those names.
    int loads_ = 0;
    std::pair<std::wstring, std::wstring> Error(const std::wstring& text)
    {
        return ErrorOf([&] { Load(text); });
    }
};

}  // namespace

TEST_F(SkillStatLists, GroupsEntriesAndDefaults)
{
    const auto list = Load(L"group g { b a a }\r\n"
                           L"Fireball \"Fire text\" { $g c }\r\n"
                           L"Cleave \"Cleave text\" { z y $g\r\n"
                           L"Late \"late\" { x");
    // $g is replaced by the words of the group, here b a a, and the result is sorted with repeats
    // dropped: b a a c gives a, b, c.
    EXPECT_EQ(list->ListFor(L"Fireball"), (Names{L"a", L"b", L"c"}));
    EXPECT_EQ(list->TextFor(L"Fireball"), L"Fire text");
    // The first entry supplies the defaults; a missing "}" ends the list at the end of
    // the file (here it runs on over the next entry's words).
    EXPECT_EQ(list->DefaultList(), (Names{L"a", L"b", L"c"}));
    EXPECT_EQ(list->TextFor(L"Unknown"), L"Fire text");
    // Words sort by character code: the quote mark, then capitals, then small letters, then "{".
    // The quoted word keeps its quotes, and Late never becomes an entry of its own.
    EXPECT_EQ(list->ListFor(L"Cleave"), (Names{L"\"late\"", L"Late", L"a", L"b", L"x", L"y", L"z", L"{"}));

    const auto empty = Load(L"");
    EXPECT_TRUE(empty->Lists().empty());
    EXPECT_TRUE(empty->DefaultText().empty());
    EXPECT_TRUE(empty->DefaultList().empty());
}

TEST_F(SkillStatLists, Errors)
{
    struct Case {
        const wchar_t* text;
        const wchar_t* name;
        const wchar_t* message;
    };
    // The last two rows expect an empty name, so these errors carry only a message. The last one
    // also shows that a group has to be defined before the entry that uses it.
    const Case cases[] = {
        {L"Key unquoted { a }", L"f0.txt", L"SkillStatList file is improperly formatted."},
        {L"Key", L"f1.txt", L"SkillStatList file is improperly formatted."},
        {L"Key \"text\" a }", L"", L"Encountered undexpected \"a\""},
        {L"Key \"text\" { $later }\r\ngroup later { a }", L"", L"The stat group \"later\" is not defined."},
    };
    for (const Case& c : cases) {
        const auto [name, message] = Error(c.text);
        EXPECT_EQ(name, c.name) << Platform::Utf8FromWide(c.text);
        EXPECT_EQ(message, c.message) << Platform::Utf8FromWide(c.text);
    }
    try {
        Stats::LoadSkillStatList(L"absent.txt", manager_);
        ADD_FAILURE();
    } catch (const Resource::Exception& e) {
        EXPECT_EQ(e.Details(), L"Couldn't open file");
    }
}

namespace {

// Knows only buff 7 and passive skill 3, so that another id, such as buff 8, reaches the
// placeholder even with names present.
class Names2 : public Stats::StatSourceNames {
public:
    std::optional<std::wstring> BuffName(uint32_t id) const override
    {
        return id == 7 ? std::optional<std::wstring>(L"Haste") : std::nullopt;
    }
    std::optional<std::wstring> PassiveSkillName(uint32_t id) const override
    {
        return id == 3 ? std::optional<std::wstring>(L"Iron Grip") : std::nullopt;
    }
};

}  // namespace

TEST(StatSources, Phrases)
{
    struct Case {
        int32_t kind;
        uint32_t value;
        const wchar_t* withNames;
        const wchar_t* without;
    };
    // For kind 1 the value picks the wording: 0 is carried, 2 is wielded, 10 is worn, 12 fills
    // neither gap and leaves the blanks, and 24 gives no phrase at all.
    const Case cases[] = {
        {0, 0, L"your base stats", L"your base stats"},
        {1, 0, L"an item in you are carrying", L"an item in you are carrying"},
        {1, 10, L"the Belt you are wearing", L"the Belt you are wearing"},
        {1, 2, L"the Main-hand Weapon you are wielding", L"the Main-hand Weapon you are wielding"},
        {1, 12, L"the  you are ", L"the  you are "},
        {1, 24, L"", L""},
        {2, 7, L"the Haste buff", L"the <unknown buff> buff"},
        {2, 8, L"the <unknown buff> buff", L"the <unknown buff> buff"},
        {3, 3, L"your Iron Grip passive skill", L"your <unknown skill> passive skill"},
        {4, 9, L"you being a monster", L"you being a monster"},
        {5, 0, L"current counters", L"current counters"},
        {7, 0, L"", L""},
        {15, 0, L"", L""},
        {-1, 0, L"", L""},
    };
    const Names2 names;
    const Stats::StatSourceDescriber described(&names), bare;
    for (const Case& c : cases) {
        EXPECT_EQ(described.DescribeStatSource({c.kind, c.value}), c.withNames) << c.kind << " " << c.value;
        EXPECT_EQ(bare.DescribeStatSource({c.kind, c.value}), c.without) << c.kind << " " << c.value;
    }
}
