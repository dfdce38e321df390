// The HUD tool's verbs over the in-game windows and overlays, run as a person runs them.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Runs without a content directory, unlike RunInstances below: the verbs tested through it take
// their input from the arguments alone. The path is built once, on the first call.
TestSupport::ProgramRun RunDkrhud(const std::vector<std::string>& args)
{
    static const std::filesystem::path program = TestSupport::BuildDir() / "tools" / "dkrhud" / "dkrhud";
    return TestSupport::RunProgram(program, args);
}

// Kept as its own string because a hex escape takes in every hex digit after it: written inline
// before "day", the "da" would become part of the escape.
const std::string kNb = "\xC2\xA0";  // a no-break space in UTF-8

// The target of the report cases: bytes 0x00 to 0x1f.
std::string TargetHex()
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    // The high four bits come first, then the low four: 26 gives "1a". The 32 bytes make 64
    // digits.
    for (int i = 0; i < 32; ++i) hex += {digits[i >> 4], digits[i & 15]};
    return hex;
}

// The same 32 bytes as TargetHex, as the report verb prints them. Each byte has its space in
// front, so the result fits straight between "6c" and the next " 03". In the report rows there
// follow the type less one (4 gives 03), the number of characters in two bytes, high byte first,
// and the text as UTF-16 with the low byte first: "hi" is 00 02 68 00 69 00.
std::string TargetBytes()
{
    std::string spaced;
    static const char digits[] = "0123456789abcdef";
    // Starting from a std::string makes each + append a character; adding two chars would give an
    // int.
    for (int i = 0; i < 32; ++i) spaced += std::string(" ") + digits[i >> 4] + digits[i & 15];
    return spaced;
}

class DkrhudWindows : public ::testing::Test {
protected:
    // The program inherits the zone: the creation times are told in UTC.
    void SetUp() override
    {
        const char* zone = std::getenv("TZ");
        hadZone_ = zone != nullptr;
        // Copied before setenv is called, since that may invalidate the pointer from getenv.
        if (hadZone_) saved_ = zone;
        setenv("TZ", "UTC", 1);
    }
    void TearDown() override
    {
        // A zone that was not set is removed again rather than set to empty, so later tests in
        // this process see the environment as it was.
        if (hadZone_) setenv("TZ", saved_.c_str(), 1);
        else unsetenv("TZ");
    }

private:
    std::string saved_;
    bool hadZone_ = false;
};

}  // namespace

TEST_F(DkrhudWindows, PrintsTheTextsAndNumbers)
{
    // The art arguments shared by the shield rows, so that those rows differ only in their three
    // leading numbers.
    const std::vector<std::string> shieldArt{"--images", "200x315,210x315,220x315,230x315", "--trim", "100x20",
                                             "--pct", "0.5,0.6,0.7,0.8", "--overlap", "4", "10", "2"};
    // Takes the numbers by value and builds the whole command around them: the verb in front, the
    // art behind. The first number is measured against the second: 50 of 100 shows the lower half
    // of a 315 high picture, from 157.5 down. The second against the third picks the picture: 100
    // of 1000 gives Shield0, 500 of 1000 gives Shield3. A second number of 0 leaves the display
    // unchanged.
    const auto shield = [&](std::vector<std::string> pools) {
        pools.insert(pools.begin(), "shield");
        pools.insert(pools.end(), shieldArt.begin(), shieldArt.end());
        return pools;
    };
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    // The time rows sit on the unit limits: 60 stays in seconds and 3600 in minutes, so a larger
    // unit starts only above its own length. 90061 is a day, an hour, a minute and a second; only
    // the first two are told, and an ordinary space stays at the end. A frame time of 16.6 gives
    // 1000 / 16.6, about 60.2, told as 60, while 0 gives 0 instead of a division. In the vote rows
    // a stat value above zero gains a plus sign, and without a stat or points the text falls back
    // to "+0 nothing".
    const Case cases[] = {
        {{"timeleft", "510"}, "8" + kNb + "minutes 30" + kNb + "seconds\n"},
        {{"timeleft", "3600"}, "60" + kNb + "minutes 0" + kNb + "seconds\n"},
        {{"timeleft", "60"}, "60" + kNb + "seconds\n"},
        {{"timeleft", "90061"}, "1" + kNb + "day 1" + kNb + "hour \n"},
        {{"created", "1363269909", "1363276800"}, "Today at 14:05:09\n"},
        {{"created", "1356739199", "1363276800"}, "28 December 2012, 23:59:59\n"},
        {{"fps", "16.6"}, "fps 60\n"},
        {{"fps", "0"}, "fps 0\n"},
        // Half full: the trim at the orb's centre line has the trim art's full height.
        {shield({"50", "100", "1000"}),
         "image Shield0 src 0.000 157.500 200.000 315.000 shield 119.000 157.500 trim 270.000 139.500 50.000 20.000\n"},
        // Half of life: the largest picture; above the maximum: full.
        {shield({"900", "500", "1000"}),
         "image Shield3 src 0.000 0.000 230.000 315.000 shield 89.000 0.000 trim 85.500 -18.000 80.000 0.000\n"},
        {shield({"5", "0", "1000"}), "unchanged\n"},
        {{"vote-text", "Skip the boss for %d %s?", "--points", "1"}, "Skip the boss for 1 Passive Skill Points?\n"},
        {{"vote-text", "Take %d %s", "--points", "0", "--stat", "12", "1", "more damage"}, "Take +12% more damage\n"},
        {{"vote-text", "Run %d %s", "--points", "0", "--stat", "-5", "5", "faster"}, "Run -5% faster\n"},
        {{"vote-text", "Take %d %s", "--points", "0", "--stat", "0", "0", "life"}, "Take 0 life\n"},
        {{"vote-text", "Take %d %s", "--points", "0"}, "Take +0 nothing\n"},
        {{"vote-text", "Take %d %s", "--none"}, "Take +0 nothing\n"},
        {{"vote-text", "No placeholders", "--points", "3"}, "No placeholders\n"},
        {{"report", "4", "hi", TargetHex()}, "6c" + TargetBytes() + " 03 00 02 68 00 69 00\n"},
        {{"report", "1", "", TargetHex()}, "6c" + TargetBytes() + " 00 00 00\n"},
        // The explanation goes as the window sends it: without the white space around it.
        {{"report", "3", "   ", TargetHex()}, "6c" + TargetBytes() + " 02 00 00\n"},
        {{"report", "4", "\t hi \n", TargetHex()}, "6c" + TargetBytes() + " 03 00 02 68 00 69 00\n"},
        {{"report", "4", " h i ", TargetHex()}, "6c" + TargetBytes() + " 03 00 03 68 00 20 00 69 00\n"},
        {{"report", "2", "<b>{x}", TargetHex()},
         "6c" + TargetBytes() + " 01 00 06 3c 00 62 00 3e 00 7b 00 78 00 7d 00\n"},
    };
    for (const Case& c : cases) {
        const TestSupport::ProgramRun run = RunDkrhud(c.args);
        EXPECT_EQ(run.status, 0) << c.args[0] << " " << run.err;
        // Reading args[1] needs at least two arguments in each row, which holds for the table
        // above.
        EXPECT_EQ(run.out, c.out) << c.args[0] << " " << c.args[1];
    }
}

TEST_F(DkrhudWindows, RefusesBadUsageAndMalformedArguments)
{
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    // Status 2 stands for a wrong number or shape of arguments, 1 for a well-formed command whose
    // value is refused. Report types 0 and 5 lie just outside the accepted 1 to 4. The 64 letters
    // g have the right length for a target, so that row tests the digits alone, while "abcd" tests
    // the length.
    const Case cases[] = {
        {{"timeleft"}, 2},
        {{"created", "1"}, 2},
        {{"fps", "1", "2"}, 2},
        {{"shield", "1", "2", "3"}, 2},
        {{"vote-text", "Q"}, 2},
        {{"vote-text", "Q", "--points"}, 2},
        {{"report", "1", "x"}, 2},
        {{"timeleft", "soon"}, 1},
        {{"fps", "nan"}, 1},
        {{"created", "x", "0"}, 1},
        {{"report", "0", "x", TargetHex()}, 1},  // "Choose a type..." is no abuse type
        {{"report", "5", "x", TargetHex()}, 1},
        {{"report", "1", "x", "abcd"}, 1},
        {{"report", "1", "x", std::string(64, 'g')}, 1},
    };
    for (const Case& c : cases) {
        const TestSupport::ProgramRun run = RunDkrhud(c.args);
        EXPECT_EQ(run.status, c.status) << c.args[0] << " " << c.args.size();
        // A refused command must leave standard output empty and explain itself on standard error.
        EXPECT_TRUE(run.out.empty()) << c.args[0];
        EXPECT_FALSE(run.err.empty()) << c.args[0];
    }
}


namespace {

// Message 67 for area hash 7: an empty instance closing in 510 s, one with two players
// and an empty one on a realm without a row, made at fixed distances before `now`. The
// sample content's one realm is "Loopback".
struct InstanceListBytes {
    // The header is fixed: 43 is 67 in hex, and the closing 03 matches the three Entry calls in
    // ThreeInstances. Adding or dropping an entry means changing it too.
    std::string hex = "43" "00000007" "00" "03";
    // Appends one instance. The creation time goes low byte first, but the delay and the name
    // lengths go high byte first. A delay of 510 on realm 1 with no players ends in 000001fe 01
    // 00.
    void Entry(int64_t created, uint32_t delay, uint8_t realm, const std::vector<std::string>& players)
    {
        char part[64];
        for (int i = 0; i < 8; ++i) {
            // The cast to unsigned comes before the shift, so each step takes out one plain byte,
            // the lowest first.
            std::snprintf(part, sizeof part, "%02x", unsigned((uint64_t(created) >> (8 * i)) & 0xFF));
            hex += part;
        }
        std::snprintf(part, sizeof part, "%08x%02x%02x", delay, realm, unsigned(players.size()));
        hex += part;
        for (const std::string& player : players) {
            // The length counts characters, not bytes: "Bo" becomes 0002 and then 42 00 6f 00.
            std::snprintf(part, sizeof part, "%04x", unsigned(player.size()));
            hex += part;
            for (char c : player) {
                // Each char is widened to two bytes by a zero high byte, which is right for ASCII
                // names only.
                std::snprintf(part, sizeof part, "%02x00", unsigned(c));
                hex += part;
            }
        }
    }
};

constexpr int64_t kToolNow = 1363276800;  // 14 March 2013, 16:00 UTC

// The order here is the order of the rows expected below. The ages reach three forms of the
// creation time: the same day, a weekday for three days ago, and a date for forty days ago.
std::string ThreeInstances()
{
    InstanceListBytes bytes;
    bytes.Entry(kToolNow - 6891, 510, 1, {});
    bytes.Entry(kToolNow - 3 * 86400, 600, 1, {"Anna", "Bo"});
    bytes.Entry(kToolNow - 40 * 86400, 42, 0, {});
    return bytes.hex;
}

// Passes the sample content directory as well, since the realm name printed in the rows comes from
// there.
TestSupport::ProgramRun RunInstances(const std::vector<std::string>& args)
{
    static const std::filesystem::path program = TestSupport::BuildDir() / "tools" / "dkrhud" / "dkrhud";
    return TestSupport::RunProgram(program, args, TestSupport::SourceDir() / "content/files");
}

}  // namespace

TEST_F(DkrhudWindows, InstancesFillsTheWindowFromAWholeMessage)
{
    // Handed to the tool through `--now`, so the expected times do not depend on the clock.
    const std::string now = std::to_string(kToolNow);
    // The doubled backslash expects a backslash and an n in the output: the line break inside the
    // text is printed escaped, which keeps the description on one line.
    const std::string description =
        "description You are about to enter area \"Fields\"\\nChoose an instance to enter below.\n";
    // Made 6891 s, three days and forty days before now; occupied: no countdown.
    const std::string rows = "row 0 enter|None|8" + kNb + "minutes 30" + kNb +
                             "seconds|Today at 14:05:09|Loopback|0x64090909\n"
                             "row 1 enter|Anna, Bo|-|Mon at 16:00:00|Loopback|0x64181818\n"
                             "row 2 enter|None|42" + kNb + "seconds|02 February, 16:00:00|-|0x64090909\n";
    // Takes index 3, after the three instances of the message, and is expected only with `--town
    // 0`.
    const std::string newRow =
        "row 3 new|This option will put you in a new instance of Fields|Instances stay open for 8-15 "
        "minutes|-|-|0x50F2AB0A\n";
    struct Case {
        const char* town;
        std::string out;
    };
    // The message is the same in both cases, so the row for a new instance is the only difference
    // the town flag may make.
    const Case cases[] = {{"0", description + rows + newRow}, {"1", description + rows}};
    for (const Case& c : cases) {
        const TestSupport::ProgramRun run =
            RunInstances({"instances", "--area", "Fields", "--town", c.town, "--now", now, ThreeInstances()});
        EXPECT_EQ(run.status, 0) << c.town << " " << run.err;
        EXPECT_EQ(run.out, c.out) << c.town;
    }
}

TEST_F(DkrhudWindows, InstancesRefusesCutAndMalformedMessagesAndBadUsage)
{
    const std::string now = std::to_string(kToolNow);
    // The broken messages are made from this valid one, so each has a single fault.
    const std::string whole = ThreeInstances();
    struct Case {
        std::vector<std::string> args;
        int status;
        // Empty means that nothing at all may be printed.
        std::string out;  // the start of what is printed
    };
    // The first five rows are hex that does not form one whole message: a last byte cut off, a
    // header cut short, another message number, one byte too many, and nothing. They report "error
    // " on standard output. "4g" and "soon" also give 1 but print nothing there. The last three
    // are usage errors with 2: a town other than 0 or 1, a missing `--now`, and the options in
    // another order.
    const Case cases[] = {
        {{"instances", "--area", "Fields", "--town", "0", "--now", now, whole.substr(0, whole.size() - 2)}, 1,
         "error "},
        {{"instances", "--area", "Fields", "--town", "0", "--now", now, "43000000"}, 1, "error "},
        {{"instances", "--area", "Fields", "--town", "0", "--now", now, "44" + whole.substr(2)}, 1, "error "},
        {{"instances", "--area", "Fields", "--town", "0", "--now", now, whole + "00"}, 1, "error "},
        {{"instances", "--area", "Fields", "--town", "0", "--now", now, ""}, 1, "error "},
        {{"instances", "--area", "Fields", "--town", "0", "--now", now, "4g"}, 1, ""},
        {{"instances", "--area", "Fields", "--town", "0", "--now", "soon", whole}, 1, ""},
        {{"instances", "--area", "Fields", "--town", "2", "--now", now, whole}, 2, ""},
        {{"instances", "--area", "Fields", "--town", "0", whole}, 2, ""},
        {{"instances", "--town", "0", "--area", "Fields", "--now", now, whole}, 2, ""},
    };
    for (const Case& c : cases) {
        const TestSupport::ProgramRun run = RunInstances(c.args);
        EXPECT_EQ(run.status, c.status) << c.args.back();
        // Compares only as many characters as the row gives, leaving the wording after "error "
        // free. An empty expectation would match any output here, hence the separate check that
        // follows.
        EXPECT_EQ(run.out.substr(0, c.out.size()), c.out) << c.args.back();
        if (c.out.empty()) {
            EXPECT_TRUE(run.out.empty()) << c.args.back();
        }
        // Text on standard error is required only for usage errors; the rows with status 1 make no
        // claim about it.
        if (c.status == 2) {
            EXPECT_FALSE(run.err.empty()) << c.args.back();
        }
    }
}
