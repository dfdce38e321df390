// dkrobj: looks inside object types. "dkrobj show PACK PATH [PRIMARY SECONDARY]" loads
// the type at PATH (a metadata path without extension, from the pack or else from the
// disk below the current folder) with its parents, through the same reader the game
// uses, and prints each component's settings as a text block. Every component name
// and key is accepted, so the output is what the files say; a file the reader refuses
// prints the reader's message and exits with 1.
#include "Resource/Exception.h"
#include "file/FileAccess.h"
#include "file/PackFile.h"
#include "objects/ObjectType.h"
#include "objects/SettingsRecorder.h"
#include "platform/Text.h"

#include <exception>
#include <iostream>
#include <sstream>
#include <string>

namespace {

int Usage()
{
    std::cerr << "usage: dkrobj show PACK PATH [PRIMARY SECONDARY]\n"
                 "  PRIMARY and SECONDARY are the file extensions, \"ot\" and \"otc\" by default\n"
                 "  (\"ao\" and \"aoc\" for animated objects; \"-\" as SECONDARY reads no secondary file)\n";
    return 2;
}

int Show(const std::wstring& packPath, const std::wstring& path, const std::wstring& primary,
         const std::wstring& secondary)
{
    if (!File::PathExists(packPath)) {
        std::cerr << "dkrobj: no pack at " << Platform::Utf8FromWide(packPath) << "\n";
        return 1;
    }
    const auto pack = File::PackFile::Open(packPath, false);
    File::SetProcessPack(pack.get());
    struct Unset {
        ~Unset() { File::SetProcessPack(nullptr); }
    } unset;

    Game::SettingsRecorderRegistry primaryRegistry;
    Game::SettingsRecorderRegistry secondaryRegistry;
    Game::TypeRegister reg;
    reg.SetPrimary(primary, &primaryRegistry);
    if (secondary != L"-") reg.SetSecondary(secondary, &secondaryRegistry);

    Game::ObjectType type(path);
    type.Load(path, reg);
    std::wostringstream text;
    Game::WriteObjectTypeSettings(text, type);
    std::cout << Platform::Utf8FromWide(text.str());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4 || std::string(argv[1]) != "show" || (argc != 4 && argc != 6)) return Usage();
    const std::wstring primary = argc == 6 ? Platform::WideFromUtf8(argv[4]) : L"ot";
    const std::wstring secondary = argc == 6 ? Platform::WideFromUtf8(argv[5]) : L"otc";
    try {
        return Show(Platform::WideFromUtf8(argv[2]), Platform::WideFromUtf8(argv[3]), primary, secondary);
    } catch (const Resource::Exception& error) {
        // The reader's own message, under the name of the type that failed.
        std::cerr << Platform::Utf8FromWide(L"\"" + error.Name() + L"\": " + error.Details());
        return 1;
    } catch (const std::exception& error) {
        std::cerr << "dkrobj: " << error.what() << "\n";
        return 1;
    }
}
