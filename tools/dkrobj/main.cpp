// dkrobj: looks inside object types, event scripts, line walks and the active window.
//
//   dkrobj show [--raw | --game] [PACK] PATH [PRIMARY SECONDARY]
//       Loads the type at PATH (a metadata path, from PACK, else the sample content) with its parents through the registries start-up
//       fills ("ot" and "otc"; "ao" and "aoc" for a path ending in ".ao") and prints
//       each component's settings as a text block. A world type is a game object type,
//       so Positioned comes first. With --raw every component name and key is accepted
//       (PRIMARY and SECONDARY name the file kinds then), so the output is what the
//       files say. With --game the type is found as the game finds it, through the game
//       object register (the rows of the object tables and Metadata/GameObjectRegister),
//       so a table row's type without a file of its own loads its parent and takes its
//       row's settings; "VARIETY@LEVEL" is a monster variety's type at that level. A file the reader refuses prints the reader's message, exit 1.
//   dkrobj vork [--string TEXT]... [--owner PATH [--pack PACK]] SCRIPT
//       Compiles SCRIPT against the script functions start-up registers, the TEXTs
//       being the temporary strings 0, 1, ...; one line per statement. The script is
//       compiled as a script of the type at PATH, loaded as show loads it (from PACK,
//       else the sample content); without --owner, of a type
//       without components.
//   dkrobj linewalk X0 Y0 X1 Y1 [Z0 Z1]
//       Walks the line at speed 1 and prints every step, then the step count and times.
//   dkrobj window W H X Y
//       The active window of a player at world (X, Y) of a W x H-cell map.
//   dkrobj emitter KEY=VALUE... --root DIR --seed S --dt SECONDS --frames N
//       A SoundEmitter type from the keys in order (a value with a decimal point is a
//       number, "sound_group" a text; groups are found below DIR), the random state S,
//       one emitter ticked N times by SECONDS: a line per play, then the random state.
//   dkrobj label OWNER AREA
//       The label of an open portal of OWNER leading to AREA.
//   dkrobj segments --mesh FILE --text TEXT [--extra TEXT --chance C] --root DIR --seed S
//       A Render type with that segment text (and extra meshes and their chance, as a
//       monster variety row gives them), files below DIR, the random state S: the
//       visible segments of the skinned mesh FILE in segment order ("-" for none), the
//       pick of each extra-mesh group ("none" when it drew none), the random state.
#include "Emitter.h"
#include "Segments.h"
#include "support/ToolPack.h"
#include "support/ToolUsage.h"
#include "Resource/Exception.h"
#include "Resource/ResourceManager.h"
#include "animation/AnimatedRegistration.h"
#include "file/FileAccess.h"
#include "file/PackFile.h"
#include "objects/AnimatedObjectType.h"
#include "objects/GameObject.h"
#include "objects/GameObjectRegister.h"
#include "data/MonsterVarieties.h"
#include "objects/types/ObjectType.h"
#include "objects/ObjectTypeRegistry.h"
#include "objects/SettingsRecorder.h"
#include "objects/types/Vork.h"
#include "objects/VorkScript.h"
#include "objects/pathing/ActiveWindow.h"
#include "objects/pathing/LineWalk.h"
#include "objects/registries/ClientComponentFactories.h"
#include "objects/vork/ScriptFunctionTables.h"
#include "platform/Text.h"
#include "scripting/ClientObjectTypes.h"

#include <charconv>
#include <cstdio>
#include <exception>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

const Tools::ToolUsage kUsage("dkrobj", {
    {"show [--raw | --game] [PACK] PATH [PRIMARY SECONDARY]", "an object type's components and settings"},
    {"vork [--string TEXT]... [--owner PATH [--pack PACK]] SCRIPT", "an event script compiled, one line a statement"},
    {"linewalk X0 Y0 X1 Y1 [Z0 Z1]", "every step of a line walk, the step count and times"},
    {"window W H X Y", "the active window of a player on a map"},
    {"emitter KEY=VALUE... --root DIR --seed S --dt SECONDS --frames N", "a sound emitter ticked, a line a play"},
    {"label OWNER AREA", "the label of an open portal"},
    {"segments --mesh FILE --text TEXT [--extra TEXT --chance C] --root DIR --seed S",
     "the visible segments and extra meshes of a Render type"},
}, "PRIMARY and SECONDARY (with --raw) are the file extensions, \"ot\" and \"otc\" by default (\"ao\" and \"aoc\" for\n"
   "animated objects; \"-\" as SECONDARY reads no secondary file)");

int Usage()
{
    return kUsage.Bad();
}

std::optional<int32_t> Integer(const std::string& text)
{
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

void Print(const std::wstring& text) { std::cout << Platform::Utf8FromWide(text); }

void ShowRaw(const std::wstring& path, const std::wstring& primary, const std::wstring& secondary)
{
    Game::SettingsRecorderRegistry primaryRegistry;
    Game::SettingsRecorderRegistry secondaryRegistry;
    Game::TypeRegister reg;
    reg.SetPrimary(primary, &primaryRegistry);
    if (secondary != L"-") reg.SetSecondary(secondary, &secondaryRegistry);
    Game::ObjectType type(path);
    type.Load(path, reg);
    std::wostringstream text;
    Game::WriteObjectTypeSettings(text, type);
    Print(text.str());
}

// Loads the type at PATH through the registries start-up fills and hands it over while
// they still exist.
void WithRegisteredType(const std::wstring& path, const std::function<void(Game::ObjectType&)>& use)
{
    // Any case of the ending: the animated type's reader refuses all but ".ao".
    if (path.size() >= 3 && path[path.size() - 3] == L'.' && (path[path.size() - 2] | 0x20) == L'a' &&
        (path[path.size() - 1] | 0x20) == L'o') {
        Game::TypeRegister reg;
        Game::AnimatedObjectTypeRegistry ao;
        Animation::ClientAnimatedObjectTypeRegistry aoc;
        reg.SetPrimary(L"ao", &ao);
        reg.SetSecondary(L"aoc", &aoc);
        Game::AnimatedObjectType type(path, reg);
        use(type);
    } else {
        Game::TypeRegister reg;
        Game::ObjectTypeRegistration ot(reg);
        const Game::ClientComponentFactories client(ot.Registry());
        const Game::ClientObjectTypeRegistration otc(reg);
        Game::GameObjectType type(path, reg);
        use(type);
    }
}

void ShowRegistered(const std::wstring& path)
{
    std::wostringstream text;
    WithRegisteredType(path, [&](const Game::ObjectType& type) { Game::WriteObjectTypeSettings(text, type); });
    Print(text.str());
}

void ShowThroughTheGame(const std::wstring& path)
{
    Game::ObjectTypeRegistration ot;
    const Game::ClientComponentFactories client(ot.Registry());
    const Game::ClientObjectTypeRegistration otc;
    // Actors load their animated objects as they load.
    const Game::AnimatedObjectTypeRegistration ao;
    const auto aoc = Animation::RegisterClientAnimatedObjectTypes();
    const Game::GameObjectRegisterHandle reg = Game::GetGameObjectRegister();
    // A monster at a level: the register learns it as the instance's derived types make it.
    if (const size_t at = path.rfind(L'@'); at != std::wstring::npos) {
        const auto varieties = Data::GetMonsterVarietiesTable(Resource::GetDefaultResourceManager());
        const auto row = varieties->FindById(path.substr(0, at));
        const std::optional<int32_t> level = Integer(Platform::Utf8FromWide(path.substr(at + 1)));
        if (row && level && *level > 0) reg->AddDerivedType(Game::DerivedTypeBaseOf(row), uint32_t(*level));
    }
    std::wostringstream text;
    {
        Game::GameObjectType type(path, *reg);
        Game::WriteObjectTypeSettings(text, type);
    }
    Print(text.str());
}

int Show(std::vector<std::string> args)
{
    bool raw = false, game = false;
    if (!args.empty() && args[0] == "--raw") {
        raw = true;
        args.erase(args.begin());
    } else if (!args.empty() && args[0] == "--game") {
        game = true;
        args.erase(args.begin());
    }
    // PACK PATH, or PATH alone (the sample content); --raw may add PRIMARY SECONDARY.
    if (args.empty() || args.size() > (raw ? 4u : 2u)) return Usage();
    const bool named = args.size() % 2 == 0;
    const bool kinds = args.size() - (named ? 1 : 0) == 3;
    const std::wstring packPath = named ? Platform::WideFromUtf8(args[0]) : std::wstring();
    const std::wstring path = Platform::WideFromUtf8(args[named ? 1 : 0]);
    const Tools::ProcessPackScope pack(packPath);
    if (raw)
        ShowRaw(path, kinds ? Platform::WideFromUtf8(args[args.size() - 2]) : L"ot",
                kinds ? Platform::WideFromUtf8(args.back()) : L"otc");
    else if (game)
        ShowThroughTheGame(path);
    else
        ShowRegistered(path);
    return 0;
}

// The tables start-up merges, each maker noting the name and the resolved arguments
// of the statement it makes.
struct Made {
    std::wstring name;
    std::vector<std::wstring> arguments;
};

std::vector<Game::ScriptFunction> Noting(const std::vector<Game::ScriptFunction>& table, std::vector<Made>& made)
{
    std::vector<Game::ScriptFunction> noted;
    for (const auto& entry : table) {
        const auto wrap = [&](const Game::VorkMaker& maker) -> Game::VorkMaker {
            if (!maker) return nullptr;
            return [&made, maker, name = entry.name](Game::ObjectType* context, const std::vector<std::wstring>& arguments) {
                Game::VorkCall call = maker(context, arguments);
                made.push_back({name, arguments});
                return call;
            };
        };
        noted.push_back({entry.name, wrap(entry.direct), wrap(entry.indirect)});
    }
    return noted;
}

int Vork(const std::vector<std::string>& args)
{
    std::vector<std::wstring> strings;
    std::optional<std::wstring> ownerPath;
    std::optional<std::string> packPath;
    size_t at = 0;
    while (at < args.size() && args[at].starts_with("--")) {
        if (at + 1 >= args.size()) return Usage();
        const std::string& option = args[at];
        const std::string& value = args[at + 1];
        if (option == "--string")
            strings.push_back(Platform::WideFromUtf8(value));
        else if (option == "--owner" && !ownerPath)
            ownerPath = Platform::WideFromUtf8(value);
        else if (option == "--pack" && !packPath)
            packPath = value;
        else
            return Usage();
        at += 2;
    }
    if (at + 1 != args.size() || (packPath && !ownerPath)) return Usage();
    std::optional<Tools::ProcessPackScope> pack;
    if (packPath) pack.emplace(Platform::WideFromUtf8(*packPath));
    const std::wstring text = Platform::WideFromUtf8(args[at]);
    int result = 0;
    const auto compile = [&](Game::ObjectType& owner) {
        // Merged after the owner loaded: its own scripts are not listed.
        std::vector<Made> made;
        Game::MergeScriptFunctions(Noting(Game::SharedScriptFunctions(), made));
        Game::MergeScriptFunctions(Noting(Game::ClientScriptFunctions(), made));
        Game::VorkTemporaryStrings() = strings;
        Game::VorkScript script;
        std::string error;
        try {
            Game::ParseVorkScript(text, &owner, script);
        } catch (const std::exception& failure) {
            error = failure.what();
        }
        for (size_t i = 0; i < script.size() && i < made.size(); ++i) {
            char target[16];
            std::snprintf(target, sizeof target, "%08x", script[i].targetKey);
            std::cout << "target=" << (script[i].targetKey == 0 ? std::string("self") : std::string(target))
                      << " function=" << Platform::Utf8FromWide(made[i].name) << " args=" << made[i].arguments.size();
            for (const auto& argument : made[i].arguments)
                std::cout << " \"" << Platform::Utf8FromWide(argument) << "\"";
            std::cout << "\n";
        }
        if (error.empty()) return;
        std::cout.flush();
        std::cerr << error << "\n";
        result = 1;
    };
    if (ownerPath) {
        WithRegisteredType(*ownerPath, compile);
    } else {
        Game::ObjectType bare(L"");
        compile(bare);
    }
    return result;
}

std::string Number(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

int Linewalk(const std::vector<std::string>& args)
{
    if (args.size() != 4 && args.size() != 6) return Usage();
    std::vector<int32_t> values;
    for (const auto& arg : args) {
        const auto value = Integer(arg);
        if (!value) return Usage();
        values.push_back(*value);
    }
    const bool flat = args.size() == 4;
    const int32_t z0 = flat ? Game::NoHeight : values[4];
    const int32_t z1 = flat ? Game::NoHeight : values[5];
    if (!flat && z0 == Game::NoHeight) return Usage();
    Game::LineWalk walk;
    walk.Start(values[0], values[1], z0, values[2], values[3], z1, 1.0f);
    const float stepTime = walk.StepInterval();
    float remaining = 0.0f;
    uint64_t steps = 0;
    for (;;) {
        const auto step = walk.Step(remaining);
        ++steps;
        std::cout << step.x << " " << step.y;
        if (!flat) std::cout << " " << step.height;
        std::cout << "\n";
        if (step.arrived) break;
    }
    std::cout << "steps=" << steps << " time=" << Number(walk.TotalTime()) << " step=" << Number(stepTime) << "\n";
    return 0;
}

int Window(const std::vector<std::string>& args)
{
    if (args.size() != 4) return Usage();
    std::vector<int32_t> values;
    for (const auto& arg : args) {
        const auto value = Integer(arg);
        if (!value) return Usage();
        values.push_back(*value);
    }
    if (values[0] < 0 || values[1] < 0 || values[2] < 0 || values[3] < 0) return Usage();
    const Game::CellWindow window = Game::ActiveWindowAround(values[2], values[3], values[0], values[1]);
    std::cout << window.x0 << " " << window.x1 << " " << window.y0 << " " << window.y1 << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (Tools::ToolUsage::Asked(argc, argv)) return kUsage.Help();
    // The sample content wherever the tool runs from: the working folder's own, else the
    // build's pack.
    const Tools::ProcessPackScope content(L"");
    if (argc < 2) return Usage();
    const std::string verb = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    try {
        if (verb == "show") return Show(args);
        if (verb == "vork") return Vork(args);
        if (verb == "linewalk") return Linewalk(args);
        if (verb == "window") return Window(args);
        if (verb == "emitter") return Tools::EmitterCommand(args, Usage);
        if (verb == "label") return Tools::LabelCommand(args, Usage);
        if (verb == "segments") return Tools::SegmentsCommand(args, Usage);
        return Usage();
    } catch (const Resource::Exception& error) {
        // The reader's own message, under the name of the type that failed.
        std::cerr << Platform::Utf8FromWide(L"\"" + error.Name() + L"\": " + error.Details());
        return 1;
    } catch (const std::exception& error) {
        std::cerr << "dkrobj: " << error.what() << "\n";
        return 1;
    }
}
