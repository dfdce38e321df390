// The HUD tool, run as a person runs it: its lines, exit status and errors.
#include "WalkOutput.h"
#include "platform/gfx/Png.h"
#include "support/GoldenPicture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <filesystem>
#include <string>
#include <vector>

namespace {

TestSupport::ProgramRun Dkrhud(const std::vector<std::string>& args)
{
    static const std::filesystem::path program = TestSupport::BuildDir() / "tools" / "dkrhud" / "dkrhud";
    return TestSupport::RunProgram(program, args);
}

}  // namespace

TEST(Dkrhud, PrintsOneLinePerQuery)
{
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    const Case cases[] = {
        {{"orb", "101", "0", "50", "40", "200", "100"}, "orb 51 50 51 "},
        {{"orb", "100", "0", "0", "50", "200", "100"}, "orb 0 100 0 0 0.5 100 - - -\n"},
        {{"orb", "100", "0", "50", "10", "315", "120"}, "orb 50 50 50 0.5 0.2 283.5 195 154.5 120\n"},
        {{"timer", "59.5", "0.2", "125", "inf"}, "timer 1:00\ntimer 0:01\ntimer 2:06\ntimer none\n"},
    };
    for (const Case& c : cases) {
        const TestSupport::ProgramRun run = Dkrhud(c.args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out.substr(0, c.out.size()), c.out) << c.args[0];
    }
}

TEST(Dkrhud, ReadsALevelTableFromAFile)
{
    TestSupport::TempDir dir;
    const std::filesystem::path file = dir / "levels.txt";
    std::string text;
    for (int i = 0; i < 100; ++i) text += std::to_string(i * 1000) + "\n";
    TestSupport::WriteFileBytes(file, std::vector<uint8_t>(text.begin(), text.end()));
    const TestSupport::ProgramRun run = Dkrhud({"exp", "1500", "1005", "99500", "--levels", file.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "exp 2 1000 2000 50\nexp 2 1000 2000 <1\nexp 100 99000 0 0\n");

    // A table one line short is refused by name.
    text = text.substr(0, text.rfind('\n', text.size() - 2) + 1);
    TestSupport::WriteFileBytes(file, std::vector<uint8_t>(text.begin(), text.end()));
    const TestSupport::ProgramRun shortRun = Dkrhud({"exp", "1500", "--levels", file.string()});
    EXPECT_EQ(shortRun.status, 1);
    EXPECT_EQ(shortRun.err, "error: " + file.string() + "\n");
}

TEST(Dkrhud, RefusesMalformedArgumentsAndBadUsage)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {{"orb", "100", "x", "0", "0", "10", "10"}, 1, "error: x\n"},
        {{"orb", "100", "0", "0", "0", "nan", "10"}, 1, "error: nan\n"},
        {{"timer", "1:00"}, 1, "error: 1:00\n"},
        {{"exp", "-5", "--levels", "none.txt"}, 1, "error: -5\n"},
        {{"orb", "100"}, 2, ""},
        {{"timer"}, 2, ""},
        {{"exp", "--levels"}, 2, ""},
        {{"colour"}, 2, ""},
        {{}, 2, ""},
    };
    for (const Case& c : cases) {
        const TestSupport::ProgramRun run = Dkrhud(c.args);
        EXPECT_EQ(run.status, c.status) << (c.args.empty() ? "" : c.args[0]);
        if (c.status == 1) EXPECT_EQ(run.err, c.err);
        else EXPECT_NE(run.err.find("usage: dkrhud"), std::string::npos);
        EXPECT_TRUE(run.out.empty());
    }
}

// The scenes drawn by the gl backend match their golden pictures: the orbs at three fills,
// the bottom bar of orbs, flask bar and experience bar, the play scene (ground item
// labels in their rarity colours with their sockets, one counting down its allocation, moved apart, two party frames, the large map's area block and modifiers, two notices),
// the confirmation window centred over the in-game UI's dimmed backdrop, the stash
// open with its companion inventory and a tab's name and colour being edited, the PvP timer with its pips above the match list,
// the open chat with lines of five channels, a moderator's line, an item link and a line
// being typed, the instance manager with three instances and the "New" row, a vote
// of three voters, act 1's world map (pins in every state, a quest's routes, a
// blockage, a location's card), the whole trade window counting down "Accept (1)" under
// the partner's offer glowing red after a removal, the passive skill screen at two
// zooms, the party tab of a public party's leader, and the public parties with the
// watched one open.
TEST(Dkrhud, ScenesMatchTheirGoldenPictures)
{
    TestSupport::TempDir dir;
    const char* before = std::getenv("DUSKREACH_PLATFORM");
    const std::string saved = before ? before : "";
    setenv("DUSKREACH_PLATFORM", "gl", 1);
    // Each scene at the default size; the in-game UI in play, in the game's own units, at
    // two window sizes too: the orbs full under the energy shield, the flask bar with two
    // flasks, the skills bar with the hero's two skills' icons on Q and W, the minion
    // frames (one minion's life bar, three minions' number), the menu buttons with the
    // points notice above them, and the experience bar, beside the open character panel
    // (the hero's attributes and pools) and inventory; the chat raised above them, the line
    // the server sent back shown as it came ("<b>{ready}" as characters) over the line
    // being typed on Global. The same HUD alone with the two party frames and the large
    // map's area block naming the league, the closed chat's line over the world; and with
    // the passive panel open on the hero's graph.
    struct Scene {
        std::string name, size;
    };
    std::vector<Scene> scenes;
    for (const char* scene : {"orbs", "bottom-bar", "play", "confirmation", "stash", "pvp", "chat", "instances", "vote",
                              "social", "world", "trade", "passive", "passive-far", "party", "public-parties"})
        scenes.push_back({scene, ""});
    for (const char* scene : {"ingame", "ingame-hud", "ingame-passive"})
        for (const char* size : {"1024x768", "1920x1080"}) scenes.push_back({scene, size});
    // The short question of dropping a socketed item keeps both its buttons in its box.
    for (const char* size : {"1024x768", "800x600"}) scenes.push_back({"drop", size});
    // The pop-up of the skill beside the mana orb stays on the screen.
    for (const char* size : {"1024x768", "800x600"}) scenes.push_back({"ingame-skill", size});
    for (const Scene& scene : scenes) {
        const std::string name = scene.size.empty() ? scene.name : scene.name + "-" + scene.size;
        const auto file = (dir / (name + ".png")).string();
        std::vector<std::string> args{"scene", scene.name, "--screenshot", file};
        if (!scene.size.empty()) args.insert(args.end(), {"--size", scene.size});
        const auto drawn = TestSupport::RunProgram(TestSupport::BuildDir() / "tools/dkrhud/dkrhud", args,
                                                   TestSupport::SourceDir() / "content/files");
        ASSERT_EQ(drawn.status, 0) << name << ": " << drawn.out << drawn.err;
        const auto golden = TestSupport::SourceDir() / "tests/golden" / ("hud-" + name + ".png");
        EXPECT_TRUE(TestSupport::MatchesGolden(file, golden)) << name;
    }
    if (before) setenv("DUSKREACH_PLATFORM", saved.c_str(), 1);
    else unsetenv("DUSKREACH_PLATFORM");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"scene", "nothing", "--screenshot", "x.png"},
          std::vector<std::string>{"scene", "orbs"}, std::vector<std::string>{"scene", "orbs", "--screenshot"}})
        EXPECT_EQ(Dkrhud(args).status, 2) << args.size();
}

// The label script: positions after each pass in order of first submission, the group
// count (a group none of whose labels was submitted is gone), and a bad line named with
// its number.
TEST(Dkrhud, LaysOutLabelScripts)
{
    TestSupport::TempDir dir;
    struct Case {
        std::string script;
        int status;
        std::string out, err;
    };
    const Case cases[] = {
        {"# two labels, the second pushed below\nput a 0 0 100 20\nput b 10 5 100 20\nlayout\n"
         "put a 5 0 100 20\nput b 0 0 100 20\nlayout\nremove a\nput c 300 0 10 10\nlayout\n",
         0,
         "pos a 0 0\npos b 10 20\ngroups 1\npos a 5 0\npos b 15 20\ngroups 1\npos b 15 20\npos c 300 0\ngroups 1\n",
         ""},
        // Taller than wide: just left is nearer than just above.
        {"put a 0 0 1.5 2.25\nput b 0 0 1.5 2.25\nlayout\nlayout\n", 0,
         "pos a 0 0\npos b -1.5 0\ngroups 1\npos a 0 0\npos b -1.5 0\ngroups 0\n", ""},
        {"put a 0 0 10 10\nlayout\nput b 1 x 10 10\n", 1, "pos a 0 0\ngroups 1\n", "error: line 3: put b 1 x 10 10\n"},
        {"put a 0 0 -1 10\n", 1, "", "error: line 1: put a 0 0 -1 10\n"},
        {"put a 0 0 nan 10\n", 1, "", "error: line 1: put a 0 0 nan 10\n"},
        {"remove a\n", 1, "", "error: line 1: remove a\n"},
        {"\n# nothing\nlayout now\n", 1, "", "error: line 3: layout now\n"},
    };
    for (const Case& c : cases) {
        const auto file = dir / "labels.txt";
        TestSupport::WriteFileBytes(file, std::vector<uint8_t>(c.script.begin(), c.script.end()));
        const TestSupport::ProgramRun run = Dkrhud({"labels", file.string()});
        EXPECT_EQ(run.status, c.status) << c.script;
        EXPECT_EQ(run.out, c.out) << c.script;
        EXPECT_EQ(run.err, c.err) << c.script;
    }
    EXPECT_EQ(Dkrhud({"labels"}).status, 2);
    EXPECT_EQ(Dkrhud({"labels", "a", "b"}).status, 2);
    const TestSupport::ProgramRun missing = Dkrhud({"labels", (dir / "none.txt").string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "error: " + (dir / "none.txt").string() + "\n");
}

// The slot script over the sample in-game layout: the slots (a companion starred), the
// free area, the requests each line sent and the vendor windows shown; a bad line named.
TEST(Dkrhud, RunsSlotScripts)
{
    TestSupport::TempDir dir;
    struct Case {
        std::vector<std::string> screen;
        std::string script;
        int status;
        std::string out, err;
    };
    const std::vector<std::string> wide{"--screen", "2560", "1080", "--base", "1920", "1080"};
    const std::vector<std::string> small{"--base", "1920", "1080", "--screen", "1280", "720"};
    const Case cases[] = {
        {wide,
         "open Stash\nshow Trade\ntrade 7\nopen PassiveSkill\nclose PassiveSkill\nhide Trade\ndead 1\nopen Inventory\n"
         "open Options\nbogus x\nopen World\n",
         1,
         "L=Stash R=Inventory* free=986.00 588.00 875.00 sent=- win=-\n"
         "L=- R=Inventory* free=0.00 1574.00 875.00 sent=- win=Trade\n"
         "L=- R=Inventory* free=0.00 1574.00 875.00 sent=- win=Trade\n"
         "L=PassiveSkill R=PassiveSkill free=0.00 2560.00 875.00 sent=70:7,70:7 win=Trade\n"
         "L=- R=- free=0.00 2560.00 875.00 sent=- win=Trade\n"
         "L=- R=- free=0.00 2560.00 875.00 sent=- win=-\n"
         "L=- R=- free=0.00 2560.00 875.00 sent=- win=-\n"
         "L=- R=- free=0.00 2560.00 875.00 sent=- win=-\n"
         "L=Options R=- free=986.00 1574.00 875.00 sent=- win=-\n",
         "error: line 10: bogus x\n"},
        // A UI scale of 2/3: 136 pixels kept for the HUD bar.
        {small,
         "toggle Character\ntoggle Character\nshow Sell\ncloseside\nhide Sell\n# done\n\nshow MapReceptacle\nopen Stash\n", 0,
         "L=Character R=- free=657.33 622.67 584.00 sent=- win=-\n"
         "L=- R=- free=0.00 1280.00 584.00 sent=- win=-\n"
         "L=- R=Inventory* free=0.00 622.67 584.00 sent=- win=Sell\n"
         "L=- R=- free=0.00 1280.00 584.00 sent=70:0 win=Sell\n"
         "L=- R=- free=0.00 1280.00 584.00 sent=- win=-\n"
         "L=- R=Inventory* free=0.00 622.67 584.00 sent=- win=MapReceptacle\n"
         "L=Stash R=Inventory* free=657.33 -34.67 584.00 sent=- win=-\n",
         ""},
        {small, "open Nowhere\n", 1, "", "error: line 1: open Nowhere\n"},
        {small, "open\n", 1, "", "error: line 1: open\n"},
        {small, "closeside now\n", 1, "", "error: line 1: closeside now\n"},
        {small, "dead 3\n", 1, "", "error: line 1: dead 3\n"},
        {small, "trade -2\n", 1, "", "error: line 1: trade -2\n"},
        {small, "show Stash\n", 1, "", "error: line 1: show Stash\n"},
    };
    const auto content = TestSupport::SourceDir() / "content/files";
    for (const Case& c : cases) {
        const auto file = dir / "slots.txt";
        TestSupport::WriteFileBytes(file, std::vector<uint8_t>(c.script.begin(), c.script.end()));
        std::vector<std::string> args{"slots"};
        args.insert(args.end(), c.screen.begin(), c.screen.end());
        args.push_back(file.string());
        const TestSupport::ProgramRun run =
            TestSupport::RunProgram(TestSupport::BuildDir() / "tools/dkrhud/dkrhud", args, content);
        EXPECT_EQ(run.status, c.status) << c.script;
        EXPECT_EQ(run.out, c.out) << c.script;
        EXPECT_EQ(run.err, c.err) << c.script;
    }
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"slots"}, std::vector<std::string>{"slots", "--screen", "1280", "720", "x.txt"},
          std::vector<std::string>{"slots", "--screen", "1280", "720", "--base", "1920"},
          std::vector<std::string>{"slots", "--screen", "1", "1", "--base", "1", "1", "a", "b"}})
        EXPECT_EQ(Dkrhud(args).status, 2) << args.size();
    const TestSupport::ProgramRun zero = Dkrhud({"slots", "--screen", "0", "720", "--base", "1920", "1080", "x.txt"});
    EXPECT_EQ(zero.status, 1);
    EXPECT_EQ(zero.err, "error: 0\n");
}

// The walk: the real client in the sample area against the loopback servers. A message the
// client cannot read, sent by the server, ends its stay in the area with the reason; the
// statuses and the server's decoded requests come before it. Bad lines and bad usage are
// refused before anything starts.
TEST(Dkrhud, WalksTheAreaOverAScript)
{
    TestSupport::TempDir dir;
    const std::string pack = (TestSupport::BuildDir() / "Content.dskp").string();
    const auto walk = [&](const std::string& text) {
        const std::filesystem::path script = dir.Path() / "walk.txt";
        TestSupport::WriteFileBytes(script, std::vector<uint8_t>(text.begin(), text.end()));
        return Dkrhud({"walk", "--pack", pack, "--script", script.string()});
    };

    const TestSupport::ProgramRun run = walk("# into the area\nwait 0.5\nserver 254\nleft\n");
    ASSERT_EQ(run.status, 0) << run.err;
    size_t at = 0;
    for (const char* line : {"status AtLoginScreen\n", "status AtCharacterSelect\n", "status EnteredInstance\n",
                             "server hashes ", "server ping 0\n",
                             "left Unable to deserialise packet with pid 254\n"}) {
        const size_t found = run.out.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << run.out;
        at = found + 1;
    }

    struct Case {
        std::string script;
        std::string err;
    };
    const Case bad[] = {
        {"wait 1\njump 3\n", "error: line 2: jump 3\n"},
        {"wait 61\n", "error: line 1: wait 61\n"},
        {"server 256\n", "error: line 1: server 256\n"},
        {"server 12 abc\n", "error: line 1: server 12 abc\n"},
        {"click 10\n", "error: line 1: click 10\n"},
        {"wait 1\nkey 0\n", "error: line 2: key 0\n"},
        {"type caf\xc3\xa9\n", "error: line 1: type caf\xc3\xa9\n"},
        {"shot ../start\n", "error: line 1: shot ../start\n"},
        // A picture needs the folder it goes to.
        {"shot start\n", "error: line 1: shot start (no --png DIR)\n"},
        // The wheel's notches must fit the message's 16-bit delta; a drag has two points
        // in the window; the foreground is on or off.
        {"wheel 274\n", "error: line 1: wheel 274\n"},
        {"wheel -274\n", "error: line 1: wheel -274\n"},
        {"wheel up\n", "error: line 1: wheel up\n"},
        {"drag 1 2 3\n", "error: line 1: drag 1 2 3\n"},
        {"drag 1 2 3 16384\n", "error: line 1: drag 1 2 3 16384\n"},
        {"foreground yes\n", "error: line 1: foreground yes\n"},
        // A state to wait for: a control's name, or the leaving of the area.
        {"shown\n", "error: line 1: shown\n"},
        {"shown Stash Panel\n", "error: line 1: shown Stash Panel\n"},
        {"shown ../x\n", "error: line 1: shown ../x\n"},
        {"left now\n", "error: line 1: left now\n"},
        // Stash tabs: names the client takes (1-31 letters, digits, '-', '_'), given once.
        {"stash\n", "error: line 1: stash\n"},
        {"stash Ore,,Maps\n", "error: line 1: stash Ore,,Maps\n"},
        {"stash Ore,\n", "error: line 1: stash Ore,\n"},
        {"stash abcdefghijklmnopqrstuvwxyz012345\n", "error: line 1: stash abcdefghijklmnopqrstuvwxyz012345\n"},
        {"stash Ore\nstash Maps\n", "error: line 2: stash Maps\n"},
    };
    for (const Case& c : bad) {
        const TestSupport::ProgramRun refused = walk(c.script);
        EXPECT_EQ(refused.status, 1) << c.script;
        EXPECT_EQ(refused.err, c.err);
        EXPECT_EQ(refused.out, "");
    }
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"walk", "--pack", pack}, {"walk", "--script"}, {"walk", "--pack", pack, "--pack", pack}})
        EXPECT_EQ(Dkrhud(args).status, 2);

    // Input through the testing master in the area: the inventory key (I) opens the inventory
    // panel, a click on the HUD's inventory button (in the client's 1024 x 768 window) closes
    // it, and typed text reaches the same keys ("hi": its I opens it again); the controls
    // shown after each input say so. The pictures (drawn by the gl backend) show the panel
    // over the right of the screen where the area was.
    const std::filesystem::path script = dir.Path() / "input-walk.txt", png = dir.Path() / "png";
    TestSupport::WriteFileText(script, "shown HUD\nshot area\nkey 73\nshot inventory\nclick 411 659\ntype hi\n");
    const char* platform = std::getenv("DUSKREACH_PLATFORM");
    const std::string before = platform ? platform : "";
    ::setenv("DUSKREACH_PLATFORM", "gl", 1);
    const TestSupport::ProgramRun input = Dkrhud({"walk", "--pack", pack, "--script", script.string(), "--png", png.string()});
    if (platform) ::setenv("DUSKREACH_PLATFORM", before.c_str(), 1);
    else ::unsetenv("DUSKREACH_PLATFORM");
    ASSERT_EQ(input.status, 0) << input.err;

    // The first report is the one the walk waited for: the HUD up in the area.
    const std::vector<std::string> shown = WalkOutput::ShownLists(input.out);
    ASSERT_EQ(shown.size(), 4u) << input.out;
    EXPECT_LT(input.out.find("status EnteredInstance\n"), input.out.find("\nshown "));
    const auto has = WalkOutput::Shows;
    for (const std::string& list : shown) EXPECT_TRUE(has(list, "HUD")) << list;
    EXPECT_FALSE(has(shown[0], "InventoryPanel")) << shown[0];
    EXPECT_TRUE(has(shown[1], "InventoryPanel")) << shown[1];
    EXPECT_FALSE(has(shown[2], "InventoryPanel")) << shown[2];
    EXPECT_TRUE(has(shown[3], "InventoryPanel")) << shown[3];

    // The share of the most common colour over the middle of the right half.
    const auto commonest = [&](const char* name) {
        Platform::PngImage image;
        std::string error;
        const std::vector<uint8_t> bytes = TestSupport::ReadFileBytes(png / name);
        EXPECT_TRUE(Platform::DecodePng(bytes, image, error)) << name << ": " << error;
        EXPECT_EQ(image.width, 1024u);
        EXPECT_EQ(image.height, 768u);
        std::map<uint32_t, size_t> colours;
        size_t count = 0;
        for (uint32_t y = 100; y < 500 && y < image.height; y += 4)
            for (uint32_t x = 560; x < 1000 && x < image.width; x += 4, ++count) {
                const uint8_t* p = &image.rgba[(size_t(y) * image.width + x) * 4];
                ++colours[uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]];
            }
        size_t most = 0;
        for (const auto& [colour, n] : colours) most = std::max(most, n);
        return count == 0 ? 0.0 : double(most) / double(count);
    };
    EXPECT_LT(commonest("area.png"), 0.5);       // the area's ground, not a cleared screen
    EXPECT_GT(commonest("inventory.png"), 0.9);  // the panel's fill
}

// A server step goes out at its place among the master's steps: the inventory key is
// taken while the client is still in the area, the chat line typed after it comes back
// from the server (echo), and only then the message that ends the stay.
TEST(Dkrhud, TheWalksServerStepsGoOutAtTheirPlaceAndAChatLineComesBack)
{
    TestSupport::TempDir dir;
    const std::filesystem::path script = dir.Path() / "order-walk.txt";
    TestSupport::WriteFileText(script, "key 73\nkey 13\ntype hello\nkey 13\necho Echo\nserver 254\nleft\n");
    const std::string pack = (TestSupport::BuildDir() / "Content.dskp").string();
    const TestSupport::ProgramRun run = Dkrhud({"walk", "--pack", pack, "--script", script.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> shown = WalkOutput::ShownLists(run.out);
    ASSERT_GE(shown.size(), 1u) << run.out;
    EXPECT_TRUE(WalkOutput::Shows(shown[0], "InventoryPanel")) << shown[0];
    // The line goes out on Global (its "#" prefix) and comes back.
    EXPECT_NE(run.out.find("server chat 0 #hello\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("left Unable to deserialise packet with pid 254\n"), std::string::npos) << run.out;

    for (const std::string line : {"echo", "echo a b", "echo <b>"}) {
        TestSupport::WriteFileText(script, "wait 1\n" + line + "\n");
        const TestSupport::ProgramRun refused = Dkrhud({"walk", "--pack", pack, "--script", script.string()});
        EXPECT_EQ(refused.status, 1) << line;
        EXPECT_EQ(refused.err, "error: line 2: " + line + "\n");
    }
}

// The walk's wheel, drag and foreground lines in the real client, over the passive skill
// panel (its key, P), which reports its view after each input: the wheel zooms in, a drag
// moves the view with the mouse (left and up, then right as far as it goes), and with
// the mouse left at the screen's right edge the view scrolls by itself only while the
// window is in front.
TEST(Dkrhud, TheWalkZoomsDragsAndEdgeScrollsThePassiveView)
{
    TestSupport::TempDir dir;
    const std::filesystem::path script = dir.Path() / "passive-walk.txt";
    TestSupport::WriteFileText(script, "wait 0.5\nkey 80\nforeground off\ndrag 600 400 500 400\nwheel 3\n"
                                       "drag 500 400 400 300\ndrag 400 300 1020 300\nwait 1\nforeground off\n"
                                       "foreground on\nwait 1\nforeground on\n");
    const std::string pack = (TestSupport::BuildDir() / "Content.dskp").string();
    const TestSupport::ProgramRun run = Dkrhud({"walk", "--pack", pack, "--script", script.string()});
    ASSERT_EQ(run.status, 0) << run.err;

    struct View {
        float zoom, x, y;
    };
    std::vector<View> views;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        View v{};
        if (std::sscanf(line.c_str(), "passive zoom %f x %f y %f", &v.zoom, &v.x, &v.y) == 3) views.push_back(v);
    }
    ASSERT_EQ(views.size(), 9u) << run.out;
    const std::vector<std::string> shown = WalkOutput::ShownLists(run.out);
    EXPECT_EQ(shown.size(), 9u);
    for (const std::string& list : shown) EXPECT_TRUE(WalkOutput::Shows(list, "PassiveSkillPanel")) << list;
    // Putting the window behind moves nothing.
    EXPECT_EQ(views[1].x, views[0].x);
    EXPECT_EQ(views[1].y, views[0].y);
    // Dragged 100 pixels left: the view follows, only sideways.
    EXPECT_LT(views[2].x, views[1].x);
    EXPECT_EQ(views[2].y, views[1].y);
    // Three notches away from the user: 10 % each.
    EXPECT_NEAR(views[3].zoom, views[2].zoom + 0.3f, 0.001f);
    // Left and up, then right to the edge (where the view stops at its own edge).
    EXPECT_LT(views[4].x, views[3].x);
    EXPECT_LT(views[4].y, views[3].y);
    EXPECT_GT(views[5].x, views[4].x);
    EXPECT_EQ(views[5].y, views[4].y);
    // A second behind the other window: still.
    EXPECT_EQ(views[6].x, views[5].x);
    // In front again: the view scrolls left under the mouse at the right edge, and goes on.
    EXPECT_LE(views[7].x, views[6].x);
    EXPECT_LT(views[8].x, views[7].x);
    for (size_t i = 5; i < views.size(); ++i) EXPECT_EQ(views[i].y, views[5].y) << i;
    for (size_t i = 3; i < views.size(); ++i) EXPECT_EQ(views[i].zoom, views[3].zoom) << i;
}

// The PvP displays' and the skull countdown's texts, one line each; arguments that do
// not fit are bad usage.
TEST(Dkrhud, PrintsThePvPAndSkullTexts)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
    };
    const std::string sounds = "Audio/Sound Effects/UI/PVP/";
    const Case cases[] = {
        {{"text", "pvp-timer", "95"}, 0, "01:35\n"},
        {{"text", "pvp-timer", "600"}, 0, "10:00\n"},
        {{"text", "pvp-timer", "0"}, 0, "00:00\n"},
        {{"text", "pvp-timer", "-2.5"}, 0, "00:00\n"},
        {{"text", "pips", "3", "0", "0", "1"}, 0, "red=EED blue=EED\n"},
        {{"text", "pips", "3", "2", "1", "2"}, 0, "red=WW blue=WE\n"},
        {{"text", "pips", "1", "0", "0", "9"}, 0, "red= blue=\n"},
        {{"text", "round-end", "3", "1", "0", "0", "0", "1", "1"}, 0, sounds + "End_Win.ogg\n"},
        {{"text", "round-end", "3", "1", "0", "0", "0", "0", "1"}, 0, sounds + "End_Lose.ogg\n"},
        {{"text", "round-end", "3", "1", "0", "0", "0", "-1", "1"}, 0, sounds + "End_Draw.ogg\n"},
        {{"text", "round-end", "3", "4", "2", "1", "0", "0", "0"}, 0, "none\n"},
        {{"text", "skull", "10", "0"}, 0, "10 seconds\n"},
        {{"text", "skull", "10", "9.5"}, 0, "1 seconds\n"},
        {{"text", "skull", "10", "10"}, 0, "0 seconds\n"},
        {{"text", "pvp-timer"}, 2, ""},
        {{"text", "pvp-timer", "nan"}, 2, ""},
        {{"text", "pips", "3", "0", "0"}, 2, ""},
        {{"text", "pips", "3", "-1", "0", "0"}, 2, ""},
        {{"text", "round-end", "3", "1", "0", "0", "0", "1", "x"}, 2, ""},
        {{"text", "skull", "-10", "0"}, 2, ""},
        {{"text", "skull", "10", "inf"}, 2, ""},
        {{"text", "scoreboard"}, 2, ""},
        {{"text"}, 2, ""},
    };
    for (const Case& c : cases) {
        const TestSupport::ProgramRun run = Dkrhud(c.args);
        const std::string what = c.args.size() > 1 ? c.args[1] : "";
        EXPECT_EQ(run.status, c.status) << what << ' ' << run.err;
        EXPECT_EQ(run.out, c.out) << what;
        if (c.status == 2) EXPECT_NE(run.err.find("usage: dkrhud text"), std::string::npos) << what;
    }
}

// The notices' texts: the entering line, the points button, friend and party notices.
TEST(Dkrhud, PrintsTheNoticeTexts)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
    };
    const std::string entering = "<outlinecolour:argb(128,0,0,0)>{Entering ";
    const std::string party = "Audio/Sound Effects/UI/Party_Note/";
    const Case cases[] = {
        {{"text", "article", "The Coast"}, 0, entering + "The Coast...}\n"},
        {{"text", "article", "Lioneye's Watch"}, 0, entering + "Lioneye's Watch...}\n"},
        {{"text", "article", "Kings' Road"}, 0, entering + "Kings' Road...}\n"},
        {{"text", "article", "Ma'at Ruins"}, 0, entering + "the Ma'at Ruins...}\n"},
        {{"text", "article", "Theatre Hall"}, 0, entering + "the Theatre Hall...}\n"},
        {{"text", "article", "Coast"}, 0, entering + "the Coast...}\n"},
        {{"text", "points", "10", "2", "11"}, 0, "hidden\n"},
        {{"text", "points", "10", "2", "10"}, 0, "1 passive skill point available\n"},
        {{"text", "points", "10", "2", "0"}, 0, "11 passive skill points available\n"},
        {{"text", "friend", "Ada", "", "ada", "0", "1", "", ""}, 0, "Ada (ada) is now online\n"},
        {{"text", "friend", "", "Ada", "ada", "1", "0", "afk", "afk"}, 0, "Ada (ada) is now offline\n"},
        {{"text", "friend", "", "", "ada", "1", "1", "", "away"}, 0, "ada changed status to \"away\"\n"},
        {{"text", "friend", "Ada", "Ada", "ada", "0", "1", "", "back"},
         0,
         "Ada (ada) is now online\nAda (ada) changed status to \"back\"\n"},
        {{"text", "friend", "Ada", "Ada", "ada", "1", "1", "away", ""}, 0, "none\n"},
        {{"text", "party", "Ada", "0", "0", "0"}, 0, "Ada has become a leader of your party. | none\n"},
        {{"text", "party", "Ada", "1", "0", "0"}, 0, "Ada has been invited to your party. | none\n"},
        {{"text", "party", "Ada", "2", "1", "0"}, 0, "Ada has joined your party. | " + party + "Player_Joins.ogg\n"},
        {{"text", "party", "Ada", "3", "0", "1"}, 0, "Ada has left the party. | " + party + "Declare_Hostile.ogg\n"},
        // A town is never hostile.
        {{"text", "party", "Ada", "3", "1", "1"}, 0, "Ada has left the party. | " + party + "Player_Leaves.ogg\n"},
        {{"text", "party", "Ada", "3", "0", "0"}, 0, "Ada has left the party. | " + party + "Player_Leaves.ogg\n"},
        {{"text", "article"}, 2, ""},
        {{"text", "points", "10", "2"}, 2, ""},
        {{"text", "points", "10", "-2", "1"}, 2, ""},
        {{"text", "friend", "Ada", "", "ada", "0", "2", "", ""}, 2, ""},
        {{"text", "party", "Ada", "4", "0", "0"}, 2, ""},
        {{"text", "party", "Ada", "x", "0", "0"}, 2, ""},
    };
    for (const Case& c : cases) {
        const TestSupport::ProgramRun run = Dkrhud(c.args);
        const std::string what = c.args.size() > 2 ? c.args[1] + " " + c.args[2] : "";
        EXPECT_EQ(run.status, c.status) << what << ' ' << run.err;
        EXPECT_EQ(run.out, c.out) << what;
        if (c.status == 2) EXPECT_NE(run.err.find("usage: dkrhud text"), std::string::npos) << what;
    }
}

TEST(Dkrhud, SkillSlotLooksPopUpFiguresAndClocks)
{
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    //                     BASE T16 T17 S869 S248 S249 S796 S871 LIFE MANA ENABLED TOWN
    const Case cases[] = {
        {{"skill-cost", "10", "0", "0", "0", "0", "0", "0", "0", "100", "50", "1", "0"},
         "brightness 1.00 saturation 1.00 note -\n"},
        {{"skill-cost", "60", "0", "0", "0", "0", "0", "0", "0", "100", "50", "1", "0"},
         "brightness 0.58 saturation 0.70 note insufficient_mana \"[Not enough mana]\"\n"},
        {{"skill-cost", "60", "0", "0", "1", "0", "0", "0", "0", "50", "500", "1", "0"},
         "brightness 0.58 saturation 0.70 note insufficient_mana \"[Not enough life]\"\n"},
        {{"skill-cost", "600", "0", "0", "0", "0", "0", "-100", "0", "1", "0", "1", "0"},
         "brightness 1.00 saturation 1.00 note -\n"},
        {{"skill-cost", "50", "0", "1", "0", "0", "200", "0", "0", "100", "99", "1", "0"},
         "brightness 0.58 saturation 0.70 note insufficient_mana \"[Not enough mana]\"\n"},
        {{"skill-cost", "60", "1", "0", "0", "0", "0", "-100", "-50", "100", "30", "1", "0"},
         "brightness 1.00 saturation 1.00 note -\n"},
        {{"skill-cost", "60", "0", "0", "0", "0", "0", "0", "0", "100", "50", "1", "1"},
         "brightness 0.66 saturation 0.00 note disabled_note \"[Skills disabled in town]\"\n"},
        {{"skill-cost", "0", "0", "0", "0", "0", "0", "0", "0", "100", "50", "0", "0"},
         "brightness 0.58 saturation 0.70 note equip_disabled_note \"[Skill can't be used with the equipped "
         "weapon(s)]\"\n"},
        //                     BASE T16 T17 S796 S871 S443 S691 S695 S692
        {{"skill-popup", "10", "0", "0", "0", "0", "0", "150", "0", "1299"},
         "cost Mana Cost|10\ntime Attack Time|0.66 secs\ndps 12.9\n"},
        {{"skill-popup", "35", "1", "1", "-100", "-20", "1", "0", "100", "9"},
         "cost Mana Reserved|28%\ntime Cast Time|1 sec\ndps hidden\n"},
        {{"skill-popup", "10", "0", "0", "-100", "0", "0", "0", "0", "10"}, "cost hidden\ntime Attack Time|\ndps 0.1\n"},
        {{"clock", "3", "1000", "11500", "10000"}, "pending 2 dark 181 128 label 1\n"},
        {{"clock", "1", "4000", "13000", "10000"}, "pending 1 dark 235 0 label -\n"},
        {{"clock", "3", "0", "13000", "10000"}, "pending 0 dark 0 0 label 3\n"},
    };
    for (const Case& c : cases) {
        const TestSupport::ProgramRun run = Dkrhud(c.args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.out) << c.args[0] << ' ' << c.args[1];
    }
    for (const std::vector<std::string>& bad : {std::vector<std::string>{"clock", "3", "1000", "5"},
                                                std::vector<std::string>{"skill-popup", "1"}})
        EXPECT_EQ(Dkrhud(bad).status, 2) << bad[0];
    const TestSupport::ProgramRun word = Dkrhud({"clock", "3", "x", "5", "6"});
    EXPECT_EQ(word.status, 1);
    EXPECT_EQ(word.err, "error: x\n");
}
