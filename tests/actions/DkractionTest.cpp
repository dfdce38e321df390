// The action tool, run as people run it.
#include <gtest/gtest.h>

#include "actions/ActionRegistration.h"
#include "support/TestSupport.h"

#include <cstdio>

namespace {

// Runs the dkraction tool through TestSupport::RunTool and compares its exit status, standard
// output and error text with exact expectations. Each test is a table of argument lists walked by
// one loop, so a new case is usually one more row. Expected ids are computed with the library's
// own NameId16, while class names, flags, costs and hands are spelled out. Status 0 means success,
// 1 a name that is not registered, and 2 bad usage.
TEST(Dkraction, ListsTheRegistrationTableInOrder)
{
    std::string expected;
    for (const Actions::ActionRegistration& row : Actions::ActionRegistrations()) {
        // Eight bytes hold the four hex digits of a 16-bit id and the terminator with room to
        // spare.
        char id[8], type[8];
        std::snprintf(id, sizeof id, "%04x", Actions::NameId16(row.name));
        std::snprintf(type, sizeof type, "%04x", Actions::NameId16(Actions::CarriedTypeName(row.name)));
        expected += std::string(row.name) + '\t' + std::to_string(row.kind) + '\t' + row.className + '\t' + id +
                    '\t' + type + '\n';
    }
    const auto run = TestSupport::RunTool("dkraction", {"list"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, expected);
    // Puncture's rows carry Melee's type.
    char line[64];
    // The loop above takes its text from the same table the tool lists, so a wrong row would agree
    // with itself. This line pins one row by hand.
    std::snprintf(line, sizeof line, "Puncture\t1\tMeleeStrike\t%04x\t%04x\n", Actions::NameId16("Puncture"),
                  Actions::NameId16("Melee"));
    EXPECT_NE(run.out.find(line), std::string::npos);
}

TEST(Dkraction, MakesARegisteredActionAndShowsWhatItsFactorySet)
{
    // Turns a name into the four-digit form the tool prints, so the expected lines stay right if
    // the hash behind NameId16 changes.
    auto hex = [](const char* name) {
        char id[8];
        std::snprintf(id, sizeof id, "%04x", Actions::NameId16(name));
        return std::string(id);
    };
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    const Case cases[] = {
        {{"make", "Emerge2", "0"},
         "class=Emerge type=" + hex("Emerge") +
             " animation_kind=36 collision_flags=- main_hand=- side_flag=- firing=- base_radius=-\n"},
        {{"make", "SeaWitchWave", "1"},
         "class=SeaWitchWave type=" + hex("SeaWitchWave") +
             " animation_kind=- collision_flags=5 main_hand=- side_flag=- firing=- base_radius=-\n"},
        {{"make", "RangedDemonFemaleProjectile", "0"},
         "class=RangedDemonFemaleProjectile type=" + hex("RangedDemonFemaleProjectile") +
             " animation_kind=- collision_flags=1 main_hand=1 side_flag=1 firing=- base_radius=-\n"},
        {{"make", "Fireball", "0"},
         "class=Fireball type=" + hex("Fireball") +
             " animation_kind=- collision_flags=1 main_hand=- side_flag=- firing=- base_radius=8\n"},
        {{"make", "ShadowProjectiles", "0"},
         "class=ShadowProjectiles type=" + hex("ShadowProjectiles") +
             " animation_kind=- collision_flags=1 main_hand=- side_flag=- firing=1 base_radius=-\n"},
        {{"make", "DoNothing", "1"},
         "class=DoNothing type=" + hex("DoNothing") +
             " animation_kind=- collision_flags=- main_hand=- side_flag=- firing=- base_radius=-\n"},
    };
    for (const Case& c : cases) {
        const auto run = TestSupport::RunTool("dkraction", c.args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.out) << c.args[1];
    }
    // Puncture shot from a bow is the ranged attack, under Melee's type; Frenzy's bow side
    // is a class of its own.
    const auto shot = TestSupport::RunTool("dkraction", {"make", "Puncture", "1"});
    EXPECT_EQ(shot.status, 0) << shot.err;
    const std::string ranged = "class=RangedAttack type=" + hex("Melee") + " animation_kind=- collision_flags=1";
    // rfind with position 0 can match only at the start, which makes this a prefix check: the
    // fields after main_hand are left open.
    EXPECT_EQ(shot.out.rfind(ranged + " main_hand=1", 0), 0u) << shot.out;
    const auto frenzy = TestSupport::RunTool("dkraction", {"make", "Frenzy", "1"});
    const std::string frenzyShot = "class=RangedFrenzy type=" + hex("Frenzy") + " animation_kind=- collision_flags=1";
    EXPECT_EQ(frenzy.out.rfind(frenzyShot + " main_hand=1", 0), 0u) << frenzy.out;
    // A well-formed command with an unknown name gives status 1 and no output, unlike the
    // malformed ones below, which give 2.
    const auto unregistered = TestSupport::RunTool("dkraction", {"make", "NoSuchAction", "0"});
    EXPECT_EQ(unregistered.status, 1);
    EXPECT_TRUE(unregistered.out.empty());
    // Melee has no row for both sides: side 0 is the strike's.
    EXPECT_EQ(TestSupport::RunTool("dkraction", {"make", "Melee", "0"}).out.rfind("class=MeleeStrike ", 0), 0u);
}

TEST(Dkraction, CostsAndHands)
{
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    const std::vector<std::string> pools = {"--life", "40", "--mana", "10", "--max-life", "50", "--max-mana", "123"};
    // Takes the head by value and extends that copy, so the shared pools stay unchanged. The tail
    // goes last, which puts stats such as 796=30 after the pool options.
    auto with = [&](std::vector<std::string> head, std::vector<std::string> tail = {}) {
        head.insert(head.end(), pools.begin(), pools.end());
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    // Stat 796 is a percentage on the cost: 10 with 30 becomes 13, more than the 10 mana held, so
    // nothing is taken and 10 is left. With -30 it becomes 7 and leaves 3. In the life rows 10
    // comes off the 40 life, leaving 30. For hands, the second number is how many are printed, and
    // going from 10 to 11 in the first swaps which hand starts.
    const Case cases[] = {
        {with({"cost", "10"}), "cost=10 pool=mana payable=1 left=0\n"},
        {with({"cost", "10"}, {"796=30"}), "cost=13 pool=mana payable=0 left=10\n"},
        {with({"cost", "10"}, {"796=-30"}), "cost=7 pool=mana payable=1 left=3\n"},
        {with({"cost", "10"}, {"796=-100"}), "cost=0 pool=mana payable=1 left=10\n"},
        {with({"cost", "20", "--types", "17"}, {"869=1"}), "cost=10 pool=life payable=1 left=30\n"},
        {with({"cost", "10"}, {"--owner", "869=1"}), "cost=10 pool=life payable=1 left=30\n"},
        {with({"cost", "10"}, {"--owner", "884=1"}), "cost=0 pool=mana payable=1 left=10\n"},
        {{"hands", "10", "3", "3", "5"}, "main off main\n"},
        {{"hands", "11", "3", "3", "5"}, "off main off\n"},
        {{"hands", "11", "3", "3", "27"}, "main main main\n"},
        {{"hands", "11", "2", "3", "5", "--types", "7"}, "main main\n"},
        {{"hands", "10", "2", "3", "5", "--weapons", "5,6"}, "off off\n"},
    };
    for (const Case& c : cases) {
        const auto run = TestSupport::RunTool("dkraction", c.args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.out) << c.args[0] << ' ' << c.args[1];
    }
}

TEST(Dkraction, BadUsageExitsWithTwo)
{
    // Each row breaks one rule: no verb, an unknown verb, too many or too few arguments, a side
    // other than 0 or 1, a missing pool, a cost that is no number, a stat without its value, an
    // option without its list, or a list with an empty item.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"fly"},
        {"list", "extra"},
        {"make", "Emerge"},
        {"make", "Emerge", "2"},
        {"cost", "10", "--life", "1", "--mana", "1", "--max-life", "1"},  // a pool missing
        {"cost", "x", "--life", "1", "--mana", "1", "--max-life", "1", "--max-mana", "1"},
        {"cost", "10", "--life", "1", "--mana", "1", "--max-life", "1", "--max-mana", "1", "796"},
        {"hands", "10", "3", "3"},
        {"hands", "10", "3", "3", "5", "--weapons"},
        {"hands", "10", "3", "3", "5", "--types", "1,,2"},
    };
    for (const auto& args : cases) {
        const auto run = TestSupport::RunTool("dkraction", args);
        // The first case has no arguments at all, so args[0] may be read only after the empty
        // check.
        EXPECT_EQ(run.status, 2) << (args.empty() ? "" : args[0]);
        EXPECT_TRUE(run.out.empty());
        EXPECT_NE(run.err.find("usage: dkraction"), std::string::npos);
    }
}

}  // namespace
