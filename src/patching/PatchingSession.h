// The start-up patcher: a conversation with the patch server that compares the server's
// folder tree with the pack file and the loose program files, then the run around it
// that applies deletions, downloads and the self-update hand-over between processes.
#pragma once

#include "file/PackFile.h"
#include "network/MessageDispatcher.h"
#include "network/SocketStream.h"
#include "patching/DownloadTransfer.h"
#include "patching/HashCache.h"
#include "patching/PatchMessages.h"
#include "patching/PatchingUI.h"
#include "patching/UpdateSignature.h"

#include <cstdint>
#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace Patching {

// A patch that cannot be completed safely: the server sent something the patcher must
// not act on, or left requests unanswered. Its text is shown to the user.
class PatchFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The pack reopened with write access for as long as this lives, then read-only again;
// the holder and the process-wide pack follow both reopenings.
class PackWriteAccess {
public:
    // FileNotFound when the pack cannot be opened writable.
    explicit PackWriteAccess(std::unique_ptr<File::PackFile>& holder);
    ~PackWriteAccess();
    PackWriteAccess(const PackWriteAccess&) = delete;
    PackWriteAccess& operator=(const PackWriteAccess&) = delete;

private:
    std::unique_ptr<File::PackFile>& holder_;
    std::wstring path_;
};

// How the downloads are set up beyond their arguments.
struct DownloadSettings {
    // Where loose files go (and every file when no pack is open); empty: the
    // executable's folder.
    std::wstring installFolder;
    DownloadOptions options;
    // Receives the run's metrics (HOST[:PORT]); empty: Utility::GameWebHost().
    std::string webHost;
    // The program's command line after its own path, passed on to the next stage of a
    // self-update.
    std::vector<std::wstring> arguments;
    // Starts that stage (absolute path, arguments); -1 when it could not.
    // Platform::StartProcess unless set.
    std::function<int32_t(const std::wstring&, const std::vector<std::wstring>&)> startProcess;
    // Set (by the window being closed) to stop: the conversation with the patch server
    // ends, transfers end, the finished downloads are flushed, and the run reports failure.
    const std::atomic<bool>* cancel = nullptr;
    // Ed25519 public key (64 hex digits) that must sign a new program file, served
    // beside it as its name + ".sig"; empty: only the listed size and digest are checked.
    std::string updateKey = BuildUpdateKey();
};

// The downloads' random order: each position from the second on swaps with one at or
// before it, chosen by Platform::ClassicRand widened 15 bits at a time to cover the range.
void ShuffleDownloads(std::vector<PatchDownload>& work);

// How a patch run is set up beyond its arguments.
struct PatchRunSettings {
    // The folder of the program and its loose files; empty: the executable's folder.
    std::wstring installFolder;
    // Stop after the comparison: no write access, no deletion, no download.
    bool compareOnly = false;
    // Starts the next stage of a self-update (absolute path, arguments); -1 when it
    // could not. Platform::StartProcess unless set.
    std::function<int32_t(const std::wstring&, const std::vector<std::wstring>&)> startProcess;
    // The downloads; Download unless set.
    std::function<bool(PatchingUI&, const std::wstring&, const std::wstring&, const std::vector<PatchDownload>&,
                       const std::wstring&, const std::string&)>
        download;
    // The downloads' set-up; the run fills in the install folder and the arguments.
    DownloadSettings downloading;
    // Filled with the run's lists when given.
    std::vector<PatchDownload>* downloadsOut = nullptr;
    std::vector<std::wstring>* deletionsOut = nullptr;
};

// Whether the path is compared with (and written to) the disk rather than the pack: the
// program's own file, or a name ending in "dll" or "exe".
bool IsLooseFile(std::wstring_view path, std::wstring_view programFileName);

class PatchingSession final : private Network::MessageCallback {
public:
    struct Lists {
        std::vector<PatchDownload>& downloads;
        std::vector<std::wstring>& deletions;
        std::wstring& webRoot;
        std::wstring& backupWebRoot;
    };

    // Loads the digest cache from the install folder and connects (a failed connection
    // is reported by RunProtocol). `rootFilter`: names of root entries separated by ',';
    // a leading '~' makes it the names to skip. `pack` may hold no pack.
    PatchingSession(const std::string& host, const std::string& port, const std::wstring& rootFilter,
                    const std::wstring& programFileName, bool requireLaunch, PatchingUI& ui,
                    std::unique_ptr<File::PackFile>& pack, Lists lists, const std::string& credentials,
                    const std::wstring& installFolder);
    // Closes the connection and saves the digest cache.
    ~PatchingSession() override;
    PatchingSession(const PatchingSession&) = delete;
    PatchingSession& operator=(const PatchingSession&) = delete;

    // Talks to the server until it closes: false (after ShowError) when it could not be
    // reached, false without a word once `cancel` is set (looked at every
    // kCancelPollMs while the server is silent). PatchFailure and
    // Network::DeserialisationFailure for a conversation that cannot be trusted.
    bool RunProtocol(const std::atomic<bool>* cancel = nullptr);
    static constexpr int kCancelPollMs = 100;

    // The downloads of the run, ten at a time from the web root, a file's sixth to tenth
    // attempts from the backup root, each verified against the listed size and digest:
    // pack files into records made for them before the first byte (in the process's
    // pack), loose files (and all when no pack is open) beneath the install folder, the
    // program file as its base name + ".tmp". Posts the run's metrics. True: every file
    // is in place. False: a failure shown to the user, a cancel, or the program file was
    // replaced and its next stage started.
    static bool Download(PatchingUI& ui, const std::wstring& webRoot, const std::wstring& backupWebRoot,
                         const std::vector<PatchDownload>& downloads, std::wstring programFileName,
                         const std::string& credentials, const DownloadSettings& settings = {});


    // The patch run. `arguments` are the program's command line, its own path first.
    // True: go on into the game; false: end the process (a self-update stage, a failure
    // already shown to the user, or the user's choice). Never throws.
    static bool Run(const std::vector<std::wstring>& arguments, const std::string& host, const std::string& port,
                    const std::wstring& rootFilter, PatchingUI& ui, std::unique_ptr<File::PackFile>& pack,
                    const std::string& credentials, const PatchRunSettings& settings = {});

private:
    void OnMessage(Network::SocketStream& stream, std::unique_ptr<Network::Message> message) override;
    void OnRoots(const PatchRootMessage& roots);
    void OnListing(const PatchFolderListing& listing);
    void OnNotes(const Network::WideStringMessage& notes);
    void RequestFolder(const std::wstring& path);
    void RequestNotes();
    void EndConversation();
    // Whether the pack's directory at the path has this digest.
    bool FolderDigestEqual(const std::wstring& path, const PatchDigest& digest);
    // Whether a pack record (null: none) is of the tag and has this digest.
    bool RecordDigestEqual(const File::PackChunkRef& record, std::string_view tag, const PatchDigest& digest);
    // Whether the file on disk beneath the install folder has this digest (through the cache).
    bool DiskDigestEqual(const std::wstring& path, const PatchDigest& digest);
    File::PackFile* Pack() const { return pack_.get(); }

    bool notesRequested_ = false;
    bool notesPending_ = false;
    bool requireLaunch_;
    bool rootsReceived_ = false;
    bool ended_ = false;
    HashCache hashCache_;
    std::unique_ptr<Network::SocketStream> stream_;
    PatchMessageFactory handler_;
    Network::MessageDispatcher dispatcher_;
    PatchingUI& ui_;
    std::unique_ptr<File::PackFile>& pack_;
    Lists lists_;
    std::string credentials_;
    std::set<std::wstring> filter_;
    bool excluding_ = false;
    std::wstring programFileName_;
    std::wstring installFolder_;
    int32_t outstanding_ = 0;
    // The folders asked for and not yet listed.
    std::set<std::wstring> requestedFolders_;
};

}  // namespace Patching
