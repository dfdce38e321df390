// The patch run: the two stages of a self-update, digest repair, the comparison, the
// pack's write access, deletions and downloads.
#include "patching/PatchingSession.h"

#include "app/Log.h"
#include "app/Strings.h"
#include "file/MappedFile.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/System.h"
#include "platform/Text.h"

#include <optional>

namespace Patching {

namespace {

constexpr const wchar_t* kWriteAccessError =
    L"Unable to get write access to file \"Content.dskp\". You might have another copy of the game already running "
    L"or the game may be in a read only directory.";

// The program's own command line, as the run reads it.
struct ProgramArguments {
    std::wstring fileName;    // without folder
    std::wstring baseName;    // up to the last '.'
    std::wstring extension;   // from the last '.' on, or empty
    std::vector<std::wstring> passOn;
    bool requireLaunch = false;
};

ProgramArguments ReadArguments(const std::vector<std::wstring>& arguments)
{
    ProgramArguments out;
    const std::wstring first = arguments.empty() ? std::wstring(L"duskreach") : arguments.front();
    const size_t slash = first.find_last_of(L"/\\");
    out.fileName = slash == std::wstring::npos ? first : first.substr(slash + 1);
    const size_t dot = out.fileName.rfind(L'.');
    out.baseName = dot == std::wstring::npos ? out.fileName : out.fileName.substr(0, dot);
    out.extension = dot == std::wstring::npos ? std::wstring() : out.fileName.substr(dot);
    for (size_t i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == L"--require-launch") {
            out.requireLaunch = true;
        } else if (arguments[i] == L"--prev-proc-id") {
            ++i;   // and its value
        } else {
            out.passOn.push_back(arguments[i]);
        }
    }
    return out;
}

std::wstring InFolder(const std::wstring& folder, const std::wstring& name)
{
    return folder.empty() ? name : folder + L"/" + name;
}

// The second stage of a self-update: this process runs the new program as B + ".tmp";
// it puts itself in the place of B and starts that (by its path, never through a shell).
bool ReplaceProgramAndRestart(const ProgramArguments& program, const std::wstring& folder,
                              const PatchRunSettings& settings)
{
    std::optional<std::vector<uint8_t>> bytes;
    if (auto file = Platform::FileBeneath::Open(folder, program.fileName)) {
        std::vector<uint8_t> all;
        if (file->ReadAll([&](std::span<const uint8_t> piece) { all.insert(all.end(), piece.begin(), piece.end()); }))
            bytes = std::move(all);
    }
    const std::wstring target = InFolder(folder, program.baseName);
    // Through B + ".new", flushed, then renamed over B: a crash leaves the old program or
    // the new one, never a part of either; a new B may be run.
    auto writer = bytes ? Platform::FileWriterBeneath::Create(folder, program.baseName, true, ".new")
                        : std::optional<Platform::FileWriterBeneath>();
    if (!writer || !writer->WriteAt(0, *bytes) || !writer->Commit(bytes->size())) {
        Platform::ShowMessageBox(L"Could not overwrite executable with new patched executable.", L"Error");
        return false;
    }
    std::vector<std::wstring> arguments = program.passOn;
    arguments.push_back(L"--prev-proc-id");
    arguments.push_back(std::to_wstring(Platform::ProcessId()));
    arguments.push_back(L"--require-launch");
    const int32_t started = settings.startProcess ? settings.startProcess(target, arguments)
                                                  : Platform::StartProcess(target, arguments);
    if (started < 0) Platform::ShowMessageBox(L"Could not start the patched client.", L"Error");
    return false;
}

bool RunSteps(const std::vector<std::wstring>& arguments, const std::string& host, const std::string& port,
              const std::wstring& rootFilter, PatchingUI& ui, std::unique_ptr<File::PackFile>& pack,
              const std::string& credentials, const PatchRunSettings& settings)
{
    const ProgramArguments program = ReadArguments(arguments);
    const std::wstring folder = settings.installFolder.empty() ? Platform::ExecutableFolder() : settings.installFolder;
    if (program.extension == L".tmp") return ReplaceProgramAndRestart(program, folder, settings);

    // The leftover of a finished self-update.
    Platform::RemoveFileBeneath(folder, program.baseName + L".tmp");

    std::vector<PatchDownload> downloads;
    std::vector<std::wstring> deletions;
    std::wstring webRoot, backupWebRoot;
    // The session goes before the write access on every path out.
    std::optional<PackWriteAccess> access;
    std::unique_ptr<PatchingSession> session;
    const auto writeAccess = [&] {
        try {
            access.emplace(pack);
            return true;
        } catch (const File::FileNotFound&) {
            Platform::ShowMessageBox(kWriteAccessError, L"Error");
            return false;
        }
    };

    // A pack whose digests were never computed cannot be compared: compute them first.
    if (pack && !pack->HasRootDigest()) {
        ui.CheckingResources();
        // A check only reads: it computes the missing digests in memory and compares
        // with them, as a run would after writing them.
        if (settings.compareOnly) {
            pack->RepairDigestsInMemory();
        } else {
            if (!pack->Writable() && !writeAccess()) return false;
            pack->UpdateDigests();
        }
    }

    session = std::make_unique<PatchingSession>(host, port, rootFilter, program.fileName, program.requireLaunch, ui, pack,
                                                PatchingSession::Lists{downloads, deletions, webRoot, backupWebRoot},
                                                credentials, folder);
    const bool compared = session->RunProtocol(settings.downloading.cancel);
    if (settings.downloadsOut) *settings.downloadsOut = downloads;
    if (settings.deletionsOut) *settings.deletionsOut = deletions;
    if (!compared || settings.compareOnly) return compared;

    const bool allLoose = std::all_of(downloads.begin(), downloads.end(), [&](const PatchDownload& download) {
        return IsLooseFile(download.path, program.fileName);
    });
    if (pack && !pack->Writable() && (!deletions.empty() || !allLoose) && !writeAccess()) return false;

    if (pack) {
        for (const std::wstring& path : deletions) {
            try {
                pack->DeleteFile(path);
            } catch (const File::FileNotFound& error) {
                Utility::LogMessage(L"Error while trying to delete file during patching " + Utility::WidenString(error.Path()) +
                                        L". Skipping delete of this file",
                                    0x6002, Utility::LogLevel::Warn);
            }
        }
    }

    DownloadSettings downloading = settings.downloading;
    if (downloading.installFolder.empty()) downloading.installFolder = folder;
    if (downloading.arguments.empty() && !arguments.empty())
        downloading.arguments.assign(arguments.begin() + 1, arguments.end());
    if (!downloading.startProcess) downloading.startProcess = settings.startProcess;
    const bool downloaded = settings.download
                                ? settings.download(ui, webRoot, backupWebRoot, downloads, program.fileName, credentials)
                                : PatchingSession::Download(ui, webRoot, backupWebRoot, downloads, program.fileName,
                                                            credentials, downloading);
    if (!downloaded) return false;
    if (pack && pack->Writable()) pack->UpdateDigests();

    if (program.requireLaunch || !downloads.empty() || !deletions.empty()) {
        const bool result = ui.Done();
        session.reset();
        access.reset();
        return result;
    }
    return true;
}

}  // namespace

PackWriteAccess::PackWriteAccess(std::unique_ptr<File::PackFile>& holder)
    : holder_(holder), path_(holder->Mapped().Path())
{
    File::SetProcessPack(nullptr);
    holder_.reset();
    try {
        holder_ = File::PackFile::Open(path_, true);
    } catch (const File::FileNotFound&) {
        // Leave the pack as it was found.
        holder_ = File::PackFile::Open(path_, false);
        File::SetProcessPack(holder_.get());
        throw;
    }
    File::SetProcessPack(holder_.get());
}

PackWriteAccess::~PackWriteAccess()
{
    File::SetProcessPack(nullptr);
    holder_.reset();
    try {
        holder_ = File::PackFile::Open(path_, false);
    } catch (const std::exception& error) {
        // The run reports a pack it could not reopen.
        Utility::LogMessage(L"Unable to reopen " + path_ + L": " + Platform::WideFromUtf8(error.what()), 0x6003,
                            Utility::LogLevel::Crit);
    }
    File::SetProcessPack(holder_.get());
}

bool PatchingSession::Run(const std::vector<std::wstring>& arguments, const std::string& host, const std::string& port,
                          const std::wstring& rootFilter, PatchingUI& ui, std::unique_ptr<File::PackFile>& pack,
                          const std::string& credentials, const PatchRunSettings& settings)
{
    const bool hadPack = pack != nullptr;
    bool result = false;
    try {
        result = RunSteps(arguments, host, port, rootFilter, ui, pack, credentials, settings);
    } catch (const std::exception& error) {
        // A server that sends what cannot be read or trusted, a pack that fails, a full
        // disk: the patch is not complete and the game does not start on it.
        ui.ShowError(Platform::WideFromUtf8(error.what()));
        result = false;
    } catch (...) {
        ui.ShowError(L"Patching failed");
        result = false;
    }
    if (hadPack && !pack) {
        ui.ShowError(L"Unable to open Content.dskp again after patching");
        return false;
    }
    return result;
}

}  // namespace Patching
