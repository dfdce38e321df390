// dkrpregame: the pre-game screens' numbers, one line per query.
//   dkrpregame countdown EPOCH...     the open-beta countdown at each time (seconds since 1970, UTC)
//   dkrpregame launch HOUR DAY...     the UTC time of each hour and day of January 2013
//   dkrpregame fade MS...             a message log line's opacity at each age in milliseconds
//   dkrpregame render --png FILE [selection|creation]
//                                     a picture of the pre-game screens with log lines and the
//                                     options panel open, of the character selection's panel
//                                     with two characters, or of the character creation with a
//                                     password league (reads the sample content)
//   dkrpregame tips FILE SEED COUNT   the tips the area loading screen shows at COUNT
//                                     showings, "tip N" each (N counts the file's tips from
//                                     1), each shuffle seeded SEED, SEED + 1, ...
//   dkrpregame env EVENTS SECONDS...  the login scene's environment at each time of a ship
//                                     animation whose events are TIME:NAME,... ("-" for none)
//   dkrpregame play CURRENT TIME LENGTH NEW NEWLENGTH MIRROR
//                                     what the login scene does when an object playing
//                                     CURRENT is told to play NEW ("-" for no mirror)
//   dkrpregame walk SCRIPT --login-port P [--pack PACK] [--web-port W]
//                                     the real pre-game screens driven by a script against the
//                                     login server at P (and a web server at W), printing the
//                                     states, log lines, statuses and selections as they come
#include "Walk.h"
#include "ingameui/hud/MessageList.h"
#include "pregame/AreaTips.h"
#include "pregame/CharacterSelectList.h"
#include "pregame/LoginScene.h"
#include "pregame/OpenBetaCountdown.h"
#include "pregame/PreGameStates.h"
#include "ui/controls/TextBox.h"
#include "platform/Text.h"
#include "platform/gfx/gl/GlExecutor.h"
#include "renderer/Screenshot.h"
#include "support/PreGameHarness.h"
#include "support/ToolArgs.h"
#include "support/ToolPack.h"
#include "support/ToolUsage.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <exception>
#include <fstream>
#include <iterator>
#include <span>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

const Tools::ToolUsage kUsage("dkrpregame", {
    {"countdown EPOCH...", "the open-beta countdown at each time (seconds since 1970, UTC)"},
    {"launch HOUR DAY...", "the UTC time of each hour and day of January 2013"},
    {"fade MS...", "a message log line's opacity at each age"},
    {"render --png FILE [selection|creation]", "a picture of the pre-game screens, selection or creation"},
    {"tips FILE SEED COUNT", "the tips the area loading screen shows"},
    {"env EVENTS SECONDS...", "the login scene's environment at each time of a ship animation"},
    {"play CURRENT TIME LENGTH NEW NEWLENGTH MIRROR", "what the login scene does when told to play NEW"},
    {"walk SCRIPT --login-port P [--pack PACK] [--web-port W]",
     "the real pre-game screens driven by a script against a login server"},
});

// A malformed argument: reported as "error: ARG", exit 1.
struct BadArgument {
    std::string argument;
};

long long Whole(const std::string& text, long long low, long long high)
{
    const auto value = Tools::WholeNumber(text, low, high);
    if (!value) throw BadArgument{text};
    return *value;
}

float Seconds(const std::string& text)
{
    float value = 0.0f;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || !std::isfinite(value))
        throw BadArgument{text};
    return value;
}

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

std::string Shortest(float value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

int Countdown(const std::vector<std::string>& values)
{
    for (const std::string& value : values) {
        const int64_t now = Whole(value, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
        if (!States::IsOpenBetaCountdownShown(now)) {
            std::cout << "countdown hidden\n";
            continue;
        }
        const States::Duration left = States::SplitDuration(States::OpenBetaSecondsLeft(now));
        std::cout << "countdown";
        for (const uint32_t field : {left.days, left.hours, left.minutes, left.seconds})
            std::cout << ' ' << Narrow(States::CountdownField(field));
        std::cout << '\n';
    }
    return 0;
}

int Launch(const std::vector<std::string>& values)
{
    for (size_t i = 0; i + 1 < values.size(); i += 2) {
        const auto hour = static_cast<int32_t>(Whole(values[i], INT32_MIN, INT32_MAX));
        const auto day = static_cast<int32_t>(Whole(values[i + 1], INT32_MIN, INT32_MAX));
        std::cout << "launch " << States::MakeLaunchTime(hour, day) << '\n';
    }
    return 0;
}

// Ages beyond half the tick counter's range read as times before the line was added.
int Fade(const std::vector<std::string>& values)
{
    for (const std::string& value : values) {
        const auto age = static_cast<uint32_t>(Whole(value, 0, INT32_MAX));
        uint32_t ticks = 0;
        UI::MessageList log;
        log.SetTickSource([&ticks] { return ticks; });
        log.AddMessage(L"> line");
        ticks = age;
        log.Update(0.0f, 0.0f);
        if (log.Entries().empty()) std::cout << "fade " << age << " removed\n";
        else std::cout << "fade " << age << ' ' << Shortest(log.Entries().front().line->GetOpacity()) << '\n';
    }
    return 0;
}

// The pre-game root at 1280 x 720: three log lines (one wrapping), then the options panel
// opened over the screens.
int Render(const std::string& png)
{
    Platform::Gl::UsePlatformFromEnvironmentOrExit();
    Tools::PreGameHarness harness;
    harness.Enter();
    States::PreGameState& state = harness.PreGame();
    state.AddMessage(L"Unable to connect to login server.");
    state.AddMessage(L"Connected to login server.");
    state.AddMessage(L"The account name or password is not correct. Check them and try again, or create a new account.");
    harness.Frame();
    state.ToggleOptionsPanel();
    harness.Run(100);
    harness.Draw();
    if (Platform::Failed(Renderer::SaveBackBuffer(harness.Device(), Platform::WideFromUtf8(png))))
        throw std::runtime_error("cannot save " + png);
    return 0;
}

// The character selection's panel at 1280 x 720 in place of the login screen: two
// characters, the second of a hardcore league and selected.
int RenderSelection(const std::string& png)
{
    Platform::Gl::UsePlatformFromEnvironmentOrExit();
    Tools::PreGameHarness harness;
    harness.Enter();
    harness.PreGame().FirstSubStateArea()->SetVisible(false);
    auto panel = std::make_unique<States::CharacterSelectList>();
    States::CharacterSelectList& list = *panel;
    harness.PreGame().SecondSubStateArea()->Children().Append(panel.release());
    list.SetVisible(true);
    Network::LeagueEntry standard, hardcore;
    standard.name = L"Standard";
    hardcore.name = L"Hardcore";
    hardcore.flags = Network::LeagueEntry::kHardcore;
    list.FillLeagues({standard, hardcore});
    Network::CharacterEntry first, second;
    first.name = L"Ashwin";
    first.league = L"Standard";
    first.level = 12;
    first.classIndex = 1;
    second.name = L"Merrow";
    second.league = L"Hardcore";
    second.level = 47;
    second.classIndex = 0;
    list.FillCharacters({first, second}, 1);
    harness.Run(100);
    harness.Draw();
    if (Platform::Failed(Renderer::SaveBackBuffer(harness.Device(), Platform::WideFromUtf8(png))))
        throw std::runtime_error("cannot save " + png);
    return 0;
}

// The character creation at 1280 x 720 in place of the login screen: the six class
// overlays, a typed name and a league that asks for a password (its frame shown below
// the buttons); no class chosen.
int RenderCreation(const std::string& png)
{
    Platform::Gl::UsePlatformFromEnvironmentOrExit();
    Tools::PreGameHarness harness;
    harness.Enter();
    harness.PreGame().FirstSubStateArea()->SetVisible(false);
    States::CreateCharacterState& create = harness.CreateCharacter();
    Network::LeagueEntry standard, hardcore, sealed;
    standard.name = L"Standard";
    hardcore.name = L"Hardcore";
    hardcore.flags = Network::LeagueEntry::kHardcore;
    sealed.name = L"Sealed";
    sealed.text = L"A league for invited players.";
    sealed.flags = Network::LeagueEntry::kPasswordRequired;
    create.SetLeagues(L"Sealed", {standard, hardcore, sealed});
    App::PushState(harness.Manager(), harness.Manager().GetState(States::CreateCharacterState::kName));
    harness.Frame();
    if (!create.NameBox()) throw std::runtime_error("the creation screen was not built");
    create.NameBox()->SetText(L"Elowen");
    harness.Run(500);
    harness.Draw();
    if (Platform::Failed(Renderer::SaveBackBuffer(harness.Device(), Platform::WideFromUtf8(png))))
        throw std::runtime_error("cannot save " + png);
    return 0;
}

int Tips(const std::vector<std::string>& args)
{
    std::ifstream in(args[0], std::ios::binary);
    if (!in) throw BadArgument{args[0]};
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto seed = static_cast<uint32_t>(Whole(args[1], 0, std::numeric_limits<uint32_t>::max()));
    const long long count = Whole(args[2], 0, 1000000);
    uint32_t shuffles = 0;
    States::TipDeck deck(States::ReadTips(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())),
                         [&] { return seed + shuffles++; });
    for (long long i = 0; i < count; ++i) {
        const std::optional<size_t> tip = deck.Next();
        if (!tip) break;
        std::cout << "tip " << *tip + 1 << '\n';
    }
    return 0;
}

// The events are given in any order; the scene sorts them as it reads the animation.
int Environment(const std::vector<std::string>& args)
{
    Game::AnimationInfo animation;
    if (args[0] != "-") {
        size_t start = 0;
        while (start <= args[0].size()) {
            const size_t end = std::min(args[0].find(',', start), args[0].size());
            const std::string item = args[0].substr(start, end - start);
            const size_t colon = item.find(':');
            if (colon == std::string::npos) throw BadArgument{item};
            Game::AnimationEvent event;
            event.time = Seconds(item.substr(0, colon));
            event.name = item.substr(colon + 1);
            animation.events.push_back(event);
            start = end + 1;
        }
    }
    const std::vector<States::EnvironmentEvent> events = States::EnvironmentEventsOf(animation);
    for (size_t i = 1; i < args.size(); ++i) {
        const States::EnvironmentEvent* chosen = States::EnvironmentAt(events, Seconds(args[i]));
        std::cout << "env " << (chosen ? Platform::Utf8FromWide(chosen->path) : "-") << '\n';
    }
    return 0;
}

int Play(const std::vector<std::string>& args)
{
    const std::string& current = args[0];
    const float time = Seconds(args[1]), length = Seconds(args[2]), newLength = Seconds(args[4]);
    const std::string& next = args[3];
    if (next == current) {
        std::cout << "keep\n";
        return 0;
    }
    const float start = args[5] != "-" && current == args[5] ? States::MirroredStart(time, length, newLength) : 0.0f;
    std::cout << "play " << next << ' ' << Shortest(start) << '\n';
    return 0;
}

// The script is read whole before the screens start.
int Walk(const std::vector<std::string>& args)
{
    PreGameTool::WalkOptions options;
    std::optional<std::string> loginPort, webPort, pack;
    for (size_t i = 2; i < args.size(); i += 2) {
        std::optional<std::string>* value =
            args[i] == "--login-port" ? &loginPort : args[i] == "--web-port" ? &webPort : args[i] == "--pack" ? &pack : nullptr;
        if (!value || i + 1 == args.size() || *value) return kUsage.Bad();
        *value = args[i + 1];
    }
    if (!loginPort) return kUsage.Bad();
    options.loginPort = static_cast<uint16_t>(Whole(*loginPort, 1, 65535));
    if (webPort) options.webPort = static_cast<uint16_t>(Whole(*webPort, 1, 65535));
    if (pack) options.pack = *pack;
    std::ifstream in(args[1], std::ios::binary);
    if (!in) throw BadArgument{args[1]};
    std::vector<PreGameTool::WalkStep> steps;
    try {
        steps = PreGameTool::ReadWalkScript(in);
    } catch (const PreGameTool::BadScript& bad) {
        std::cerr << "error: " << bad.what() << '\n';
        return 2;
    }
    PreGameTool::RunWalk(steps, options, std::cout);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (Tools::ToolUsage::Asked(argc, argv)) return kUsage.Help();
    // The sample content wherever the tool runs from: the working folder's own, else the
    // build's pack.
    const Tools::ProcessPackScope content(L"");
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() < 2) return kUsage.Bad();
    const std::vector<std::string> values(args.begin() + 1, args.end());
    try {
        if (args[0] == "countdown") return Countdown(values);
        if (args[0] == "launch" && values.size() % 2 == 0) return Launch(values);
        if (args[0] == "fade") return Fade(values);
        if (args[0] == "render" && args.size() == 3 && args[1] == "--png") return Render(args[2]);
        if (args[0] == "render" && args.size() == 4 && args[1] == "--png" && args[3] == "selection")
            return RenderSelection(args[2]);
        if (args[0] == "render" && args.size() == 4 && args[1] == "--png" && args[3] == "creation")
            return RenderCreation(args[2]);
        if (args[0] == "walk") return Walk(args);
        if (args[0] == "tips" && values.size() == 3) return Tips(values);
        if (args[0] == "env" && values.size() >= 2) return Environment(values);
        if (args[0] == "play" && values.size() == 6) return Play(values);
        return kUsage.Bad();
    } catch (const BadArgument& bad) {
        std::cerr << "error: " << bad.argument << '\n';
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "error: " << e.what() << '\n';
        return 1;
    }
}
