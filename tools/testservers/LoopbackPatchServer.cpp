// The loopback patch server.
#include "LoopbackPatchServer.h"

#include <crypto++/sha.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace TestPeers {

namespace fs = std::filesystem;

namespace {

// Assembles each 32-bit word from single bytes, lowest first, so the hash is the same on any host
// byte order and needs no aligned input.
uint32_t MurmurHash2(const uint8_t* data, size_t length)
{
    constexpr uint32_t m = 0x5bd1e995;
    uint32_t h = static_cast<uint32_t>(length);   // seed 0
    while (length >= 4) {
        uint32_t k = uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
        k *= m;
        k ^= k >> 24;
        k *= m;
        h *= m;
        h ^= k;
        data += 4;
        length -= 4;
    }
    // The one to three bytes left over are folded in by falling through the cases, and only then
    // multiplied once. With nothing left over the multiplication is skipped too. PatchNameHash
    // passes two bytes per unit, so its input ends either in case 2 or with no tail.
    switch (length) {
    case 3: h ^= uint32_t(data[2]) << 16; [[fallthrough]];
    case 2: h ^= uint32_t(data[1]) << 8; [[fallthrough]];
    case 1: h ^= data[0]; h *= m;
    }
    h ^= h >> 13;
    h *= m;
    h ^= h >> 15;
    return h;
}

PatchDigest Sha256(const uint8_t* data, size_t size)
{
    PatchDigest out;
    CryptoPP::SHA256().CalculateDigest(out.data(), data, size);
    return out;
}

// Works depth first: a subfolder's digest must be known before it can enter its parent's. Each
// call stores its own listing in the tree under `path` and returns the folder's digest, which the
// caller puts into its entry. An empty folder gets an empty listing and the SHA-256 of no bytes.
PatchDigest ReadFolder(const fs::path& folder, const std::u16string& path, PatchTree& tree)
{
    std::vector<std::pair<uint32_t, PatchTreeEntry>> children;
    std::error_code error;
    for (const fs::directory_entry& item : fs::directory_iterator(folder, error)) {
        // The status of the link itself is asked for, not that of its target. Otherwise the test
        // below would never see a link, and one pointing to a parent folder could make the
        // recursion endless.
        const fs::file_status status = item.symlink_status();
        if (fs::is_symlink(status)) continue;
        PatchTreeEntry entry;
        entry.name = PatchPathFromText(item.path().filename().string());
        // Children of the root get no leading slash: "a" under "" stays "a", and "b" under that
        // becomes "a/b". Folder requests are looked up by exactly this form.
        const std::u16string childPath = path.empty() ? entry.name : path + u"/" + entry.name;
        if (fs::is_directory(status)) {
            entry.kind = 1;
            entry.digest = ReadFolder(item.path(), childPath, tree);
        } else if (fs::is_regular_file(status)) {
            // Read in one piece: a tree may hold a program of some hundred megabytes.
            std::ifstream in(item.path(), std::ios::binary);
            std::error_code sizeError;
            Bytes content(static_cast<size_t>(fs::file_size(item.path(), sizeError)));
            in.read(reinterpret_cast<char*>(content.data()), static_cast<std::streamsize>(content.size()));
            // A failed open or a short read shows in the stream state. The peek catches a file
            // that grew after its size was taken, since its digest would cover only the first
            // part.
            if (!in || sizeError || in.peek() != std::char_traits<char>::eof())
                throw PeerFailure("cannot read " + item.path().string());
            entry.size = static_cast<uint32_t>(content.size());
            entry.digest = Sha256(content.data(), content.size());
        } else {
            continue;
        }
        // The hash is an argument, so it is computed before emplace_back moves the entry and its
        // name away.
        children.emplace_back(PatchNameHash(entry.name), std::move(entry));
    }
    // A folder that cannot be opened gives an end iterator, so the loop above runs zero times.
    // Without this check it would pass for an empty folder.
    if (error) throw PeerFailure("cannot read " + folder.string() + ": " + error.message());
    // Directory iteration has no defined order, while the folder's digest depends on the order of
    // the digests joined below. Only the hashes are compared.
    std::stable_sort(children.begin(), children.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    Bytes digests;
    // Indexing creates the map entry even when there are no children, so an empty folder is still
    // found by its path.
    std::vector<PatchTreeEntry>& listing = tree.folders[path];
    for (auto& [hash, entry] : children) {
        digests.insert(digests.end(), entry.digest.begin(), entry.digest.end());
        listing.push_back(std::move(entry));
    }
    return Sha256(digests.data(), digests.size());
}

// True also for a hang-up or socket error, which the following accept or recv then meets. An
// interrupted poll starts again with the full timeout.
bool PollReadable(int socket, int timeoutMs)
{
    pollfd one{socket, POLLIN, 0};
    int n;
    do {
        n = ::poll(&one, 1, timeoutMs);
    } while (n < 0 && errno == EINTR);
    return n > 0;
}

}  // namespace

// Only A to Z are lowered; other letters keep their case. Units are hashed low byte first, so "Ab"
// is hashed as the bytes 61 00 62 00.
uint32_t PatchNameHash(std::u16string_view name)
{
    Bytes bytes;
    for (char16_t unit : name) {
        const char16_t lower = (unit >= u'A' && unit <= u'Z') ? char16_t(unit - u'A' + u'a') : unit;
        bytes.push_back(static_cast<uint8_t>(lower));
        bytes.push_back(static_cast<uint8_t>(lower >> 8));
    }
    return MurmurHash2(bytes.data(), bytes.size());
}

// The lead byte's top bits give the number of bytes that follow. For E2 82 AC, `extra` is 2 and
// `code` goes from 0x2 to 0x82 to 0x20AC. A byte that cannot lead a sequence becomes U+FFFD and is
// stepped over alone.
std::u16string PatchPathFromText(std::string_view text)
{
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        const uint8_t lead = static_cast<uint8_t>(text[i]);
        size_t extra = 0;
        uint32_t code = lead;
        if ((lead >> 5) == 6) extra = 1, code = lead & 0x1F;
        else if ((lead >> 4) == 14) extra = 2, code = lead & 0x0F;
        else if ((lead >> 3) == 30) extra = 3, code = lead & 0x07;
        else if (lead >= 0x80) code = 0xFFFD;
        // A sequence cut off by the end of the text yields one U+FFFD and ends the decoding, which
        // keeps the loop below from reading past the text.
        if (i + extra >= text.size() && extra != 0) {
            out.push_back(u'\uFFFD');
            break;
        }
        for (size_t k = 1; k <= extra; ++k) code = (code << 6) | (static_cast<uint8_t>(text[i + k]) & 0x3F);
        i += 1 + extra;
        // Codes beyond 16 bits need a surrogate pair: 0x1F600 less 0x10000 is 0xF600, which gives
        // 0xD83D and 0xDE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
    }
    return out;
}

std::string PatchPathText(std::u16string_view path)
{
    std::string out;
    for (size_t i = 0; i < path.size(); ++i) {
        uint32_t code = path[i];
        // The low half is consumed by the `++i` inside the expression. A surrogate without its
        // partner is left as it is and takes the three-byte branch.
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < path.size() && path[i + 1] >= 0xDC00 && path[i + 1] <= 0xDFFF)
            code = 0x10000 + ((code - 0xD800) << 10) + (path[++i] - 0xDC00);
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}

// The root is read under the empty path, so its listing is the one a client gets by asking for
// folder "".
PatchTree ReadPatchTree(const std::string& folder)
{
    if (!fs::is_directory(folder)) throw PeerFailure("not a folder: " + folder);
    PatchTree tree;
    tree.root = ReadFolder(folder, u"", tree);
    return tree;
}

// The message id, the 32 digest bytes without a length, then the two counted strings.
Bytes PatchRootsBytes(const PatchDigest& root, std::u16string_view webRoot, std::u16string_view backupWebRoot)
{
    return ByteWriter().U8(2).Raw(root.data(), root.size()).WideString(webRoot).WideString(backupWebRoot);
}

// Repeats the requested path ahead of the entry count. Entries go out in the order of the vector,
// which for a tree from ReadPatchTree is ascending name hash.
Bytes PatchListingBytes(std::u16string_view folder, const std::vector<PatchTreeEntry>& entries)
{
    ByteWriter out;
    out.U8(4).WideString(folder).U32(static_cast<uint32_t>(entries.size()));
    for (const PatchTreeEntry& entry : entries)
        out.U8(entry.kind).WideString(entry.name).U32(entry.size).Raw(entry.digest.data(), entry.digest.size());
    return out;
}

Bytes PatchNotesBytes(std::u16string_view url)
{
    return ByteWriter().U8(6).WideString(url);
}

// The socket must be listening before the thread starts, as Serve polls it at once. If listening
// fails, the exception leaves no thread behind.
PatchServer::PatchServer(Options options, uint16_t port) : options_(std::move(options))
{
    listener_ = ListenOnLoopback(port, port_);
    thread_ = std::thread(&PatchServer::Serve, this);
}

// The thread still uses the listener until it has seen `stop_`, so it is joined before the
// descriptor is closed.
PatchServer::~PatchServer()
{
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) ::close(listener_);
}

void PatchServer::Serve()
{
    while (!stop_) {
        // Waiting in slices of 50 ms lets the loop notice `stop_` without anything to wake it.
        if (!PollReadable(listener_, 50)) continue;
        const int socket = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0) continue;
        Record("connect");
        if (options_.refuse) {
            ::close(socket);
            Record("closed");
            continue;
        }
        ServeConnection(socket);
        ::close(socket);
        Record("closed");
    }
}

// `pending` holds received bytes and `at` marks the first one not yet consumed. Any return ends
// the conversation; Serve then closes the socket and logs it.
void PatchServer::ServeConnection(int socket)
{
    PeerConnection connection(socket);
    // Requests are read as they come, as many as have arrived at once, and their answers
    // go out together (or in pieces of `chunk` bytes).
    Bytes pending;
    size_t at = 0;
    // The next request may be long in coming: a client digests its loose files (a
    // program of some hundred megabytes) between a listing and the requests it leads to.
    // The connection lasts until the client closes it or the server stops.
    const auto fill = [&] {
        while (!PollReadable(socket, 50))
            if (stop_) return false;
        uint8_t buffer[65536];
        ssize_t got;
        do {
            got = ::recv(socket, buffer, sizeof buffer, 0);
        } while (got < 0 && errno == EINTR);
        // Zero means that the client closed, a negative value that reading failed; either way no
        // further request can come.
        if (got <= 0) return false;
        // Only consumed bytes are dropped. The front of a half-received request stays and moves to
        // offset 0, where the new bytes complete it.
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(at));
        at = 0;
        pending.insert(pending.end(), buffer, buffer + got);
        return true;
    };
    // The bytes of one whole request from `at`, or nothing while it is incomplete.
    const auto wideStringLength = [&](size_t from) -> std::optional<size_t> {
        if (pending.size() < from + 2) return std::nullopt;
        // The count is big-endian and in 16-bit units, so 00 03 stands for 2 + 2 * 3 = 8 bytes,
        // the count included.
        const size_t length = 2 + 2 * (size_t(pending[from]) << 8 | pending[from + 1]);
        if (pending.size() < from + length) return std::nullopt;
        return length;
    };
    Bytes replies;
    const auto flush = [&] {
        if (!replies.empty()) connection.SendRaw(replies, options_.chunk, options_.chunk ? 1 : 0);
        replies.clear();
    };
    try {
        while (pending.size() < 2)
            if (!fill()) return;
        if (pending[0] != 1) return Record("bad version message");
        Record("version " + std::to_string(pending[1]));
        at = 2;
        replies = options_.roots ? *options_.roots
                                 : PatchRootsBytes(options_.tree.root, options_.webRoot, options_.backupWebRoot);
        flush();
        while (!stop_) {
            bool took = false;
            // Answers every whole request already received. An incomplete folder request breaks
            // out with `at` still on its id, so it is parsed afresh once more bytes are in.
            while (at < pending.size()) {
                const uint8_t id = pending[at];
                if (id == 3) {
                    const std::optional<size_t> length = wideStringLength(at + 1);
                    if (!length) break;
                    std::u16string folder;
                    // Skips the id and the two count bytes. For "ab" at offset 0 the length is 6,
                    // so `i` takes 3 and 5, and `at` moves on to 7.
                    for (size_t i = at + 3; i < at + 1 + *length; i += 2)
                        folder.push_back(static_cast<char16_t>(pending[i] | pending[i + 1] << 8));
                    at += 1 + *length;
                    Record("folder \"" + PatchPathText(folder) + "\"");
                    // Answers to earlier requests of the same batch are still sent before the
                    // connection ends.
                    if (options_.closeAt && *options_.closeAt == folder) return flush();
                    Bytes reply;
                    // A prepared reply wins over the tree. A folder known to neither gets a
                    // listing with no entries rather than an error.
                    if (const auto found = options_.replies.find(folder); found != options_.replies.end())
                        reply = found->second;
                    else if (const auto listing = options_.tree.folders.find(folder); listing != options_.tree.folders.end())
                        reply = PatchListingBytes(folder, listing->second);
                    else
                        reply = PatchListingBytes(folder, {});
                    replies.insert(replies.end(), reply.begin(), reply.end());
                } else if (id == 5) {
                    ++at;
                    Record("notes");
                    const Bytes reply = PatchNotesBytes(options_.notesUrl);
                    replies.insert(replies.end(), reply.begin(), reply.end());
                } else {
                    // The length of an unknown message cannot be told, so the start of the next
                    // one cannot be found and the connection has to end.
                    flush();
                    return Record("unknown " + std::to_string(id));
                }
                took = true;
            }
            if (took) flush();
            if (!fill()) return flush();
        }
    } catch (const PeerFailure&) {
        // The client has gone.
    }
}

}  // namespace TestPeers
