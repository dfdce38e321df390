// dkrpatch: runs the patcher against a patch server with a recording user interface.
//   dkrpatch check --server HOST:PORT [--filter F] [--program NAME] [--require-launch] DIR
//     compares install folder DIR (its "Content.dskp" and loose files) with the server,
//     as a patch run does, without writing the pack, downloading or deleting anything;
//     the digest cache is saved as a run saves it. Prints "ui NAME ARGS" for each call
//     of the user interface, then "download PATH SIZE" and "delete PATH" in list order,
//     then "downloads N deletions M". Exit 0 ok, 1 failure ("error: TEXT"), 2 bad usage.
//   dkrpatch run --server HOST:PORT [--auth USER:PASS] [--filter F] [--program NAME]
//                [--require-launch] DIR
//     the whole patch run in install folder DIR: comparison, deletions, downloads into
//     the pack and beside it (the metrics go to DUSKREACH_WEB_ROOT when set). Prints
//     "ui NAME ARGS" for each call of the user interface (never the credentials; Done
//     goes on at once), "start PATH ARGS" where the run would start the downloaded
//     program's next stage (it is not started), then "result go-on" (exit 0) or
//     "result stop" (exit 1); 2 bad usage. --window-log FILE: the headless patch window
//     stands behind the recording and writes each of its changes to FILE, one a line.
//   dkrpatch progress BYTES TOTAL SPEED   prints the window's progress text.
//   dkrpatch size N                       prints the window's size text.
//   dkrpatch window --png OUT checking|downloading|done|long-notes [--no-pictures]
//                   [--double-pictures]
//     draws the patch window (700 x 400) in one state, made by the window's own
//     operations: "Checking resources..."; half of 2 MiB downloaded at 3000.9 bytes
//     per second; "Done" with sample notes; "Done" with notes too long for the box,
//     scrolled half-way. On the device DUSKREACH_PLATFORM chooses (gl or sdl; headless
//     has no pixels: exit 1), saved as a PNG file. --no-pictures draws it as without
//     its two pictures; --double-pictures with pictures twice their size.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/Log.h"
#include "file/PackFile.h"
#include "patching/PatchNotes.h"
#include "patching/PatchPictures.h"
#include "patching/PatchWindow.h"
#include "patching/PatchWindowPainter.h"
#include "patching/PatchingSession.h"
#include "platform/System.h"
#include "platform/gfx/gl/GlContext.h"
#include "renderer/Screenshot.h"
#include "platform/Text.h"
#include "support/ToolArgs.h"
#include "support/ToolUsage.h"

namespace {

const Tools::ToolUsage kUsage("dkrpatch", {
    {"check --server HOST:PORT [--filter F] [--program NAME] [--require-launch] DIR",
     "what a patch run would download and delete in DIR"},
    {"run --server HOST:PORT [--auth USER:PASS] [--filter F] [--program NAME] [--require-launch] [--window-log FILE] DIR",
     "the whole patch run in DIR"},
    {"progress BYTES TOTAL SPEED", "the patch window's progress text"},
    {"size N", "the patch window's size text"},
    {"window --png OUT checking|downloading|done|long-notes [--no-pictures] [--double-pictures]",
     "a picture of the patch window in one state"},
});

std::string Utf8(std::wstring_view text)
{
    return Platform::Utf8FromWide(text);
}

// Prints every call; wants notes, and its Done goes on at once. With a window behind
// it, every call goes on to the window too.
class RecordingUI final : public Patching::PatchingUI {
public:
    explicit RecordingUI(Patching::PatchWindow* window = nullptr) : window_(window) {}
    void CheckingResources() override
    {
        Line("CheckingResources", "");
        if (window_) window_->CheckingResources();
    }
    void AllocatingSpace(uint64_t total) override
    {
        Line("AllocatingSpace", std::to_string(total));
        if (window_) window_->AllocatingSpace(total);
    }
    void AllocationProgress(uint64_t done) override
    {
        Line("AllocationProgress", std::to_string(done));
        if (window_) window_->AllocationProgress(done);
    }
    void SetDownloadTotal(uint64_t total) override
    {
        Line("SetDownloadTotal", std::to_string(total));
        if (window_) window_->SetDownloadTotal(total);
    }
    void DownloadProgress(uint64_t done, float speed) override
    {
        Line("DownloadProgress", std::to_string(done) + " " + std::to_string(speed));
        if (window_) window_->DownloadProgress(done, speed);
    }
    bool Done() override
    {
        Line("Done", "");
        return window_ ? window_->Done() : true;
    }
    bool WantsNotes() override
    {
        Line("WantsNotes", "");
        return true;
    }
    // The credentials are never printed.
    void ShowNotes(const std::wstring& url, const std::string& credentials) override
    {
        Line("ShowNotes", Utf8(url));
        if (window_) window_->ShowNotes(url, credentials);
    }
    void ShowError(const std::wstring& message) override
    {
        Line("ShowError", Utf8(message));
        error = Utf8(message);
    }

    std::string error;

private:
    Patching::PatchWindow* window_;

public:

private:
    static void Line(const char* name, const std::string& arguments)
    {
        std::cout << "ui " << name << (arguments.empty() ? "" : " ") << arguments << "\n";
    }
};

// The command line of check and run; false for bad usage.
struct Command {
    std::string server, filter = "~", program = "duskreach", folder, auth, windowLog;
    bool requireLaunch = false;
    std::string host, port;
};

bool ReadCommand(const std::vector<std::string>& args, bool withAuth, Command& c)
{
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& word = args[i];
        const bool valued = word == "--server" || word == "--filter" || word == "--program" ||
                            (withAuth && (word == "--auth" || word == "--window-log"));
        if (valued && i + 1 >= args.size()) return false;
        if (word == "--server") c.server = args[++i];
        else if (word == "--filter") c.filter = args[++i];
        else if (word == "--program") c.program = args[++i];
        else if (withAuth && word == "--auth") c.auth = args[++i];
        else if (withAuth && word == "--window-log") c.windowLog = args[++i];
        else if (word == "--require-launch") c.requireLaunch = true;
        else if (word.rfind("--", 0) == 0 || !c.folder.empty()) return false;
        else c.folder = word;
    }
    const size_t colon = c.server.rfind(':');
    if (c.folder.empty() || colon == std::string::npos || colon == 0 ||
        !Tools::WholeNumber(c.server.substr(colon + 1), 1, 65535) || c.program.empty() ||
        c.program.find('/') != std::string::npos || (!c.auth.empty() && c.auth.find(':') == std::string::npos))
        return false;
    c.host = c.server.substr(0, colon);
    c.port = c.server.substr(colon + 1);
    return true;
}

// The install folder's pack, opened read-only as start-up opens it (none when missing).
bool OpenPack(const std::filesystem::path& dir, std::unique_ptr<File::PackFile>& pack)
{
    if (!std::filesystem::is_directory(dir)) {
        std::cerr << "error: not a folder: " << dir.string() << "\n";
        return false;
    }
    const std::filesystem::path packPath = dir / "Content.dskp";
    try {
        if (std::filesystem::exists(packPath)) pack = File::PackFile::Open(Platform::WideFromUtf8(packPath.string()), false);
    } catch (const std::exception& error) {
        std::cerr << "error: " << error.what() << "\n";
        return false;
    }
    File::SetProcessPack(pack.get());
    return true;
}

int Check(const std::vector<std::string>& args)
{
    Command c;
    if (!ReadCommand(args, false, c)) return -1;
    const std::string& program = c.program;
    const bool requireLaunch = c.requireLaunch;
    const std::filesystem::path dir = std::filesystem::absolute(c.folder);
    std::unique_ptr<File::PackFile> pack;
    if (!OpenPack(dir, pack)) return 1;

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
    const bool ok = Patching::PatchingSession::Run(arguments, c.host, c.port, Platform::WideFromUtf8(c.filter), ui, pack, "",
                                                   settings);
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

int RunCommand(const std::vector<std::string>& args)
{
    Command c;
    if (!ReadCommand(args, true, c)) return -1;
    const std::filesystem::path dir = std::filesystem::absolute(c.folder);
    std::unique_ptr<File::PackFile> pack;
    if (!OpenPack(dir, pack)) return 1;

    std::vector<std::wstring> arguments{Platform::WideFromUtf8((dir / c.program).string())};
    if (c.requireLaunch) arguments.push_back(L"--require-launch");
    Patching::PatchRunSettings settings;
    settings.installFolder = Platform::WideFromUtf8(dir.string());
    // A downloaded program is never run from here: the start is only reported.
    settings.startProcess = [](const std::wstring& path, const std::vector<std::wstring>& startArguments) {
        std::cout << "start " << Utf8(path);
        for (const std::wstring& argument : startArguments) std::cout << " " << Utf8(argument);
        std::cout << "\n";
        return int32_t{1};
    };
    std::ofstream windowLog;
    std::unique_ptr<Patching::PatchWindow> window;
    if (!c.windowLog.empty()) {
        windowLog.open(c.windowLog, std::ios::trunc);
        if (!windowLog) {
            std::cerr << "error: cannot write " << c.windowLog << "\n";
            return 1;
        }
        Patching::PatchWindow::Options options;
        options.face = std::make_unique<Patching::HeadlessPatchWindow>(&windowLog);
        window = std::make_unique<Patching::PatchWindow>(std::move(options));
        settings.downloading.cancel = &window->CancelFlag();
    }
    RecordingUI ui(window.get());
    const bool goOn = Patching::PatchingSession::Run(arguments, c.host, c.port, Platform::WideFromUtf8(c.filter), ui, pack,
                                                     c.auth, settings);
    File::SetProcessPack(nullptr);
    window.reset();
    std::cout << "result " << (goOn ? "go-on" : "stop") << "\n";
    return goOn ? 0 : 1;
}

}  // namespace

// progress BYTES TOTAL SPEED / size N: the window's texts.
int Texts(const std::vector<std::string>& args)
{
    constexpr long long kMost = std::numeric_limits<long long>::max();
    if (args[0] == "size") {
        const auto bytes = args.size() == 2 ? Tools::WholeNumber(args[1], 0, kMost) : std::nullopt;
        if (!bytes) return -1;
        std::cout << Utf8(Patching::PatchSizeText(static_cast<uint64_t>(*bytes))) << "\n";
        return 0;
    }
    if (args.size() != 4) return -1;
    const auto bytes = Tools::WholeNumber(args[1], 0, kMost);
    const auto total = Tools::WholeNumber(args[2], 1, kMost);
    char* end = nullptr;
    const float speed = std::strtof(args[3].c_str(), &end);
    if (!bytes || !total || args[3].empty() || end != args[3].c_str() + args[3].size() || !(speed >= 0)) return -1;
    std::cout << Utf8(Patching::PatchProgressText(static_cast<uint64_t>(*bytes), static_cast<uint64_t>(*total), speed))
              << "\n";
    return 0;
}

// window --png OUT STATE [--no-pictures]: one state of the window as a picture.
// The picture at twice its size, each pixel a square of four.
Patching::PatchPicture Doubled(const Patching::PatchPicture& picture)
{
    Patching::PatchPicture out{picture.width * 2, picture.height * 2, {}};
    out.rgba.resize(size_t(out.width) * out.height * 4);
    for (uint32_t y = 0; y < out.height; ++y)
        for (uint32_t x = 0; x < out.width; ++x)
            for (uint32_t c = 0; c < 4; ++c)
                out.rgba[(size_t(y) * out.width + x) * 4 + c] = picture.rgba[(size_t(y / 2) * picture.width + x / 2) * 4 + c];
    return out;
}

int WindowPicture(const std::vector<std::string>& args)
{
    std::string out, state;
    bool pictures = true, doubled = false;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--png" && i + 1 < args.size()) out = args[++i];
        else if (args[i] == "--no-pictures") pictures = false;
        else if (args[i] == "--double-pictures") doubled = true;
        else if (state.empty() && args[i].rfind("--", 0) != 0) state = args[i];
        else return -1;
    }
    if (out.empty() || (state != "checking" && state != "downloading" && state != "done" && state != "long-notes"))
        return -1;
    const bool done = state == "done" || state == "long-notes";

    // The state as the window's operations leave it.
    using Kind = Patching::PatchWindowChange::Kind;
    Patching::PatchWindowState shown;
    {
        auto face = std::make_unique<Patching::HeadlessPatchWindow>();
        const Patching::HeadlessPatchWindow& recorded = *face;
        Patching::PatchWindow::Options options;
        options.face = std::move(face);
        Patching::PatchWindow window(std::move(options));
        window.CheckingResources();
        constexpr uint64_t kTotal = 2 * 1024 * 1024;
        if (state != "checking") {
            window.SetDownloadTotal(kTotal);
            window.DownloadProgress(kTotal / 2, 3000.9f);
        }
        if (done) {
            window.DownloadProgress(kTotal, 3000.9f);
            window.Done();
        }
        window.Flush();
        for (const Patching::PatchWindowChange& change : recorded.Changes())
            if (change.kind != Kind::Closed) shown.Apply(change);
    }
    if (state == "done") {
        const std::string notes =
            "{\\rtf1\\ansi{\\fonttbl{\\f0 Tahoma;}}\\f0\\b Duskreach patch notes\\b0\\par\\par "
            "- The western pass is open again after the rockfall.\\par "
            "- Torches burn longer in the rain, and lanterns no longer flicker out in caves.\\par "
            "- The launch button waits until every file is in place.\\par}";
        shown.Apply({Kind::Notes, Patching::RichTextToPlain(notes), notes.size(), true});
    }
    if (state == "long-notes") {
        std::string notes = "Duskreach patch notes\n\n";
        for (int line = 1; line <= 40; ++line)
            notes += "- Change " + std::to_string(line) + ": the torches of the lower halls burn a little longer.\n";
        shown.Apply({Kind::Notes, Platform::WideFromUtf8(notes), notes.size(), false});
    }

    Platform::Gl::UsePlatformFromEnvironmentOrExit();
    if (Platform::Gl::OpenBackend() == Platform::Gl::Backend::Headless) {
        std::cerr << "error: the window is drawn only with DUSKREACH_PLATFORM=gl or sdl\n";
        return 1;
    }
    Platform::Device device;
    if (Platform::Failed(device.Reset(Platform::SurfaceDescription{Patching::PatchWindowLayout::kWidth,
                                                                   Patching::PatchWindowLayout::kHeight,
                                                                   Platform::D3DFMT_A8R8G8B8, 0}))) {
        std::cerr << "error: device reset failed\n";
        return 1;
    }
    {
        const auto picture = [&](auto id) -> std::optional<Patching::PatchPicture> {
            if (!pictures) return std::nullopt;
            std::optional<Patching::PatchPicture> loaded = Patching::LoadPatchPicture(id);
            return loaded && doubled ? Doubled(*loaded) : loaded;
        };
        Patching::PatchWindowPainter painter(device, picture(Patching::kBackgroundPicture),
                                             picture(Patching::kButtonPicture));
        if (state == "long-notes") shown.notesScroll = painter.NotesScrollLimit(shown) / 2;
        if (Platform::Failed(painter.Draw(shown, {}, 0.3f))) {
            std::cerr << "error: the window could not be drawn\n";
            return 1;
        }
    }
    if (Platform::Failed(Renderer::SaveBackBuffer(device, Platform::WideFromUtf8(out)))) {
        std::cerr << "error: cannot save " << out << "\n";
        return 1;
    }
    return 0;
}

int main(int argc, char** argv)
{
    if (Tools::ToolUsage::Asked(argc, argv)) return kUsage.Help();
    const std::vector<std::string> args(argv + 1, argv + argc);
    // The patcher's log lines go to standard error; standard output is the report.
    Utility::ConsoleLog log("dkrpatch", Platform::ProcessId(), false, std::cerr);
    Utility::SetCurrentLog(&log);
    const int result = args.empty()                                   ? -1
                       : args[0] == "check"                           ? Check(args)
                       : args[0] == "run"                             ? RunCommand(args)
                       : args[0] == "progress" || args[0] == "size" ? Texts(args)
                       : args[0] == "window"                          ? WindowPicture(args)
                                                                      : -1;
    Utility::SetCurrentLog(nullptr);
    return result < 0 ? kUsage.Bad() : result;
}
