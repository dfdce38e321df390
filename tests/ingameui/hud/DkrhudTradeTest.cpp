// `dkrhud trade-panel`, run as a person runs it in the sample content: a fresh panel's
// accept button, status, glows, delay and sound after one update with the given flags.
#include "WalkOutput.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Puts the verb ahead of the options, so each case lists only what follows `trade-panel`; an empty
// list still runs the verb, which the bad usage test relies on.
TestSupport::ProgramRun TradePanel(const std::vector<std::string>& options)
{
    std::vector<std::string> args{"trade-panel"};
    args.insert(args.end(), options.begin(), options.end());
    return TestSupport::RunProgram(TestSupport::BuildDir() / "tools" / "dkrhud" / "dkrhud", args,
                                   TestSupport::SourceDir() / "content" / "files");
}

// Expected in each `--removal` row below except the `--sell` one, where the sound field is "-".
const std::string kRemove = "Audio/Sound Effects/UI/Trade/RemoveItem.ogg";

TEST(DkrhudTrade, PrintsThePanelAfterOneUpdate)
{
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    // Neighbouring rows differ in few inputs, so a failure points at one rule. Going from flags 16
    // to 20 lights the first glow and turns the button into "Cancel Accept"; 28 lights both glows
    // and disables it as "Accepted!". Having viewed 2 of 3 partner items blocks accepting. A
    // removal counts down: "Accept (2)" at once, "Accept (1)" after 1.5, enabled again at 2.2.
    // With flags 24 the second glow outlasts the delay, now in the ordinary colour. The `--sell`
    // row has neither delay nor sound, and its 0 viewed of 2 does not block.
    const Case cases[] = {
        {{"--flags", "16", "--own", "1", "--partner", "1", "--viewed", "1"},
         "accept \"Accept\" enabled 1 status \"\" glow 0 0 colour 0x0500BA00 timer 0 sound -"},
        {{"--flags", "20", "--own", "1", "--partner", "1", "--viewed", "1"},
         "accept \"Cancel Accept\" enabled 1 status \"\" glow 1 0 colour 0x0500BA00 timer 0 sound -"},
        {{"--flags", "28", "--own", "60", "--partner", "60", "--viewed", "60"},
         "accept \"Accepted!\" enabled 0 status \"\" glow 1 1 colour 0x0500BA00 timer 0 sound -"},
        {{"--flags", "0", "--own", "1", "--partner", "0", "--viewed", "0"},
         "accept \"Accept\" enabled 0 status \"Not enough space to accept this trade\" glow 0 0 colour 0x0500BA00 "
         "timer 0 sound -"},
        {{"--flags", "16", "--own", "0", "--partner", "3", "--viewed", "2"},
         "accept \"Accept\" enabled 0 status \"Mouse over each item to enable accept\" glow 0 0 colour 0x0500BA00 "
         "timer 0 sound -"},
        {{"--flags", "16", "--own", "0", "--partner", "0", "--viewed", "0"},
         "accept \"Accept\" enabled 0 status \"\" glow 0 0 colour 0x0500BA00 timer 0 sound -"},
        {{"--flags", "16", "--own", "1", "--partner", "2", "--viewed", "2", "--removal"},
         "accept \"Accept (2)\" enabled 0 status \"\" glow 0 1 colour 0x05BA0000 timer 1 sound " + kRemove},
        {{"--flags", "16", "--own", "1", "--partner", "2", "--viewed", "2", "--removal", "--elapsed", "1.5"},
         "accept \"Accept (1)\" enabled 0 status \"\" glow 0 1 colour 0x05BA0000 timer 1 sound " + kRemove},
        {{"--flags", "16", "--own", "1", "--partner", "2", "--viewed", "2", "--removal", "--elapsed", "2.2"},
         "accept \"Accept\" enabled 1 status \"\" glow 0 0 colour 0x0500BA00 timer 0 sound " + kRemove},
        {{"--flags", "24", "--own", "1", "--partner", "2", "--viewed", "2", "--removal", "--elapsed", "2.2"},
         "accept \"Accept\" enabled 1 status \"\" glow 0 1 colour 0x0500BA00 timer 0 sound " + kRemove},
        {{"--sell", "--flags", "16", "--own", "1", "--partner", "2", "--viewed", "0", "--removal"},
         "accept \"Accept\" enabled 1 status \"\" glow 0 0 colour 0x0500BA00 timer 0 sound -"},
    };
    for (const Case& c : cases) {
        const TestSupport::ProgramRun run = TradePanel(c.args);
        EXPECT_EQ(run.status, 0) << c.out << run.err;
        // The whole output is compared, so an extra line fails as well as a wrong field.
        EXPECT_EQ(run.out, c.out + "\n");
    }
}

// The walk's trade steps: the server reports a trade the other player accepted, the
// client shows the trade window; its panel's cancel and the window's close (in the
// client's 1024 x 768 window) each ask the server to cancel that trade, which the server
// decodes. Malformed trade steps are named by their line.
TEST(DkrhudTrade, TheWalkReportsATradeAndDecodesTheCancels)
{
    TestSupport::TempDir dir;
    const std::string pack = (TestSupport::BuildDir() / "Content.dskp").string();
    // Each call writes its own text to the same walk.txt before the run, so the runs must follow
    // one another. The content comes from the pack named here, not from a content directory as in
    // TradePanel.
    const auto walk = [&](const std::string& text) {
        const std::filesystem::path script = dir.Path() / "walk.txt";
        TestSupport::WriteFileText(script, text);
        return TestSupport::RunProgram(TestSupport::BuildDir() / "tools" / "dkrhud" / "dkrhud",
                                       {"walk", "--pack", pack, "--script", script.string()});
    };
    // The two clicks are paired with two `await 70 4` steps, one for each cancel request. The 5
    // given to `trade` is the number that must come back in the requests.
    const TestSupport::ProgramRun run =
        walk("trade 5 19 Ada\nshown TradeWindow\nclick 227 385\nclick 272 282\nawait 70 4\nawait 70 4\n");
    // Fatal, because the checks below read the output of a completed walk.
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> shown = WalkOutput::ShownLists(run.out);
    // This loop passes on an empty list, so the count of three after it is what proves that the
    // window was shown at all. Together they say that it is still shown after the clicks.
    for (const std::string& list : shown) EXPECT_TRUE(WalkOutput::Shows(list, "TradeWindow")) << list;
    EXPECT_EQ(shown.size(), 3u) << run.out;
    const size_t first = run.out.find("server request 70 5\n");
    // Fatal because the next search starts at first + 1: with npos that would wrap to 0 and search
    // from the start again.
    ASSERT_NE(first, std::string::npos) << run.out;
    EXPECT_NE(run.out.find("server request 70 5\n", first + 1), std::string::npos) << run.out;

    // Each line is a near miss of a valid step: "trade 5 19" lacks the name, and "await 70 3"
    // differs from the accepted "await 70 4" only in its last number. Declaring `line` as a
    // std::string lets the literals be joined with + below.
    for (const std::string line : {"trade 5 x Ada", "trade 5 19", "trade -1 19 Ada", "await 256", "await 70 3",
                                   "await 70 4,x"}) {
        const TestSupport::ProgramRun refused = walk("wait 1\n" + line + "\n");
        EXPECT_EQ(refused.status, 1) << line;
        EXPECT_EQ(refused.err, "error: line 2: " + line + "\n");
    }
}

TEST(DkrhudTrade, BadUsageExitsTwo)
{
    // The limits sit right beside accepted values: 61 own items against the 60 accepted above, and
    // 2 viewed of 1 partner item. The other rows leave out required options, give negative or NaN
    // numbers, repeat `--removal` or use an unknown option.
    const std::vector<std::string> bad[] = {
        {},
        {"--flags", "16", "--own", "1", "--partner", "1"},
        {"--flags", "16", "--own", "61", "--partner", "0", "--viewed", "0"},
        {"--flags", "16", "--own", "1", "--partner", "1", "--viewed", "2"},
        {"--flags", "-1", "--own", "1", "--partner", "1", "--viewed", "1"},
        {"--flags", "16", "--own", "1", "--partner", "1", "--viewed", "1", "--elapsed", "-1"},
        {"--flags", "16", "--own", "1", "--partner", "1", "--viewed", "1", "--elapsed", "nan"},
        {"--flags", "16", "--own", "1", "--partner", "1", "--viewed", "1", "--removal", "--removal"},
        {"--flags", "16", "--own", "1", "--partner", "1", "--viewed", "1", "--colour", "1"},
    };
    for (const auto& args : bad) {
        const TestSupport::ProgramRun run = TradePanel(args);
        // Status 2 sets bad usage apart from the 1 that a malformed walk script gives. The
        // argument count in the message only helps to find the row.
        EXPECT_EQ(run.status, 2) << args.size();
        EXPECT_TRUE(run.out.empty());
        EXPECT_NE(run.err.find("usage: dkrhud"), std::string::npos);
    }
}

}  // namespace
