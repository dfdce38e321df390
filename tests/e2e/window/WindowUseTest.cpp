// The client in its SDL window as a person uses it, under a virtual X server of the
// test's own, driven by real X input (xdotool) and asked about its controls through the
// testing master: typing, clicks where the controls are drawn, a resize, a login with the
// typed password at the default size and at 1280 x 800, and the wheel over a list.
#include "LoopbackRoad.h"
#include "VirtualDisplay.h"
#include "platform/Process.h"
#include "platform/Text.h"
#include "support/GoldenPicture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using WindowTests::kWindowStartMs;
using WindowTests::VirtualDisplay;

constexpr uint32_t kWindowStepMs = 60000;

bool Executable(const char* path)
{
    return ::access(path, X_OK) == 0;
}


// What the client answered about a control: its rectangle in client pixels, whether it
// has the keyboard focus, and its text.
struct ControlAnswer {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool focused = false;
    std::u16string text;
    int CentreX() const { return (left + right) / 2; }
    int CentreY() const { return (top + bottom) / 2; }
};

// A JSON string's value (the master's way of writing a status value).
std::u16string JsonValue(const std::string& quoted)
{
    std::u16string value;
    for (size_t i = 1; i + 1 < quoted.size(); ++i) {
        if (quoted[i] != '\\') {
            value.push_back(static_cast<char16_t>(static_cast<unsigned char>(quoted[i])));
            continue;
        }
        const char next = quoted[++i];
        if (next == 'u') {
            value.push_back(static_cast<char16_t>(std::stoul(quoted.substr(i + 1, 4), nullptr, 16)));
            i += 4;
        } else {
            value.push_back(static_cast<char16_t>(next));
        }
    }
    return value;
}

// The master's latest answer about `name` (it asks every few hundred milliseconds), if
// it names a shown control.
std::optional<ControlAnswer> LatestAnswer(const std::string& masterOutput, const std::string& name)
{
    const std::string mark = "status Control \"" + name + " ";
    const size_t at = masterOutput.rfind(mark);
    if (at == std::string::npos) return std::nullopt;
    const size_t end = masterOutput.find('\n', at);
    const std::u16string value = JsonValue(masterOutput.substr(at + 15, end - at - 15));
    std::string fields(value.begin(), value.end());   // the numbers are ASCII
    std::istringstream in(fields);
    std::string word;
    ControlAnswer answer;
    int focused = 0;
    if (!(in >> word >> answer.left >> answer.top >> answer.right >> answer.bottom >> focused)) return std::nullopt;
    answer.focused = focused != 0;
    // The text is what follows the sixth space.
    size_t spaces = 0, i = 0;
    for (; i < fields.size() && spaces < 6; ++i)
        if (fields[i] == ' ') ++spaces;
    if (spaces == 6) answer.text = value.substr(i);
    return answer;
}

// Waits until `done` holds, looking again each time the master (which asks every few
// hundred milliseconds) writes more; false when the time ran out.
template <class Done> bool WaitUntil(LoopbackRoad::Road& road, Done done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWindowStepMs);
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        road.WaitFor(LoopbackRoad::Program::Master, "\n", 200, 1u << 30);   // a wait for more output
    }
    return done();
}

// Waits until the client's answer about `name` satisfies `good`; the last answer (or
// none) when the time ran out (Shows says whether it did).
template <class Good>
std::optional<ControlAnswer> WaitForAnswer(LoopbackRoad::Road& road, const std::string& name, Good good)
{
    std::optional<ControlAnswer> answer;
    WaitUntil(road, [&] {
        answer = LatestAnswer(road.Output(LoopbackRoad::Program::Master), name);
        return answer && good(*answer);
    });
    return answer;
}

template <class Good> bool Shows(LoopbackRoad::Road& road, const std::string& name, Good good)
{
    const std::optional<ControlAnswer> answer = WaitForAnswer(road, name, good);
    return answer && good(*answer);
}

// The master asks about the login screen's controls again and again while the client
// runs, so that every answer the test waits for comes after what it did.
// The first row's name label ("label_name") is asked about too, for the selection screen.
// So are the chat's input line, the menu's shop button and the shop panel's button, in the area.
constexpr const char* kAskAboutLoginScreen =
    "after AtLoginScreen\nquery usernameBox\nquery passwordBox\nquery loginButton\nquery gatewayBox\n"
    "query newAccountButton\nquery label_name\nquery chat_input\nquery buyButton\nquery shopButton\n"
    "until NoSuchStatus 250\n";

// The account's characters as the login server lists them (NAME:LEAGUE:LEVEL:CLASS).
constexpr const char* kTwoCharacters = "Ann:Standard:3:0,Hero:Standard:5:1";

// More characters than the selection screen's list shows at once, so that it scrolls.
std::string ManyCharacters()
{
    std::string list = kTwoCharacters;
    for (int i = 1; i <= 14; ++i) list += ",Row" + std::to_string(100 + i).substr(1) + ":Standard:1:0";
    return list;
}

// How the client is started besides the display's settings.
struct ClientSetup {
    std::string characters = kTwoCharacters;
    // The answering world (`dkrpeer instance --world`) in place of the instance script,
    // so that the character stays in the area.
    bool world = false;
    std::vector<std::wstring> environment;   // more of the client's environment
};

class ClientWindow {
public:
    // `adjust` changes the road's options before the road is made (the world in place of
    // the instance script, the master's input, ...).
    ClientWindow(const VirtualDisplay& display, const std::vector<std::string>& displaySettings,
                 const ClientSetup& setup = {},
                 const std::function<void(const fs::path& work, LoopbackRoad::Options&)>& adjust = {})
        : display_(display), road_(Adjusted(Options(temp_.Path(), display, displaySettings, setup), adjust))
    {
    }
    const fs::path& Work() const { return temp_.Path(); }
    LoopbackRoad::Road& Road() { return road_; }

    // The client's window once it is shown: its id and its client area on the screen.
    bool FindWindow()
    {
        const auto found = display_.Run("xdotool", {"search", "--sync", "--onlyvisible", "--name", "^Duskreach$"});
        if (found.status != 0) return false;
        id_ = found.out.substr(0, found.out.find('\n'));
        return Geometry();
    }
    bool Geometry()
    {
        const auto shell = display_.Run("xdotool", {"getwindowgeometry", "--shell", id_});
        std::istringstream in(shell.out);
        for (std::string line; std::getline(in, line);) {
            const size_t equals = line.find('=');
            if (equals == std::string::npos) continue;
            const int value = std::stoi(line.substr(equals + 1));
            const std::string key = line.substr(0, equals);
            if (key == "X") x_ = value;
            if (key == "Y") y_ = value;
            if (key == "WIDTH") width_ = value;
            if (key == "HEIGHT") height_ = value;
        }
        return shell.status == 0;
    }
    int Width() const { return width_; }
    int Height() const { return height_; }
    const std::string& Id() const { return id_; }

    // A button (1 left, 3 right, 4 and 5 the wheel's notches) at a client point, pressed
    // `times` times.
    void Click(int x, int y, int button, int times = 1)
    {
        display_.Run("xdotool", {"mousemove", "--sync", std::to_string(x_ + x), std::to_string(y_ + y)});
        display_.Run("xdotool", {"click", "--repeat", std::to_string(times), "--delay", "30", std::to_string(button)});
    }
    void Type(const std::string& utf8) { display_.Run("xdotool", {"type", "--delay", "30", utf8}); }
    void Keys(const std::vector<std::string>& keys)
    {
        std::vector<std::string> args{"key", "--delay", "30"};
        args.insert(args.end(), keys.begin(), keys.end());
        display_.Run("xdotool", args);
    }

private:
    LoopbackRoad::Options Adjusted(LoopbackRoad::Options options,
                                   const std::function<void(const fs::path&, LoopbackRoad::Options&)>& adjust)
    {
        if (adjust) adjust(temp_.Path(), options);
        return options;
    }
    static LoopbackRoad::Options Options(const fs::path& work, const VirtualDisplay& display,
                                         const std::vector<std::string>& displaySettings, const ClientSetup& setup)
    {
        const std::string& characters = setup.characters;
        LoopbackRoad::Options options;
        options.programs = TestSupport::BuildDir();
        options.work = work;
        std::vector<std::string> login = LoopbackRoad::LoginRoad();
        for (std::string& line : login)
            if (line.starts_with("select ")) line = "select characters=" + characters + " select=1 leagues=Standard:0";
        options.loginScript = LoopbackRoad::ScriptText(login);
        options.instanceScript = LoopbackRoad::ScriptText(LoopbackRoad::InstanceRoad("7"));
        if (setup.world)
            options.instanceArguments = {L"--world", L"--name", L"Hero", L"--ticket", L"4242", L"--key-block",
                                         std::wstring(LoopbackRoad::kKeyBlockHex, LoopbackRoad::kKeyBlockHex + 128),
                                         L"--area", L"3", L"--seed", L"7", L"--class", L"1", L"--monsters", L"0",
                                         L"--items", L"0"};
        // No stored password: the one typed logs in.
        options.loginSettings = {std::string("gateway=") + LoopbackRoad::kGateway};
        options.displaySettings = displaySettings;
        options.clientArguments = {L"--nopatch", L"--nopreload", L"--nosound"};
        options.clientEnvironment = {L"DISPLAY=" + std::wstring(display.Name().begin(), display.Name().end()),
                                     L"DUSKREACH_PLATFORM=sdl", L"ASAN_OPTIONS=detect_leaks=0",
                                     L"ALSOFT_DRIVERS=null"};
        options.clientEnvironment.insert(options.clientEnvironment.end(), setup.environment.begin(),
                                         setup.environment.end());
        options.enterAtLoginScreen = false;
        options.selectionInput = "";
        options.masterInput = kAskAboutLoginScreen;
        return options;
    }

    const VirtualDisplay& display_;
    TestSupport::TempDir temp_;
    LoopbackRoad::Road road_;
    std::string id_;
    int x_ = 0, y_ = 0, width_ = 0, height_ = 0;
};

bool HasText(const ControlAnswer& answer, const std::u16string& text)
{
    return answer.text == text;
}

// Types into a box the way a person does: a click on it (left or right), the text, and
// the answer that shows it, focused.
void TypeInto(ClientWindow& window, const std::string& box, int button, const std::string& utf8,
              const std::u16string& expected)
{
    auto& road = window.Road();
    const auto shown = WaitForAnswer(road, box, [](const ControlAnswer&) { return true; });
    ASSERT_TRUE(shown) << box << "\n" << road.Report();
    window.Click(shown->CentreX(), shown->CentreY(), button);
    const auto focused = WaitForAnswer(road, box, [](const ControlAnswer& a) { return a.focused; });
    ASSERT_TRUE(focused && focused->focused) << box << " took no focus from button " << button << "\n" << road.Report();
    window.Type(utf8);
    const auto typed = WaitForAnswer(road, box, [&](const ControlAnswer& a) { return HasText(a, expected); });
    ASSERT_TRUE(typed && HasText(*typed, expected))
        << box << ": " << (typed ? std::string(typed->text.begin(), typed->text.end()) : "no answer") << "\n"
        << road.Report();
}

// The login screen at the window's size: the account and password typed (every
// character once, 'é' from a French layout, the account box taken by a right click),
// the login button clicked where it is drawn: the typed password logs in.
void UseLoginScreen(ClientWindow& window, const VirtualDisplay& display)
{
    auto& road = window.Road();
    // A right click gives the account box the keyboard; the French layout types é.
    ASSERT_EQ(display.Run("setxkbmap", {"fr"}).status, 0);
    TypeInto(window, "usernameBox", 3, "Ab1\xC3\xA9", u"Ab1\u00E9");
    window.Keys({"BackSpace", "BackSpace", "BackSpace", "BackSpace"});
    ASSERT_TRUE(WaitForAnswer(road, "usernameBox", [](const ControlAnswer& a) { return a.text.empty(); }));
    ASSERT_EQ(display.Run("setxkbmap", {"us"}).status, 0);
    window.Type(LoopbackRoad::kAccount);
    ASSERT_TRUE(WaitForAnswer(road, "usernameBox", [](const ControlAnswer& a) { return HasText(a, u"tester"); }));
    ASSERT_EQ(display.Run("setxkbmap", {"fr"}).status, 0);
    TypeInto(window, "passwordBox", 1, "Ab1 \xC3\xA9", u"Ab1 \u00E9");
    window.Keys({"BackSpace", "BackSpace", "BackSpace", "BackSpace", "BackSpace"});
    ASSERT_TRUE(WaitForAnswer(road, "passwordBox", [](const ControlAnswer& a) { return a.text.empty(); }));
    ASSERT_EQ(display.Run("setxkbmap", {"us"}).status, 0);
    window.Type("secret");
    ASSERT_TRUE(WaitForAnswer(road, "passwordBox", [](const ControlAnswer& a) { return HasText(a, u"secret"); }));

    const auto login = WaitForAnswer(road, "loginButton", [](const ControlAnswer&) { return true; });
    ASSERT_TRUE(login);
    // Drawn inside the window, not cut off and not squeezed.
    EXPECT_GT(login->left, 0);
    EXPECT_LT(login->right, window.Width());
    EXPECT_LT(login->bottom, window.Height());
    window.Click(login->CentreX(), login->CentreY(), 1);
    EXPECT_TRUE(road.WaitFor(LoopbackRoad::Program::Master, "status AtCharacterSelect", kWindowStepMs)) << road.Report();
}

// The wheel over the character list scrolls it: three notches down move its first row
// up, and as many back bring it where it was.
void ScrollCharacterList(ClientWindow& window)
{
    auto& road = window.Road();
    const auto top = WaitForAnswer(road, "label_name", [](const ControlAnswer& a) { return HasText(a, u"Ann"); });
    ASSERT_TRUE(top && HasText(*top, u"Ann")) << road.Report();
    window.Click(top->CentreX(), top->CentreY(), 5, 3);
    const auto down = WaitForAnswer(road, "label_name", [&](const ControlAnswer& a) { return a.top < top->top; });
    ASSERT_TRUE(down && down->top < top->top) << "the list did not scroll down\n" << road.Report();
    window.Click(top->CentreX(), top->CentreY(), 4, 3);
    const auto back = WaitForAnswer(road, "label_name", [&](const ControlAnswer& a) { return a.top == top->top; });
    EXPECT_TRUE(back && back->top == top->top) << "the list did not scroll back\n" << road.Report();
}

bool XToolsPresent()
{
    return Executable("/usr/bin/Xvfb") && Executable("/usr/bin/xdotool") && Executable("/usr/bin/setxkbmap");
}

// Each test on an X display of its own.
class SdlWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!XToolsPresent()) GTEST_SKIP() << "Xvfb, xdotool or setxkbmap is not installed";
        display_.emplace();
        ASSERT_FALSE(display_->Name().empty()) << "Xvfb did not start";
    }
    const VirtualDisplay& Display() const { return *display_; }

private:
    std::optional<VirtualDisplay> display_;
};

// Starts the road and waits for the login screen in the shown window.
testing::AssertionResult StartAtLoginScreen(ClientWindow& window)
{
    auto& road = window.Road();
    if (!road.Start(kWindowStartMs)) return testing::AssertionFailure() << road.Error() << road.Report();
    if (!road.WaitFor(LoopbackRoad::Program::Master, "status AtLoginScreen", kWindowStartMs) || !window.FindWindow())
        return testing::AssertionFailure() << road.Report();
    return testing::AssertionSuccess();
}

}  // namespace

// At the settings' 1024 x 768: the window and its picture have that size, typing and
// clicks land where the controls are drawn; after the window is made 800 x 600 the
// picture follows it and they still do.
TEST_F(SdlWindow, APersonLogsInAtTheDefaultSizeAndAfterAResize)
{
    const VirtualDisplay& display = Display();
    ClientWindow window(display, {});
    auto& road = window.Road();
    ASSERT_TRUE(StartAtLoginScreen(window));
    EXPECT_EQ(window.Width(), 1024);
    EXPECT_EQ(window.Height(), 768);
    EXPECT_TRUE(road.WaitFor(LoopbackRoad::Program::Master, "status ClientResolution \"1024 768\"", kWindowStepMs));

    // The picture follows the window: the controls' places at 800 x 600.
    const auto before = WaitForAnswer(road, "loginButton", [](const ControlAnswer&) { return true; });
    ASSERT_TRUE(before);
    ASSERT_EQ(display.Run("xdotool", {"windowsize", "--sync", window.Id(), "800", "600"}).status, 0);
    ASSERT_TRUE(window.Geometry());
    EXPECT_EQ(window.Width(), 800);
    EXPECT_EQ(window.Height(), 600);
    const auto after = WaitForAnswer(road, "loginButton", [&](const ControlAnswer& a) { return a.right < before->right; });
    ASSERT_TRUE(after && after->right < before->right) << road.Report();
    // Same proportions: the button is as much smaller across as down.
    const double across = double(after->right - after->left) / (before->right - before->left);
    const double down = double(after->bottom - after->top) / (before->bottom - before->top);
    EXPECT_NEAR(across, down, 0.05);
    UseLoginScreen(window, display);
}

// At 1280 x 800 with more characters than the selection list shows: the login, then the
// wheel scrolls the list.
TEST_F(SdlWindow, APersonLogsInAt1280By800AndScrollsTheCharacterList)
{
    const VirtualDisplay& display = Display();
    ClientWindow window(display, {"resolution_width=1280", "resolution_height=800"},
                        {ManyCharacters(), false, {}});
    ASSERT_TRUE(StartAtLoginScreen(window));
    EXPECT_EQ(window.Width(), 1280);
    EXPECT_EQ(window.Height(), 800);
    UseLoginScreen(window, display);
    ScrollCharacterList(window);
}

// The loopback world in the window, as a person plays it: a click on the ground item
// picks it up into the inventory, a click on it there takes it on the cursor, and a click
// on an empty cell puts it down there. The world hears one placement and no drop: the
// click on the inventory is the inventory's, never a click on the ground.
TEST_F(SdlWindow, AnItemClickedOntoAnInventoryCellIsPlacedAndNotDropped)
{
    const VirtualDisplay& display = Display();
    // The area's walk layer at the world's seed, from the build's pack.
    TestSupport::TempDir layer;
    const fs::path walk = layer.Path() / "walk.txt";
    const auto generated = TestSupport::RunProgram(
        TestSupport::BuildDir() / "tools" / "dkrterrain" / "dkrterrain",
        {"gen", "--pack", (TestSupport::BuildDir() / "Content.dskp").string(), "--area", "SampleDungeon", "--seed", "7",
         "--dump", walk.string()});
    ASSERT_EQ(generated.status, 0) << generated.err;
    ClientWindow window(display, {}, ClientSetup{}, [&](const fs::path&, LoopbackRoad::Options& options) {
        const std::wstring content = (TestSupport::SourceDir() / "content" / "files").wstring();
        options.loginScript = LoopbackRoad::ScriptText(LoopbackRoad::LoginRoad());
        options.instanceScript.clear();
        options.instanceArguments = {
            L"--world", L"--name", L"Hero", L"--ticket", L"4242", L"--key-block",
            std::wstring(LoopbackRoad::kKeyBlockHex, LoopbackRoad::kKeyBlockHex + 128), L"--area", L"3", L"--seed", L"7",
            L"--class", L"1", L"--monsters", L"0", L"--items", L"1", L"--content", content, L"--walk", walk.wstring()};
        // The stored account logs in; in the area a Shift press asks for the world's view,
        // then the master asks where the inventory's cells are once the panel shows.
        options.loginSettings = {};
        options.enterAtLoginScreen = true;
        options.selectionInput = LoopbackRoad::kPlayInput;
        options.masterInput = "key 0,1,16\nkey 0,0,16\nafter WorldView\nquery InventoryPanel 250\nquery MainInventory\n"
                              "query heldItem\nuntil NoSuchStatus 250\n";
    });
    auto& road = window.Road();
    ASSERT_TRUE(road.Start(kWindowStartMs)) << road.Error() << road.Report();
    ASSERT_TRUE(road.WaitFor(LoopbackRoad::Program::Master, "status WorldView", kWindowStepMs)) << road.Report();
    ASSERT_TRUE(window.FindWindow()) << road.Report();

    // The ground item (the world's second object, after the player) where its label is
    // drawn: "ID X Y SX SY LIFE" entries, the player first.
    const std::string master = road.Output(LoopbackRoad::Program::Master);
    const size_t at = master.find("status WorldView \"");
    ASSERT_NE(at, std::string::npos);
    const std::string view = master.substr(at + 18, master.find('"', at + 18) - at - 18);
    std::istringstream entries(view.substr(view.find(';') + 1));
    long id = 0, x = 0, y = 0, sx = 0, sy = 0;
    ASSERT_TRUE(entries >> id >> x >> y >> sx >> sy) << view;
    window.Click(static_cast<int>(sx), static_cast<int>(sy), 1);
    ASSERT_TRUE(road.WaitFor(LoopbackRoad::Program::Instance, "pickup ", kWindowStepMs)) << road.Report();

    // The inventory: the item stands in its first cell; it is taken on the cursor, then
    // put into an empty cell of the same grid.
    window.Keys({"i"});
    const auto grid = WaitForAnswer(road, "MainInventory", [](const ControlAnswer&) { return true; });
    ASSERT_TRUE(grid) << road.Report();
    const double cellWidth = (grid->right - grid->left) / 12.0, cellHeight = (grid->bottom - grid->top) / 5.0;
    const auto cell = [&](int column, int row) {
        window.Click(static_cast<int>(grid->left + cellWidth * (column + 0.5)),
                     static_cast<int>(grid->top + cellHeight * (row + 0.5)), 1);
    };
    cell(0, 0);
    ASSERT_TRUE(road.WaitFor(LoopbackRoad::Program::Instance, "pick ", kWindowStepMs)) << road.Report();
    // The world has heard the pick; the cell below takes the item only once the client
    // holds it on its cursor.
    ASSERT_TRUE(WaitForAnswer(road, "heldItem", [](const ControlAnswer&) { return true; })) << road.Report();
    cell(8, 1);
    ASSERT_TRUE(road.WaitFor(LoopbackRoad::Program::Instance, "place ", kWindowStepMs)) << road.Report();
    EXPECT_EQ(road.CloseClient(kWindowStepMs).exitCode, 0) << road.Report();
    EXPECT_EQ(road.Finish(LoopbackRoad::Program::Instance, kWindowStepMs).exitCode, 0) << road.Report();
    const std::string world = road.Output(LoopbackRoad::Program::Instance);
    EXPECT_EQ(LoopbackRoad::Count(world, "place "), 1u) << world;
    EXPECT_EQ(LoopbackRoad::Count(world, "drop "), 0u) << world;
}

// Another program destroys the window (as xkill or a failing window manager may): the
// client ends as after the person's own close, in order, with nothing to report.
TEST_F(SdlWindow, AWindowAnotherProgramDestroysEndsTheClientInOrder)
{
    const VirtualDisplay& display = Display();
    ClientWindow window(display, {});
    auto& road = window.Road();
    ASSERT_TRUE(StartAtLoginScreen(window));
    display.Run("xdotool", {"windowclose", window.Id()});
    const auto end = road.Finish(LoopbackRoad::Program::Client, kWindowStepMs);
    ASSERT_TRUE(end.finished) << road.Report();
    EXPECT_EQ(end.exitCode, 0) << road.Report();
    const std::string log = road.Output(LoopbackRoad::Program::Client) + road.Errors(LoopbackRoad::Program::Client);
    EXPECT_EQ(LoopbackRoad::Count(log, "CRIT"), 0u) << log;
    EXPECT_EQ(LoopbackRoad::Count(log, "X Error"), 0u) << log;
}

namespace {

// The person's web browser, as the client finds it on its PATH: a stand-in for xdg-open
// that writes each address it is given as a line of a file.
class BrowserStandIn {
public:
    BrowserStandIn()
    {
        fs::create_directories(dir_ / "bin");
        const fs::path program = dir_ / "bin" / "xdg-open";
        TestSupport::WriteFileText(program, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + Opened().string() + "'\n");
        fs::permissions(program, fs::perms::owner_all);
    }
    std::wstring PathEntry() const
    {
        const char* path = std::getenv("PATH");
        return L"PATH=" + (dir_ / "bin").wstring() + L":" + Platform::WideFromUtf8(path ? path : "/usr/bin:/bin");
    }
    fs::path Opened() const { return dir_ / "opened.txt"; }
    // The addresses opened so far.
    std::vector<std::string> Addresses() const
    {
        std::vector<std::string> lines;
        if (!fs::exists(Opened())) return lines;
        std::istringstream in(TestSupport::ReadFileText(Opened()));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

private:
    TestSupport::TempDir dir_;
};

bool OneEndsWith(const std::vector<std::string>& lines, const std::string& end)
{
    for (const std::string& line : lines)
        if (line.size() >= end.size() && line.compare(line.size() - end.size(), end.size(), end) == 0) return true;
    return false;
}

void ClickOn(ClientWindow& window, const std::string& name)
{
    const auto shown = WaitForAnswer(window.Road(), name, [](const ControlAnswer&) { return true; });
    ASSERT_TRUE(shown) << name << " is not shown\n" << window.Road().Report();
    window.Click(shown->CentreX(), shown->CentreY(), 1);
}

}  // namespace

// The desktop's clipboard and browser from the game: an account name another program put
// on the clipboard pasted with Ctrl+V; the password box's copy and cut give the clipboard
// nothing; the new-account page opened; in the area, chat text selected and copied with
// Ctrl+C is what other programs read, and the shop button opens the shop's page.
TEST_F(SdlWindow, APersonCopiesPastesAndOpensPagesThroughTheDesktop)
{
    if (!Executable("/usr/bin/xclip")) GTEST_SKIP() << "xclip is not installed";
    const VirtualDisplay& display = Display();
    const BrowserStandIn browser;
    ClientWindow window(display, {}, {kTwoCharacters, true, {browser.PathEntry()}});
    auto& road = window.Road();
    ASSERT_TRUE(StartAtLoginScreen(window));

    ASSERT_TRUE(display.PutOnClipboard(LoopbackRoad::kAccount));
    ASSERT_NO_FATAL_FAILURE(ClickOn(window, "usernameBox"));
    ASSERT_TRUE(Shows(road, "usernameBox", [](const ControlAnswer& a) { return a.focused; }));
    window.Keys({"ctrl+v"});
    ASSERT_TRUE(Shows(road, "usernameBox", [](const ControlAnswer& a) { return HasText(a, u"tester"); }))
        << road.Report();

    ASSERT_NO_FATAL_FAILURE(TypeInto(window, "passwordBox", 1, "secret", u"secret"));
    window.Keys({"shift+Home", "ctrl+c", "ctrl+x"});
    // The cut took the text away: both keys have been handled.
    ASSERT_TRUE(Shows(road, "passwordBox", [](const ControlAnswer& a) { return a.text.empty(); }));
    EXPECT_EQ(display.Clipboard(), LoopbackRoad::kAccount);
    window.Type("secret");
    ASSERT_TRUE(Shows(road, "passwordBox", [](const ControlAnswer& a) { return HasText(a, u"secret"); }));

    ASSERT_NO_FATAL_FAILURE(ClickOn(window, "newAccountButton"));
    EXPECT_TRUE(WaitUntil(road, [&] { return OneEndsWith(browser.Addresses(), "/account/create"); }))
        << road.Report();

    ASSERT_NO_FATAL_FAILURE(ClickOn(window, "loginButton"));
    ASSERT_TRUE(road.WaitFor(LoopbackRoad::Program::Master, "status AtCharacterSelect", kWindowStepMs)) << road.Report();
    ASSERT_TRUE(Shows(road, "label_name", [](const ControlAnswer&) { return true; })) << road.Report();
    window.Keys({"Return"});
    ASSERT_TRUE(road.WaitFor(LoopbackRoad::Program::Master, "status EnteredInstance", kWindowStepMs)) << road.Report();

    // Enter opens the chat's input line.
    window.Keys({"Return"});
    ASSERT_TRUE(Shows(road, "chat_input", [](const ControlAnswer& a) { return a.focused; })) << road.Report();
    window.Type("hello desktop");
    // The line begins with its channel's mark.
    ASSERT_TRUE(Shows(road, "chat_input", [](const ControlAnswer& a) { return HasText(a, u"#hello desktop"); }))
        << road.Report();
    window.Keys({"shift+Home", "ctrl+c"});
    EXPECT_TRUE(WaitUntil(road, [&] { return display.Clipboard() == "#hello desktop"; })) << display.Clipboard();
    window.Keys({"Escape"});

    ASSERT_NO_FATAL_FAILURE(ClickOn(window, "buyButton"));
    ASSERT_NO_FATAL_FAILURE(ClickOn(window, "shopButton"));
    EXPECT_TRUE(WaitUntil(road, [&] { return OneEndsWith(browser.Addresses(), "/shop/"); })) << road.Report();
    for (const std::string& address : browser.Addresses()) EXPECT_EQ(address.rfind("https://", 0), 0u) << address;
}

// The login screen over the ship's deck as the program draws it on OpenGL at the
// settings' size: a while after the screen opened the master presses the screenshot key
// (F8), and the picture saved in the documents folder matches the golden one.
namespace {

void ExpectLoginScreenPicture(const std::vector<std::string>& displaySettings, const std::string& golden)
{
    TestSupport::TempDir temp;
    LoopbackRoad::Options options;
    options.programs = TestSupport::BuildDir();
    options.work = temp.Path();
    options.loginScript = LoopbackRoad::ScriptText({});
    options.instanceScript = LoopbackRoad::ScriptText({"await-close within=1000"});
    options.clientEnvironment = {L"DUSKREACH_PLATFORM=gl"};
    options.displaySettings = displaySettings;
    options.enterAtLoginScreen = false;
    options.selectionInput = "";
    options.masterInput = "after AtLoginScreen\nwait 4000\nkey 0,1,119\nkey 0,0,119\n";
    LoopbackRoad::Road road(options);
    ASSERT_TRUE(road.Start(kWindowStartMs)) << road.Report();
    ASSERT_TRUE(road.WaitFor(LoopbackRoad::Program::Master, "status AtLoginScreen ", kWindowStepMs)) << road.Report();
    const fs::path shot = temp.Path() / "documents" / "My Games" / "Duskreach" / "Screenshots" / "screenshot-0000.png";
    const auto start = std::chrono::steady_clock::now();
    // Written whole once the next file check sees it a second time at the same size.
    std::uintmax_t size = 0;
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(kWindowStepMs)) {
        road.WaitFor(LoopbackRoad::Program::Master, "\n", 500, 1u << 30);
        if (!fs::exists(shot)) continue;
        const std::uintmax_t now = fs::file_size(shot);
        if (now > 0 && now == size) break;
        size = now;
    }
    ASSERT_TRUE(fs::exists(shot)) << road.Report();
    EXPECT_EQ(road.CloseClient(kWindowStepMs).exitCode, 0) << road.Report();
    EXPECT_TRUE(TestSupport::MatchesGolden(shot, TestSupport::SourceDir() / "tests/golden" / golden));
}

}  // namespace

TEST(LoginScreenPicture, TheLoginScreenStandsOverTheShipsDeck)
{
    ExpectLoginScreenPicture({}, "pregame-login-scene.png");
}

// A wider window shows more of the deck; the screen's controls keep their size and
// proportions and stay centred.
TEST(LoginScreenPicture, TheLoginScreenFillsAWideWindowUnstretched)
{
    ExpectLoginScreenPicture({"resolution_width=1280", "resolution_height=800"}, "pregame-login-scene-1280x800.png");
}
