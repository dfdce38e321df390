// The patch session: the conversation with the patch server and the folder comparison.
#include "patching/PatchingSession.h"
#include "patching/PatchNotes.h"

#include "app/Log.h"
#include "app/Strings.h"
#include "file/MappedFile.h"
#include "platform/Text.h"

#include <algorithm>
#include <map>

namespace Patching {

namespace {

// Compares the local pack and loose files with a patch server's listings and fills the download
// and deletion lists. RunProtocol sends the version and then pumps messages into OnMessage. The
// roots message starts the walk at the root folder, and each listing asks for the subfolders whose
// digests differ. outstanding_ counts the requests still unanswered; the answer that brings it to
// 0 ends the conversation. Answers that were not asked for throw PatchFailure, so a server cannot
// steer the comparison elsewhere.
void Info(const std::wstring& text)
{
    Utility::LogMessage(text, 0x6001, Utility::LogLevel::Info);
}

// Text of blanks alone comes back empty, which the filter's parser then drops.
std::wstring Trimmed(std::wstring_view text)
{
    const auto blank = [](wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\v' || c == L'\f'; };
    size_t begin = 0, end = text.size();
    while (begin < end && blank(text[begin])) ++begin;
    while (end > begin && blank(text[end - 1])) --end;
    return std::wstring(text.substr(begin, end - begin));
}

// The root is the empty path, so its children get no leading slash.
std::wstring JoinPath(const std::wstring& folder, const std::wstring& name)
{
    return folder.empty() ? name : folder + L"/" + name;
}

bool EndsWith(std::wstring_view text, std::wstring_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

// Loose files are compared with the disk, not with the pack. The program's name must equal the
// whole path, so by that test it counts only in the root folder.
bool IsLooseFile(std::wstring_view path, std::wstring_view programFileName)
{
    return path == programFileName || EndsWith(path, L"dll") || EndsWith(path, L"exe");
}

PatchingSession::PatchingSession(const std::string& host, const std::string& port, const std::wstring& rootFilter,
                                 const std::wstring& programFileName, bool requireLaunch, PatchingUI& ui,
                                 std::unique_ptr<File::PackFile>& pack, Lists lists, const std::string& credentials,
                                 const std::wstring& installFolder)
    : requireLaunch_(requireLaunch), hashCache_(installFolder, L"HashCache.dat"), handler_(*this), ui_(ui), pack_(pack),
      lists_(lists), credentials_(credentials), programFileName_(programFileName), installFolder_(installFolder)
{
    try {
        stream_ = std::make_unique<Network::SocketStream>(host, port, false);
    } catch (const std::exception&) {
        stream_.reset();   // an address that cannot be used: reported as no connection
    }
    dispatcher_.AddHandler(handler_);

    std::wstring_view names = rootFilter;
    // A leading '~' turns the list of names to take into a list of names to leave out.
    if (!names.empty() && names.front() == L'~') {
        excluding_ = true;
        names.remove_prefix(1);
    }
    while (true) {
        const size_t comma = names.find(L',');
        // Without a comma left, substr takes the whole rest and the loop ends after it. "~a, b,"
        // gives excluding_ and the names a and b; the empty piece at the end is dropped.
        const std::wstring name = Trimmed(names.substr(0, comma));
        if (!name.empty()) filter_.insert(name);
        if (comma == std::wstring_view::npos) break;
        names.remove_prefix(comma + 1);
    }
}

PatchingSession::~PatchingSession()
{
    // The handler is taken out before the stream goes, so the dispatcher no longer refers to it.
    dispatcher_.RemoveHandler(handler_);
    stream_.reset();
    // The digest cache saves itself when it goes.
}

// Returns false when there is no connection or the run is cancelled, and true only after
// EndConversation has been reached. The lists may be partly filled after a cancel.
bool PatchingSession::RunProtocol(const std::atomic<bool>* cancel)
{
    const auto cancelled = [cancel] { return cancel != nullptr && cancel->load(); };
    if (!stream_ || !stream_->Connected()) {
        ui_.ShowError(L"Unable to connect to patching server");
        return false;
    }
    Network::U8Message(PatchMessageId::kProtocolVersion, kPatchProtocolVersion).Write(*stream_);
    stream_->Send(true);
    Info(L"Send protocol version");
    ui_.CheckingResources();

    // Runs until both directions are closed, so what the server still sends after our side has
    // shut down is read as well.
    while (stream_->Writable() || stream_->Readable()) {
        if (cancelled()) {
            Info(L"Patching cancelled");
            return false;
        }
        // With a cancel flag the wait is cut into slices of kCancelPollMs, so the flag is read
        // again even while the server is silent.
        if (!stream_->WaitReadable(cancel ? kCancelPollMs : -1)) continue;
        Network::DispatchAll(*stream_, dispatcher_);
    }
    // The server may end the conversation only after answering everything: a listing cut
    // short leaves the comparison partial, and a partial patch must not pass for a whole one.
    if (!ended_) throw PatchFailure("Patch server closed the connection before answering every request");
    return true;
}

void PatchingSession::OnMessage(Network::SocketStream& stream, std::unique_ptr<Network::Message> message)
{
    if (!message) {
        // The server has closed its side: no more requests either.
        if (stream.Writable()) stream.ShutdownSending();
        return;
    }
    // The id alone picks the cast, so the message built for each id has to be of the class named
    // here. Other ids are ignored.
    switch (message->id) {
    case PatchMessageId::kPatchRoots:
        OnRoots(static_cast<const PatchRootMessage&>(*message));
        break;
    case PatchMessageId::kFolderListing:
        OnListing(static_cast<const PatchFolderListing&>(*message));
        break;
    case PatchMessageId::kNotes:
        OnNotes(static_cast<const Network::WideStringMessage&>(*message));
        break;
    default:
        break;
    }
}

void PatchingSession::OnRoots(const PatchRootMessage& roots)
{
    if (rootsReceived_) throw PatchFailure("Patch server sent the patch roots twice");
    rootsReceived_ = true;
    lists_.webRoot = roots.webRoot;
    lists_.backupWebRoot = roots.backupWebRoot;
    Info(L"Web root: " + roots.webRoot);
    Info(L"Backup Web root: " + roots.backupWebRoot);
    // An equal root digest stands for the whole tree: the lists stay empty and no folder or notes
    // are requested.
    if (FolderDigestEqual(L"", roots.digest)) {
        Info(L"No patching required");
        EndConversation();
        return;
    }
    RequestFolder(L"");
    stream_->Send(true);
    Info(L"Requesting root contents " + std::to_wstring(outstanding_));
    // A run that must launch asks for the notes at once; otherwise OnListing asks when the first
    // difference turns up.
    if (ui_.WantsNotes() && requireLaunch_) RequestNotes();
}

void PatchingSession::OnListing(const PatchFolderListing& listing)
{
    const std::wstring& folder = listing.folder;
    // Only a folder asked for and not yet listed may name anything on this machine.
    if (requestedFolders_.erase(folder) == 0) throw PatchFailure("Patch server sent a folder that was not asked for");
    // Names are folded as the pack folds them: two names alike but for letter case would
    // be one pack entry.
    std::vector<std::wstring> folded;
    folded.reserve(listing.entries.size());
    for (const PatchListingEntry& entry : listing.entries) {
        if (!IsValidPatchName(entry.name)) throw PatchFailure("Patch server sent an invalid file name");
        folded.push_back(Utility::ToLower(entry.name));
    }
    {
        // Sorting brings equal names together, so comparing neighbours finds every pair:
        // "Data.bin" and "data.BIN" both fold to "data.bin". The views point into folded, which
        // must stay unchanged meanwhile.
        std::vector<std::wstring_view> sorted(folded.begin(), folded.end());
        std::sort(sorted.begin(), sorted.end());
        if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
            throw PatchFailure("Patch server sent an invalid file name");
    }

    --outstanding_;
    Info(L"Got file list for \"" + folder + L"\" " + std::to_wstring(outstanding_));

    // The pack's children of the folder by folded name: an entry the listing names in
    // other letter case is the same entry, never one to delete.
    struct LocalEntry {
        std::wstring folded;
        std::wstring name;
        File::PackChunkRef record;
        bool listed = false;
    };
    std::vector<LocalEntry> local;
    if (File::PackFile* pack = Pack()) {
        try {
            for (File::PackDirectoryCursor cursor = pack->OpenDirectory(folder); !cursor.AtEnd(); cursor.Next()) {
                File::PackChunkRef child = cursor.Current();
                if (!child) continue;
                const std::string_view tag = File::PackRecordTag(*child);
                if (tag != "PDIR" && tag != "FILE") continue;
                std::wstring name = File::PackRecordName(*child);
                std::wstring key = Utility::ToLower(name);
                local.push_back({std::move(key), std::move(name), std::move(child)});
            }
        } catch (const File::FileNotFound&) {
            // Not in the pack: everything listed is new.
        }
        // The sort must be stable: among equal names the pack's order is kept, and the lookup
        // below depends on it to find the last one.
        std::stable_sort(local.begin(), local.end(), [](const LocalEntry& a, const LocalEntry& b) { return a.folded < b.folded; });
    }

    for (size_t i = 0; i < listing.entries.size(); ++i) {
        const PatchListingEntry& entry = listing.entries[i];
        // The filter applies to the root's entries only. "a,b" lets a and b through and "~a,b"
        // everything else, so "~" alone passes all names and an empty filter none.
        if (folder.empty() && (filter_.count(entry.name) != 0) == excluding_) continue;
        // The pack's record of the entry, if any, among the children just read (of two
        // alike, the last, as a lookup by path finds it).
        File::PackChunkRef record;
        // The search starts just past the equal names and walks back. For b among a, b, b, c it
        // stops at c, takes the second b's record and marks both as listed.
        auto found = std::upper_bound(local.begin(), local.end(), folded[i],
                                      [](const std::wstring& key, const LocalEntry& e) { return key < e.folded; });
        while (found != local.begin() && std::prev(found)->folded == folded[i]) {
            --found;
            if (!record) record = found->record;
            found->listed = true;
        }
        if (entry.IsFolder()) {
            // An equal digest covers everything below the folder, so that whole branch is never
            // requested.
            if (RecordDigestEqual(record, "PDIR", entry.digest)) continue;
            const std::wstring path = JoinPath(folder, entry.name);
            RequestFolder(path);
            Info(L"Requesting folder " + path + L" " + std::to_wstring(outstanding_));
        } else {
            const std::wstring path = JoinPath(folder, entry.name);
            // Without a pack every file is compared with the disk, as loose files are in either
            // case.
            const bool same = Pack() && !IsLooseFile(path, programFileName_) ? RecordDigestEqual(record, "FILE", entry.digest)
                                                                             : DiskDigestEqual(path, entry.digest);
            if (same) continue;
            lists_.downloads.push_back({path, entry.size, entry.digest});
            Info(L"Queue file to download: " + path);
        }
    }
    // RequestFolder only writes its request; this sends all those of the listing together.
    stream_->Send(true);

    std::vector<std::wstring> gone;
    for (const LocalEntry& entry : local)
        if (!entry.listed) gone.push_back(JoinPath(folder, entry.name));
    // Sorted by path, so the order of a folder's deletions does not depend on the pack's order.
    std::sort(gone.begin(), gone.end());
    lists_.deletions.insert(lists_.deletions.end(), gone.begin(), gone.end());

    // This must come before the test for 0: the request raises outstanding_, which keeps the
    // conversation open until the notes arrive.
    if (!notesRequested_ && ui_.WantsNotes() && (!lists_.downloads.empty() || !lists_.deletions.empty())) RequestNotes();
    // The subfolders asked for above are already counted, so 0 means that no answer is still due.
    if (outstanding_ == 0) {
        Info(L"Finished checking files");
        EndConversation();
    }
}

void PatchingSession::OnNotes(const Network::WideStringMessage& notes)
{
    if (!notesPending_) throw PatchFailure("Patch server sent patch notes that were not asked for");
    notesPending_ = false;
    --outstanding_;
    // The credentials are for the web roots: notes elsewhere are fetched without them.
    const bool ours = SameOrigin(notes.text, lists_.webRoot) || SameOrigin(notes.text, lists_.backupWebRoot);
    ui_.ShowNotes(notes.text, ours ? credentials_ : std::string());
    // The notes may arrive after the last listing, so this handler has to be able to end the
    // conversation too.
    if (outstanding_ == 0) {
        Info(L"Finished checking files");
        EndConversation();
    }
}

// Records the path exactly as sent, since the listing must name the same folder to be accepted.
// The caller has to send the stream afterwards.
void PatchingSession::RequestFolder(const std::wstring& path)
{
    Network::WideStringMessage(PatchMessageId::kFolderRequest, path).Write(*stream_);
    requestedFolders_.insert(path);
    ++outstanding_;
}

void PatchingSession::RequestNotes()
{
    // notesRequested_ stays set so that the notes are asked for once; notesPending_ falls with the
    // answer, so a second one is refused.
    notesRequested_ = true;
    notesPending_ = true;
    Network::IdOnlyMessage(PatchMessageId::kNotesRequest).Write(*stream_);
    stream_->Send(true);
    ++outstanding_;
}

void PatchingSession::EndConversation()
{
    // Marks the run as complete for RunProtocol, which otherwise takes the closed connection for a
    // failure. Only the sending side is shut here.
    ended_ = true;
    if (stream_->Writable()) stream_->ShutdownSending();
}

// Without a pack nothing is equal, so the walk starts from the root.
bool PatchingSession::FolderDigestEqual(const std::wstring& path, const PatchDigest& digest)
{
    File::PackFile* pack = Pack();
    return pack && RecordDigestEqual(pack->FindRecord(path), "PDIR", digest);
}

bool PatchingSession::RecordDigestEqual(const File::PackChunkRef& record, std::string_view tag, const PatchDigest& digest)
{
    File::PackFile* pack = Pack();
    // A missing record or one of another kind, such as a file where a folder is listed, counts as
    // different. The tag is checked before the digest is asked for.
    return pack && record && File::PackRecordTag(*record) == tag && pack->RecordDigest(*record) == digest;
}

bool PatchingSession::DiskDigestEqual(const std::wstring& path, const PatchDigest& digest)
{
    const std::optional<HashCache::Result> found = hashCache_.Lookup(path);
    // A path for which the cache has no result counts as different, so the file is queued for
    // download.
    return found && found->digest == digest;
}

}  // namespace Patching
