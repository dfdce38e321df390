// dkrpatch: runs the patcher against a patch server with a recording user interface.
//   dkrpatch check --server HOST:PORT [--filter F] [--program NAME] [--require-launch] DIR
//     compares install folder DIR (its "Content.dskp" and loose files) with the server,
//     as a patch run does, without writing the pack, downloading or deleting anything;
//     the digest cache is saved as a run saves it. Prints "ui NAME ARGS" for each call
//     of the user interface, then "download PATH SIZE" and "delete PATH" in list order,
//     then "downloads N deletions M". Exit 0 ok, 1 failure ("error: TEXT"), 2 bad usage.
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/Log.h"
#include "file/PackFile.h"
#include "patching/PatchingSession.h"
#include "platform/System.h"
#include "platform/Text.h"
#include "support/ToolArgs.h"

namespace {

constexpr const char* kUsage =
    "usage: dkrpatch check --server HOST:PORT [--filter F] [--program NAME] [--require-launch] DIR";

std::string Utf8(std::wstring_view text)
{
    return Platform::Utf8FromWide(text);
}

// Prints every call; wants notes, and its Done goes on at once.
class RecordingUI final : public Patching::PatchingUI {
public:
    void CheckingResources() override { Line("CheckingResources", ""); }
    void AllocatingSpace(uint64_t total) override { Line("AllocatingSpace", std::to_string(total)); }
    void AllocationProgress(uint64_t done) override { Line("AllocationProgress", std::to_string(done)); }
    void SetDownloadTotal(uint64_t total) override { Line("SetDownloadTotal", std::to_string(total)); }
    void DownloadProgress(uint64_t done, float speed) override
    {
        Line("DownloadProgress", std::to_string(done) + " " + std::to_string(speed));
    }
    bool Done() override
    {
        Line("Done", "");
        return true;
    }
    bool WantsNotes() override
    {
        Line("WantsNotes", "");
        return true;
    }
    // The credentials are never printed.
    void ShowNotes(const std::wstring& url, const std::string&) override { Line("ShowNotes", Utf8(url)); }
    void ShowError(const std::wstring& message) override
    {
        Line("ShowError", Utf8(message));
        error = Utf8(message);
    }

    std::string error;

private:
    static void Line(const char* name, const std::string& arguments)
    {
        std::cout << "ui " << name << (arguments.empty() ? "" : " ") << arguments << "\n";
    }
};

int Check(const std::vector<std::string>& args)
{
    std::string server, filter = "~", program = "duskreach", folder;
    bool requireLaunch = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& word = args[i];
        const bool valued = word == "--server" || word == "--filter" || word == "--program";
        if (valued && i + 1 >= args.size()) return -1;
        if (word == "--server") server = args[++i];
        else if (word == "--filter") filter = args[++i];
        else if (word == "--program") program = args[++i];
        else if (word == "--require-launch") requireLaunch = true;
        else if (word.rfind("--", 0) == 0 || !folder.empty()) return -1;
        else folder = word;
    }
    const size_t colon = server.rfind(':');
    if (folder.empty() || colon == std::string::npos || colon == 0 ||
        !Tools::WholeNumber(server.substr(colon + 1), 1, 65535) || program.empty() ||
        program.find('/') != std::string::npos)
        return -1;

    const std::filesystem::path dir = std::filesystem::absolute(folder);
    if (!std::filesystem::is_directory(dir)) {
        std::cerr << "error: not a folder: " << folder << "\n";
        return 1;
    }
    std::unique_ptr<File::PackFile> pack;
    const std::filesystem::path packPath = dir / "Content.dskp";
    try {
        if (std::filesystem::exists(packPath)) pack = File::PackFile::Open(Platform::WideFromUtf8(packPath.string()), false);
    } catch (const std::exception& error) {
        std::cerr << "error: " << error.what() << "\n";
        return 1;
    }
    File::SetProcessPack(pack.get());

    std::vector<std::wstring> arguments{Platform::WideFromUtf8((dir / program).string())};
    if (requireLaunch) arguments.push_back(L"--require-launch");
    std::vector<Patching::PatchDownload> downloads;
    std::vector<std::wstring> deletions;
    Patching::PatchRunSettings settings;
    settings.installFolder = Platform::WideFromUtf8(dir.string());
    settings.compareOnly = true;
    settings.downloadsOut = &downloads;
    settings.deletionsOut = &deletions;
    RecordingUI ui;
    const bool ok = Patching::PatchingSession::Run(arguments, server.substr(0, colon), server.substr(colon + 1),
                                                   Platform::WideFromUtf8(filter), ui, pack, "", settings);
    File::SetProcessPack(nullptr);
    if (!ok) {
        std::cout << std::flush;
        std::cerr << "error: " << (ui.error.empty() ? std::string("the patch run failed") : ui.error) << "\n";
        return 1;
    }
    for (const Patching::PatchDownload& download : downloads)
        std::cout << "download " << Utf8(download.path) << " " << download.size << "\n";
    for (const std::wstring& path : deletions) std::cout << "delete " << Utf8(path) << "\n";
    std::cout << "downloads " << downloads.size() << " deletions " << deletions.size() << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    // The patcher's log lines go to standard error; standard output is the report.
    Utility::ConsoleLog log("dkrpatch", Platform::ProcessId(), false, std::cerr);
    Utility::SetCurrentLog(&log);
    const int result = !args.empty() && args[0] == "check" ? Check(args) : -1;
    if (result < 0) {
        std::cerr << kUsage << "\n";
        return 2;
    }
    Utility::SetCurrentLog(nullptr);
    return result;
}
