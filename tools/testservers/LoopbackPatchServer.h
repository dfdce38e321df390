// A loopback patch server for tests and tools: serves a folder on disk as the patch
// tree, one connection after another, until stopped. The digests are computed here on
// their own (Crypto++ and a MurmurHash2 of its own), as the pack keeps them: a file's is
// the SHA-256 of its content, a folder's the SHA-256 of its children's digests in
// ascending order of the MurmurHash2 of their ASCII-lower-cased UTF-16LE names.
#pragma once

#include "LoopbackPeer.h"
#include "RequestLog.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace TestPeers {

using PatchDigest = std::array<uint8_t, 32>;

struct PatchTreeEntry {
    uint8_t kind = 0;   // 0 a file, else a folder
    std::u16string name;
    uint32_t size = 0;
    PatchDigest digest{};
};

struct PatchTree {
    PatchDigest root{};
    // Each folder's listing by its path ('/' between components, "" the root).
    std::map<std::u16string, std::vector<PatchTreeEntry>> folders;
};

// The tree of a folder on disk (symbolic links are skipped); raises PeerFailure when it
// cannot be read.
PatchTree ReadPatchTree(const std::string& folder);
uint32_t PatchNameHash(std::u16string_view name);
std::string PatchPathText(std::u16string_view path);   // UTF-8
std::u16string PatchPathFromText(std::string_view text);   // from UTF-8

// The bytes of messages 2, 4 and 6.
Bytes PatchRootsBytes(const PatchDigest& root, std::u16string_view webRoot, std::u16string_view backupWebRoot);
Bytes PatchListingBytes(std::u16string_view folder, const std::vector<PatchTreeEntry>& entries);
Bytes PatchNotesBytes(std::u16string_view url);

class PatchServer {
public:
    struct Options {
        PatchTree tree;
        std::u16string webRoot = u"http://127.0.0.1/root/";
        std::u16string backupWebRoot = u"http://127.0.0.1/backup/";
        std::u16string notesUrl;
        // Every reply in pieces of this many bytes, a millisecond apart (0: whole).
        size_t chunk = 0;
        // Sent instead of the roots message; and instead of the listing of a folder.
        std::optional<Bytes> roots;
        std::map<std::u16string, Bytes> replies;
        // Close the connection instead of answering this folder's request.
        std::optional<std::u16string> closeAt;
        // Refuse connections: close each one at once.
        bool refuse = false;
    };

    // Listens on 127.0.0.1 at `port` (0: a free one); raises PeerFailure when it cannot.
    explicit PatchServer(Options options, uint16_t port = 0);
    ~PatchServer();
    PatchServer(const PatchServer&) = delete;
    PatchServer& operator=(const PatchServer&) = delete;

    uint16_t Port() const { return port_; }
    // What the clients asked, one line each: "connect", "version N", "folder \"PATH\"",
    // "notes", "unknown N", "closed".
    std::vector<std::string> Requests() const { return log_.Lines(); }
    // Called with each line as it comes (set before any client connects).
    void OnRequest(std::function<void(const std::string&)> sink) { log_.OnLine(std::move(sink)); }

private:
    void Serve();
    void ServeConnection(int socket);
    void Record(const std::string& line) { log_.Record(line); }

    Options options_;
    int listener_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    RequestLog log_;
    std::thread thread_;
};

}  // namespace TestPeers
