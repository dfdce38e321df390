// The client played in the loopback world: the login and instance servers and the
// testing master as real processes, the world (`dkrpeer instance --world`) answering
// whatever the client asks. The master points at the monster and the target frame shows
// it, clicks a ground item and finds it in the main inventory, strikes the monster with the
// class's starting skill (the first skill key, then a left click on it) until it dies,
// clicks on the ground and the character walks there, opens and closes the character
// panel and the inventory, saves a screenshot and says a line in the chat, whose echo the
// client shows; closing the client leaves the area. The world's lines say what each request carried.
// On OpenGL the scene as play begins is compared with its golden picture. In a world
// whose monster kills with one blow, the character dies, and the death screen's respawn
// button brings it back into a new instance of the area.
#include "LoopbackRoad.h"
#include "actions/NameIds.h"
#include "platform/gfx/Png.h"
#include "support/GoldenPicture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace PlayE2e {

namespace fs = std::filesystem;
using LoopbackRoad::Program;

constexpr uint32_t kStartMs = 30000;
// Generous: an area load and many frames under the sanitizers on a loaded machine.
constexpr uint32_t kStepMs = 120000;

// The world's objects with one monster and one ground item: ids in the order it makes them.
constexpr const char* kPlayer = "100";
constexpr const char* kMonster = "101";
constexpr const char* kGroundItem = "102";
// The first skill key ("use_bound_skill1", Q), which the world gives the starting skill,
// and the second (W), which it gives the skill that shoots.
constexpr int kFirstSkillKey = 0x51;
constexpr int kSecondSkillKey = 0x57;
// The keys that open and close the character panel and the inventory, and the one that
// saves a screenshot (F8).
constexpr int kCharacterKey = 0x43;
constexpr int kInventoryKey = 0x49;
constexpr int kScreenshotKey = 0x77;
constexpr const char* kChatLine = "well met, beetle";
constexpr const char* kSecondChatLine = "and farewell";
constexpr const char* kScenePicture = "scene.png";
// The map key (Tab) and the picture of the large map it shows over the scene.
constexpr int kMapKey = 0x09;
constexpr const char* kMapPicture = "map.png";

// The key presses of a character (virtual-key code) as master lines.
std::string Press(int key)
{
    return "key 0,1," + std::to_string(key) + "\nkey 0,0," + std::to_string(key) + "\n";
}

// An area's walk layer at a seed, dumped by the terrain tool from the build's pack once
// per program (every case plays the same areas and seeds); the error, if any.
struct WalkLayer {
    WalkLayer(const std::string& area, const std::string& seed)
    {
        const auto generated = TestSupport::RunProgram(
            TestSupport::BuildDir() / "tools" / "dkrterrain" / "dkrterrain",
            {"gen", "--pack", (TestSupport::BuildDir() / "Content.dskp").string(), "--area", area, "--seed", seed, "--dump",
             file.string()});
        if (generated.status != 0) error = "dkrterrain: " + generated.err;
    }
    TestSupport::TempDir folder;
    fs::path file = folder / "walk.txt";
    std::string error;
};

const WalkLayer& SampleDungeonWalk()
{
    static const WalkLayer walk("SampleDungeon", "7");
    return walk;
}

// SampleOutdoor at the seed of the instance the world's waypoint makes there (the
// dungeon's seed + 1).
const WalkLayer& SampleOutdoorWalk()
{
    static const WalkLayer walk("SampleOutdoor", "8");
    return walk;
}

// The road to the world of one monster and one ground item in SampleDungeon: the sample
// content packed as it stands (the build's pack, what a person plays with play-loopback
// --window), the area's walk layer dumped for the world, the world's further arguments
// after the usual ones, and the master's input.
class PlayRoad {
public:
    PlayRoad(bool gl, const std::vector<std::wstring>& worldArguments,
             const std::function<std::string(const fs::path& work)>& masterInput,
             const std::function<void(LoopbackRoad::Options&)>& adjust = {})
    {
        const fs::path content = TestSupport::SourceDir() / "content" / "files";
        const WalkLayer& walk = SampleDungeonWalk();
        const WalkLayer& outdoor = SampleOutdoorWalk();
        error_ = walk.error + outdoor.error;

        LoopbackRoad::Options options;
        options.programs = TestSupport::BuildDir();
        options.work = temp_.Path();
        options.loginScript = LoopbackRoad::ScriptText(LoopbackRoad::LoginRoad());
        options.instanceArguments = {L"--world",   L"--name",     L"Hero",        L"--ticket", L"4242",
                                     L"--key-block", std::wstring(LoopbackRoad::kKeyBlockHex, LoopbackRoad::kKeyBlockHex + 128),
                                     L"--area",    L"3",          L"--seed",      L"7",        L"--class",
                                     L"1",         L"--monsters", L"1",           L"--items",  L"1",
                                     L"--content", content.wstring(), L"--walk",    walk.file.wstring(),
                                     L"--waypoint", L"4:8:" + outdoor.file.wstring()};
        options.instanceArguments.insert(options.instanceArguments.end(), worldArguments.begin(), worldArguments.end());
        if (gl) options.clientEnvironment = {L"DUSKREACH_PLATFORM=gl"};
        options.masterInput = masterInput(temp_.Path());
        if (adjust) adjust(options);
        road_ = std::make_unique<LoopbackRoad::Road>(options);
    }
    LoopbackRoad::Road& operator*() { return *road_; }
    LoopbackRoad::Road* operator->() { return road_.get(); }
    const std::string& Error() const { return error_; }
    const fs::path& Work() const { return temp_.Path(); }
    // Closes the client, which leaves the area; the world hears it and ends. Both must
    // end cleanly.
    void CloseAndFinish()
    {
        const auto client = road_->CloseClient(kStepMs);
        EXPECT_EQ(client.exitCode, 0) << road_->Report();
        const auto world = road_->Finish(Program::Instance, kStepMs);
        EXPECT_EQ(world.exitCode, 0) << road_->Report();
    }

private:
    TestSupport::TempDir temp_;
    std::string error_;
    std::unique_ptr<LoopbackRoad::Road> road_;
};

// The master's input for the play test: each step waits for what the last one caused.
class PlayRun {
public:
    explicit PlayRun(bool gl)
        : road_(gl, {L"--hit", L"60"}, [gl](const fs::path& work) { return Input(gl, work / kScenePicture); })
    {
    }

    static std::string Input(bool gl, const fs::path& scenePicture)
    {
        // Each step waits for what the last one caused; the world view of the status
        // before a click says where the object stands on the screen. A Shift press is
        // input that changes nothing: the statuses after it tell what the client shows.
        // On OpenGL the scene as it first stands, the monster pointed at, is drawn into
        // the run's folder, the highlight key (Alt) held so that the ground item's label
        // shows.
        // Then the large map over it, centred on the character, and hidden again.
        const fs::path mapPicture = scenePicture.parent_path() / kMapPicture;
        const std::string scene = gl ? "key 0,1,18\n" + Press(0x10) + "after WorldView\nshot " +
                                           scenePicture.string() + "\nkey 0,0,18\n" + Press(kMapKey) +
                                           Press(0x10) + "after WorldView\nshot " + mapPicture.string() + "\n" +
                                           Press(kMapKey)
                                     : "";
        // The monster pointed at is outlined and fills the target frame.
        return Press(0x10) + "after WorldView\npoint-object " + kMonster + "\n" + scene +
               Press(0x10) + "after WorldView\nquery TargetFrame\n" +
               // The item goes into the main inventory; the camera stands still
               // until the character first moves, so the view's point holds.
               "click-object " + kGroundItem + "\nafter PlayerIdle\n" + Press(0x10) +
               "after InventoryView\n" +
               // Two blows at the monster, each where the last view shows it (the
               // character steps up to it as it strikes): the skill key, then a left
               // click, which uses the same skill on a monster.
               Strike() + "click-object " + kMonster + "\nafter PlayerIdle\n" + Press(0x10) +
               "after WorldView\nquery struck\n" +
               // The ground a little above the character.
               "click-object " + kPlayer + " 0 -64\nafter PlayerIdle\n" + Press(0x10) +
               "after WorldView\nquery walked\n" +
               // The character panel (C) and the inventory (I) opened, each
               // waited for until the client shows it, then closed one by one:
               // the status after each key says what is shown.
               Press(kCharacterKey) + "shows CharacterPanel 500\n" + Press(kInventoryKey) +
               "shows InventoryPanel 500\n" + Press(kCharacterKey) + "after ShownControls\n" +
               Press(kInventoryKey) + "after ShownControls\nquery panels\n" +
               // The screenshot key, then a line in the chat: Enter opens the
               // chat's input, Enter sends what was typed.
               Press(kScreenshotKey) + Press(0x0D) + "type " + kChatLine + "\n" + Press(0x0D) + Press(0x0D) +
               "type " + kSecondChatLine + "\n" + Press(0x0D);
    }
    // The mouse on the monster, the skill key pressed once that frame's hover is known,
    // and a view once the blow has ended.
    static std::string Strike()
    {
        return std::string("point-object ") + kMonster + "\nafter WorldView\n" + Press(kFirstSkillKey) +
               "after PlayerIdle\n" + Press(0x10) + "after WorldView\n";
    }
    LoopbackRoad::Road& operator*() { return *road_; }
    LoopbackRoad::Road* operator->() { return &*road_; }
    const std::string& Error() const { return road_.Error(); }
    fs::path ScenePicture() const { return road_.Work() / kScenePicture; }
    fs::path MapPicture() const { return road_.Work() / kMapPicture; }
    void CloseAndFinish() { road_.CloseAndFinish(); }
    fs::path Screenshots() const { return road_.Work() / "documents" / "My Games" / "Duskreach" / "Screenshots"; }

private:
    PlayRoad road_;
};

// The values of a status in the master's output, in order.
std::vector<std::string> StatusValues(const std::string& master, const std::string& name)
{
    std::vector<std::string> values;
    std::istringstream in(master);
    const std::string mark = "status " + name + " \"";
    for (std::string line; std::getline(in, line);)
        if (line.rfind(mark, 0) == 0 && line.size() > mark.size()) values.push_back(line.substr(mark.size(), line.size() - mark.size() - 1));
    return values;
}

// An object's fields in a world view ("ID X Y SX SY LIFE" entries); empty when absent.
std::vector<long> ObjectIn(const std::string& view, const std::string& id)
{
    std::istringstream entries(view);
    for (std::string entry; std::getline(entries, entry, ';');) {
        std::istringstream fields(entry);
        std::vector<long> values;
        for (long v; fields >> v;) values.push_back(v);
        if (values.size() == 6 && std::to_string(values[0]) == id) return values;
    }
    return {};
}

class Play : public ::testing::TestWithParam<bool> {};

// The statuses the master printed before its answer to `query NAME`.
std::string Before(const std::string& master, const std::string& name)
{
    const size_t at = master.find("status Control \"" + name + " ");
    return at == std::string::npos ? master : master.substr(0, at);
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

TEST_P(Play, PicksUpAnItemWalksKillsTheMonsterWithASkillKeyAndLeaves)
{
    PlayRun run(GetParam());
    ASSERT_EQ(run.Error(), "");
    ASSERT_TRUE(run->Start(kStartMs)) << run->Report();
    // Each part of the master's script in its own time: the pointing at the monster, the
    // blows, the walk, the panels, and last the chat line, whose echo from the world the
    // client shows.
    for (const char* query : {"TargetFrame", "struck", "walked"})
        ASSERT_TRUE(run->WaitFor(Program::Master, std::string("status Control \"") + query + " ", kStepMs))
            << run->Report();
    ASSERT_TRUE(run->WaitFor(Program::Master, "status Control \"panels ", kStepMs)) << run->Report();
    // The world's echoes of the two chat lines, as the log names them.
    const std::string echo = std::string("] #Hero: ") + kChatLine;
    const std::string secondEcho = std::string("] #Hero: ") + kSecondChatLine;
    ASSERT_TRUE(run->WaitFor(Program::Client, secondEcho, kStepMs)) << run->Report();
    run.CloseAndFinish();

    const std::string master = run->Output(Program::Master);
    const std::string instance = run->Output(Program::Instance);

    // Walking: the world heard a move to a point, and the character came to rest near it
    // (a move ends within reach of its point).
    std::smatch move;
    ASSERT_TRUE(std::regex_search(instance, move, std::regex("\nmove (-?\\d+) (-?\\d+) \\d+ \\d+\n"))) << instance;
    const std::vector<std::string> views = StatusValues(Before(master, "walked"), "WorldView");
    ASSERT_GE(views.size(), 5u) << master;
    // The view before the click on the ground: the one after it may show the first steps.
    const std::vector<long> before = ObjectIn(views[views.size() - 3], kPlayer);
    const std::vector<long> after = ObjectIn(views.back(), kPlayer);
    ASSERT_FALSE(before.empty()) << master;
    ASSERT_FALSE(after.empty()) << master;
    const auto away = [&](const std::vector<long>& at) {
        return std::hypot(double(at[1] - std::stol(move[1])), double(at[2] - std::stol(move[2])));
    };
    EXPECT_GT(away(before), 10.0) << master;
    EXPECT_LT(away(after), 6.0) << master;

    // The ground item: the client's interaction reached the world, which took the item
    // off the ground and into the main inventory, where the client shows it.
    EXPECT_NE(instance.find(std::string("\nskill ") + kGroundItem + " "), std::string::npos) << instance;
    EXPECT_NE(instance.find(std::string("\npickup ") + kGroundItem + " 5 Rusted Blade\n"), std::string::npos) << instance;
    EXPECT_TRUE(ObjectIn(views.back(), kGroundItem).empty()) << master;
    const std::vector<std::string> inventory = StatusValues(master, "InventoryView");
    ASSERT_GE(inventory.size(), 2u);
    EXPECT_EQ(inventory.front(), "Scroll of Wisdom") << master;
    EXPECT_EQ(inventory.back(), "Scroll of Wisdom,Rusted Blade") << master;

    // The skill key and the left click: two uses of the starting skill (the content's
    // first, Double Strike) on the monster, which lost life to the first and died of the
    // second; the client's
    // last view shows it without life.
    const std::string strike = std::string("\nskill ") + kMonster + " " +
                               std::to_string(Actions::NameId16("DoubleStrike")) + " ";
    EXPECT_EQ(Count(instance, strike), 2u) << instance;
    EXPECT_NE(instance.find(std::string("\nhit ") + kMonster + " 40\n"), std::string::npos) << instance;
    EXPECT_NE(instance.find(std::string("\nhit ") + kMonster + " 0\n"), std::string::npos) << instance;
    EXPECT_NE(instance.find(std::string("\ndies ") + kMonster + "\n"), std::string::npos) << instance;
    const std::vector<long> monster = ObjectIn(StatusValues(Before(master, "struck"), "WorldView").back(), kMonster);
    ASSERT_FALSE(monster.empty()) << master;
    EXPECT_EQ(monster[5], 0) << master;

    // The monster pointed at: the target frame at the top of the view names it.
    std::smatch frame;
    ASSERT_TRUE(std::regex_search(master, frame, std::regex("status Control \"TargetFrame (-?\\d+) (-?\\d+) (-?\\d+) (-?\\d+) ")))
        << master;
    EXPECT_LT(std::stol(frame[2]), 768 / 4) << master;

    // The panels: the character panel and the inventory shown one after the other, then
    // the character panel gone while the inventory stays, then neither.
    const size_t walked = master.find("status Control \"walked ");
    ASSERT_NE(walked, std::string::npos) << master;
    const std::vector<std::string> shown = StatusValues(Before(master, "panels").substr(walked), "ShownControls");
    const auto panels = [](const std::string& names) {
        const std::string listed = "," + names + ",";
        return std::string(listed.find(",CharacterPanel,") != std::string::npos ? "C" : "") +
               (listed.find(",InventoryPanel,") != std::string::npos ? "I" : "");
    };
    std::vector<std::string> seen;
    for (const std::string& names : shown)
        if (seen.empty() || seen.back() != panels(names)) seen.push_back(panels(names));
    EXPECT_EQ(seen, (std::vector<std::string>{"C", "CI", "I", ""})) << master;

    // The chat lines reached the world as they were typed, and each echo is one line of
    // the client's log.
    EXPECT_NE(instance.find(std::string("\nchat 0 #") + kChatLine + "\n"), std::string::npos) << instance;
    EXPECT_NE(instance.find(std::string("\nchat 0 #") + kSecondChatLine + "\n"), std::string::npos) << instance;
    const std::string log = run->Output(Program::Client);
    EXPECT_EQ(Count(log, echo), 1u) << run->Report();
    EXPECT_EQ(Count(log, secondEcho), 1u) << run->Report();
    EXPECT_EQ(Count(log, std::string("#Hero: ") + kChatLine), 1u) << run->Report();

    // Every shader the entry, the outlined beetle, the blows and the panels drew with came
    // from the prebuilt table: nothing was left to the compile worker while frames went
    // out half drawn.
    EXPECT_EQ(Count(log, "Shader missing from ShaderCache.dat"), 0u) << run->Report();

    // The screenshot key saved the picture of the view, at the window's size.
    const std::vector<uint8_t> png = TestSupport::ReadFileBytes(run.Screenshots() / "screenshot-0000.png");
    ASSERT_GE(png.size(), 24u);
    const auto big = [&](size_t at) {
        return uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 | uint32_t(png[at + 2]) << 8 | png[at + 3];
    };
    EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
    EXPECT_EQ(big(16), 1024u);
    EXPECT_EQ(big(20), 768u);

    // The client closed its connection as it ended (a leave request first, when the
    // in-game state sends one on closing), and the world ended cleanly with it.
    EXPECT_TRUE(instance.find("\nleave 0\n") != std::string::npos || instance.find("\nclosed\n") != std::string::npos)
        << instance;
    EXPECT_EQ(instance.find("refuse"), std::string::npos) << instance;
    EXPECT_EQ(instance.find("skill-at"), std::string::npos) << instance;

    // The scene a person sees as play begins: the character in the dungeon, the monster
    // pointed at (outlined, its name and life bar in the target frame), the other
    // monsters, the ground item's label and the HUD.
    // The ambient particles fall and the actors breathe while the area is entered, so
    // the picture is taken at no fixed moment of them: the comparison leaves room for
    // them (about a third of it is used), and the parts that must show are checked on
    // their own: the character's red coat at the centre, the pointed-at beetle's dark
    // blue shell inside its red rim, the target frame's green life bar, the label's
    // light grey text and the red socket of the blade it names, the life orb's red and
    // the mana orb's blue.
    if (GetParam()) {
        EXPECT_TRUE(TestSupport::MatchesGolden(run.ScenePicture(),
                                               TestSupport::SourceDir() / "tests/golden/play-scene-1024x768.png", 16,
                                               0.99));
        Platform::PngImage image;
        std::string error;
        ASSERT_TRUE(Platform::DecodePng(TestSupport::ReadFileBytes(run.ScenePicture()), image, error)) << error;
        ASSERT_EQ(image.width, 1024u);
        ASSERT_EQ(image.height, 768u);
        const auto pixel = [&](uint32_t x, uint32_t y) { return &image.rgba[(size_t(y) * image.width + x) * 4]; };
        const auto strongest = [&](uint32_t x, uint32_t y) {
            const uint8_t* p = pixel(x, y);
            return p[0] > p[1] && p[0] > p[2]   ? "red"
                   : p[1] > p[0] && p[1] > p[2] ? "green"
                   : p[2] > p[0] && p[2] > p[1] ? "blue"
                   : p[0] == p[1] && p[1] == p[2] ? "grey"
                                                  : "mixed";
        };
        EXPECT_STREQ(strongest(510, 310), "red");
        EXPECT_STREQ(strongest(740, 190), "blue");
        EXPECT_STREQ(strongest(600, 21), "green");
        EXPECT_STREQ(strongest(336, 205), "red");
        EXPECT_STREQ(strongest(85, 690), "red");
        EXPECT_STREQ(strongest(890, 690), "blue");
        // The rim: many pure red pixels around the beetle.
        size_t rim = 0;
        for (uint32_t y = 110; y < 270; ++y)
            for (uint32_t x = 630; x < 840; ++x) {
                const uint8_t* p = pixel(x, y);
                if (p[0] > 150 && p[1] < 50 && p[2] < 50) ++rim;
            }
        EXPECT_GT(rim, 300u);
        size_t text = 0;
        for (uint32_t y = 198; y < 214; ++y)
            for (uint32_t x = 262; x < 342; ++x) {
                const uint8_t* p = pixel(x, y);
                const auto [low, high] = std::minmax({p[0], p[1], p[2]});
                if (low > 150 && high - low <= 4) ++text;
            }
        EXPECT_GT(text, 60u);

        // The large map over the same scene: the explored ground drawn around the
        // character, whose marker stands at the middle of the view, with the area's lines
        // at the right.
        EXPECT_TRUE(TestSupport::MatchesGolden(run.MapPicture(),
                                               TestSupport::SourceDir() / "tests/golden/play-map-1024x768.png", 16,
                                               0.99));
    }
}

// A monster whose one blow takes all of the character's life: the character hits it
// (so that it fights), dies of its answer, and the client shows the death screen; its
// respawn button brings the character back into a new instance of the area, where it
// stands with full life. Headless: the road is the same on OpenGL.
TEST(E2ePlay, TheMonsterKillsTheCharacterWhoRespawnsFromTheDeathScreen)
{
    // The middle of the death screen's respawn button, as the interface scales it to the
    // 1024 x 768 view (the client's answer about the control is checked below).
    constexpr int kRespawnX = 511, kRespawnY = 201;
    PlayRoad run(false, {L"--hit", L"10", L"--strike", L"200"}, [](const fs::path&) {
        return Press(0x10) + "after WorldView\n" + PlayRun::Strike() + "shows death_screen 500\nquery respawn\n" +
               "click " + std::to_string(kRespawnX) + "," + std::to_string(kRespawnY) +
               "\nafter EnteredInstance\n" + Press(0x10) + "after WorldView\nquery alive\n";
    });
    ASSERT_EQ(run.Error(), "");
    ASSERT_TRUE(run->Start(kStartMs)) << run->Report();
    ASSERT_TRUE(run->WaitFor(Program::Master, "status Control \"alive ", kStepMs)) << run->Report();
    run.CloseAndFinish();

    const std::string master = run->Output(Program::Master);
    const std::string instance = run->Output(Program::Instance);
    // The world: one blow of the character, the monster's blow that killed it, the
    // respawn at a port of its own, and a second arrival there.
    EXPECT_NE(instance.find(std::string("\nhit ") + kMonster + " 90\n"), std::string::npos) << instance;
    EXPECT_NE(instance.find(std::string("\nstruck ") + kMonster + " 0\nplayer dies\n"), std::string::npos) << instance;
    EXPECT_TRUE(std::regex_search(instance, std::regex("\nrespawn \\d+\n"))) << instance;
    EXPECT_EQ(Count(instance, "\nhashes "), 2u) << instance;
    EXPECT_EQ(instance.find("refuse"), std::string::npos) << instance;
    // The client: the death screen shown, its respawn button where it was clicked.
    std::smatch button;
    ASSERT_TRUE(std::regex_search(master, button, std::regex("status Control \"respawn (-?\\d+) (-?\\d+) (-?\\d+) (-?\\d+) ")))
        << master;
    // Its screen rectangle: left, top, right, bottom.
    const long left = std::stol(button[1]), top = std::stol(button[2]);
    const long right = std::stol(button[3]), bottom = std::stol(button[4]);
    EXPECT_TRUE(kRespawnX > left && kRespawnX < right && kRespawnY > top && kRespawnY < bottom) << button[0];
    // Back in the area: the character with its full 120 life, the death screen gone.
    const std::vector<long> player = ObjectIn(StatusValues(Before(master, "alive"), "WorldView").back(), kPlayer);
    ASSERT_FALSE(player.empty()) << master;
    EXPECT_EQ(player[5], 120) << master;
    const std::vector<std::string> shown = StatusValues(Before(master, "alive"), "ShownControls");
    ASSERT_FALSE(shown.empty()) << master;
    EXPECT_EQ(("," + shown.back() + ",").find(",death_screen,"), std::string::npos) << master;
}

// The ids of a world view's objects.
std::vector<std::string> IdsIn(const std::string& view)
{
    std::vector<std::string> ids;
    std::istringstream entries(view);
    for (std::string entry; std::getline(entries, entry, ';');) ids.push_back(entry.substr(0, entry.find(' ')));
    return ids;
}

// The shooting skill used at the monster: the client flies its projectile from the
// character, whose object the views show while it flies and plays its impact, and which
// is gone afterwards; the world hears the skill and the monster loses life. Headless: the
// road is the same on OpenGL.
TEST(E2ePlay, TheShootingSkillFliesAProjectileThatHitsTheMonsterAndGoes)
{
    // The views one frame apart from the key on, for well over the cast, the flight and
    // the impact clip (the headless clock steps a frame at a time).
    constexpr int kViews = 150;
    PlayRoad run(false, {}, [](const fs::path&) {
        std::string input = Press(0x10) + "after WorldView\npoint-object " + kMonster + "\nafter WorldView\n" +
                            Press(kSecondSkillKey);
        for (int i = 0; i < kViews; ++i) input += Press(0x10) + "after WorldView\n";
        return input + "query shot\n";
    });
    ASSERT_EQ(run.Error(), "");
    ASSERT_TRUE(run->Start(kStartMs)) << run->Report();
    ASSERT_TRUE(run->WaitFor(Program::Master, "status Control \"shot ", kStepMs)) << run->Report();
    run.CloseAndFinish();

    const std::string master = run->Output(Program::Master);
    const std::string instance = run->Output(Program::Instance);
    const std::string shot = std::string("\nskill ") + kMonster + " " + std::to_string(Actions::NameId16("Fireball")) + " ";
    EXPECT_NE(instance.find(shot), std::string::npos) << instance;
    EXPECT_NE(instance.find(std::string("\nhit ") + kMonster + " 60\n"), std::string::npos) << instance;

    const std::vector<std::string> views = StatusValues(Before(master, "shot"), "WorldView");
    ASSERT_GE(views.size(), size_t(kViews)) << master;
    // The objects before the key (the character, the monster, the ground item, the
    // critters); one more shows once the cast lets the projectile go, client-made (its id
    // has bit 31 set), and none of it is left in the last view.
    const std::vector<std::string> before = IdsIn(views[views.size() - kViews - 1]);
    std::string projectile;
    size_t seen = 0;
    for (size_t i = views.size() - kViews; i < views.size(); ++i)
        for (const std::string& id : IdsIn(views[i]))
            if (std::find(before.begin(), before.end(), id) == before.end() && std::stoul(id) >= 0x80000000ul) {
                if (projectile.empty()) projectile = id;
                if (id == projectile) ++seen;
            }
    ASSERT_NE(projectile, "") << master;
    EXPECT_GT(seen, 2u) << master;
    EXPECT_TRUE(ObjectIn(views.back(), projectile).empty()) << master;
    // It shows between the character and the monster, and comes no farther from the
    // monster as it goes on; it has no life.
    std::vector<std::vector<long>> flight;
    for (size_t i = views.size() - kViews; i < views.size(); ++i)
        if (const std::vector<long> at = ObjectIn(views[i], projectile); !at.empty()) flight.push_back(at);
    const std::vector<long> player = ObjectIn(views[views.size() - kViews - 1], kPlayer);
    const std::vector<long> monster = ObjectIn(views[views.size() - kViews - 1], kMonster);
    ASSERT_FALSE(player.empty() || monster.empty()) << master;
    const auto apart = [](const std::vector<long>& a, const std::vector<long>& b) {
        return std::hypot(double(a[1] - b[1]), double(a[2] - b[2]));
    };
    EXPECT_LT(apart(flight.front(), player), apart(monster, player)) << master;
    EXPECT_LE(apart(flight.back(), monster), apart(flight.front(), monster)) << master;
    EXPECT_EQ(flight.front()[5], -1) << master;
}

// The evening's middle, after the passive skill: the beetle killed drops the Double
// Strike gem, which goes into the blade's socket; the waypoint takes the character to
// SampleOutdoor, where a kill readies the gem and its level-up button levels it, and back;
// at the vendor the character buys the flask for its scrolls and sells it again. The
// world's objects: the waypoint 103, the vendor 104, the loot 105; SampleOutdoor's
// beetle 106 and waypoint 108.
std::string EveningInTheWorld()
{
    // Where the grids' cells are: the inventory's cells are 37 pixels in the 1024 x 768
    // view, the shop's the same.
    constexpr int kCell = 37;
    const auto cell = [&](const char* grid, int column, int row, int height = 1) {
        return "query " + std::string(grid) + " 250\nclick-control " + grid + " " + std::to_string(column * kCell + kCell / 2) +
               " " + std::to_string(row * kCell + height * kCell / 2) + "\n";
    };
    const auto strike = [](const char* monster) {
        return std::string("point-object ") + monster + "\nafter WorldView\n" + Press(kFirstSkillKey) + "after PlayerIdle\n" +
               Press(0x10) + "after WorldView\n";
    };
    // A beetle takes three blows; a fourth makes up for one the beetle's turn made miss.
    const auto kill = [&](const char* monster) { return strike(monster) + strike(monster) + strike(monster) + strike(monster); };
    const auto travel = [](const char* waypoint, const char* pin) {
        return std::string("click-object ") + waypoint + "\nshows WorldPanel 500\nquery " + pin + " 500\nclick-control " + pin +
               "\nafter EnteredInstance\n" + Press(0x10) + "after WorldView\n";
    };
    const auto talk = [](const char* option) {
        return std::string("click-object 104\nquery ") + option + " 500\nclick-control " + option + "\n";
    };
    // A fight leaves the character by the beetle, the waypoint at the view's bottom edge
    // or past it: a click on the ground 200 pixels above the waypoint walks it back.
    const auto walkBack = [](const char* waypoint) {
        return std::string("click-object ") + waypoint + " 0 -200\nafter PlayerIdle\n" + Press(0x10) + "after WorldView\n";
    };
    return
        // The vendor's shop: the flask (her first item) into the inventory's sixth column.
        Press(0x10) + "after WorldView\n" + talk("talk1") + "shows PurchaseWindow 500\n" + cell("ShopGrid0", 0, 0, 2) +
        "query heldItem 250\n" + cell("MainInventory", 5, 0, 2) + Press(0x20) + "after ShownControls\n" + Press(0x10) +
        "after WorldView\n" +
        // Her sale: the flask Ctrl+clicked into it, accepted.
        // (The key table follows the keys as they come: Ctrl is let go once a later key's
        // answer shows the click was taken.)
        talk("talk2") + "shows SellWindow 500\nkey 0,1,17\n" + cell("MainInventory", 5, 0, 2) + Press(0x10) +
        "after WorldView\nkey 0,0,17\nquery accept 500\nclick-control accept\n" + Press(0x20) +
        "after ShownControls\n" + Press(0x10) + "after WorldView\n" +
        // The beetle killed, its gem picked up, and into the blade's socket
        // (the blade stands in its slot's first column, its one socket in its second cell).
        kill("101") + "click-object 105\nafter PlayerIdle\n" + Press(kInventoryKey) +
        "shows InventoryPanel 500\n" + cell("MainInventory", 0, 1) +
        "query heldItem 250\nquery MainHand 250\nclick-control MainHand 19 56\n" + Press(kInventoryKey) +
        "after ShownControls\n" + Press(0x10) + "after WorldView\n" + walkBack("103") +
        // There and back: a kill in SampleOutdoor readies the gem; its button levels it.
        travel("103", "sample_outdoor") + kill("106") +
        "query GemLevelUp 500\nclick-control GemLevelUp\n" + Press(0x10) + "after WorldView\n" + walkBack("108") +
        travel("108", "sample_dungeon");
}

// A person's evening against `dkrpeer login` and the world, each serving connection after
// connection: a mistyped password is refused and the right one plays; in the area the
// character of the listed level allocates a passive skill on the passive screen, travels
// and levels a gem and trades with the vendor (EveningInTheWorld); the escape menu
// leaves to the login screen, where the person logs in again (the stored digest) and
// plays again in the world as it was left, the passive skill still allocated. Headless:
// the road is the same on OpenGL.
TEST(E2ePlay, AnEveningMistypesAPasswordPlaysLeavesAndPlaysAgain)
{
    // Where the login screen's password box, the escape menu's "exit_to_log_in" button and
    // the passive screen's seer_focus node stand in the 1024 x 768 view (the client's
    // answers about each are checked).
    constexpr int kPasswordX = 511, kPasswordY = 518, kExitX = 682, kExitY = 261, kNodeX = 688, kNodeY = 341;
    const auto enterPlay = std::string("query label_name 250\n") + Press(0x0D) + "after EnteredInstance\n";
    PlayRoad run(
        false, {L"--level", L"5", L"--connections", L"2"},
        [&](const fs::path&) {
            return "after AtLoginScreen\ntype typo\n" + Press(0x0D) + "after FailedAuthentication\n" +
                   // The password box clicked (the refusal left no focus) and typed into;
                   // the refusal's close may come a frame after it: Enter again until the
                   // selection shows (a press while connected does nothing).
                   "click " + std::to_string(kPasswordX) + "," + std::to_string(kPasswordY) +
                   "\ntype secret\nquery passwordBox\nafter Control\n" + Press(0x0D) + "until AtCharacterSelect 500\n" +
                   enterPlay +
                   // The passive screen (P): the Seer's node beside its start.
                   Press(0x50) + "shows PassiveSkillPanel 500\nquery seer_focus\nclick " + std::to_string(kNodeX) +
                   "," + std::to_string(kNodeY) + "\n" + Press(0x10) + "after ShownControls\n" + Press(0x50) +
                   "after ShownControls\n" + EveningInTheWorld() +
                   // The escape menu's way back to the login screen.
                   Press(0x1B) + "after EscapeScreenShown\nquery exit_to_log_in\nclick " + std::to_string(kExitX) + "," +
                   std::to_string(kExitY) + "\nafter AtLoginScreen\n" + Press(0x0D) + "after AtCharacterSelect\n" +
                   enterPlay + Press(0x10) + "after WorldView\nquery again\n";
        },
        [](LoopbackRoad::Options& options) {
            options.loginSettings = {std::string("username=") + LoopbackRoad::kAccount,
                                     std::string("gateway=") + LoopbackRoad::kGateway};
            options.loginArguments = {L"--connections", L"3"};
            options.enterAtLoginScreen = false;
            options.selectionInput.clear();
        });
    ASSERT_EQ(run.Error(), "");
    ASSERT_TRUE(run->Start(kStartMs)) << run->Report();
    ASSERT_TRUE(run->WaitFor(Program::Master, "status Control \"again ", kStepMs)) << run->Report();
    run.CloseAndFinish();
    const auto login = run->Finish(Program::Login, kStepMs);
    EXPECT_EQ(login.exitCode, 0) << run->Report();

    const std::string master = run->Output(Program::Master);
    const std::string instance = run->Output(Program::Instance);
    // The login server: the refusal, then two plays; the client showed the refusal.
    EXPECT_EQ(run->Output(Program::Login).substr(run->Output(Program::Login).find('\n') + 1),
              "refused another password\nplay Hero\nplay Hero\n")
        << run->Report();
    EXPECT_NE(run->Output(Program::Client).find("Login failed: "), std::string::npos) << run->Report();
    // The world: four arrivals (the visit's, SampleOutdoor's, the dungeon's again and the
    // second visit's), the allocation, the travel, the gem and the trades before the leave
    // that ended the first visit.
    EXPECT_EQ(Count(instance, "\nhashes "), 4u) << instance;
    const size_t left = instance.find("\nleave 0\n");
    for (const char* line : {"\npickup 105 10 Double Strike\n", "\nsocket 2 1 0\n", "\ntouch 103\n", "\ntravel 4 ",
                             "\ngem-level 2 1 0 2\n", "\ntouch 108\n", "\ntravel 3 ", "\ntalk 104\n", "\nbought ",
                             "\nsold 1 1\n"})
        EXPECT_LT(instance.find(line), left) << line << instance;
    const size_t allocated = instance.find("\nallocate 201\n");
    ASSERT_NE(allocated, std::string::npos) << instance;
    EXPECT_LT(allocated, instance.find("\nleave 0\n")) << instance;
    EXPECT_EQ(instance.find("refuse"), std::string::npos) << instance;
    // The clicks hit what the client said stands there.
    for (const auto& [name, x, y] : {std::tuple{"passwordBox", kPasswordX, kPasswordY}, std::tuple{"seer_focus", kNodeX, kNodeY},
                                     std::tuple{"exit_to_log_in", kExitX, kExitY}}) {
        std::smatch rectangle;
        ASSERT_TRUE(std::regex_search(master, rectangle,
                                      std::regex(std::string("status Control \"") + name + " (-?\\d+) (-?\\d+) (-?\\d+) (-?\\d+) ")))
            << master;
        EXPECT_TRUE(x > std::stol(rectangle[1]) && x < std::stol(rectangle[3]) && y > std::stol(rectangle[2]) &&
                    y < std::stol(rectangle[4]))
            << rectangle[0];
    }
}

INSTANTIATE_TEST_SUITE_P(E2e, Play, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("OnOpenGl") : std::string("Headless");
                         });

}  // namespace PlayE2e
