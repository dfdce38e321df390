// The full check of a pack.
#include "file/PackVerify.h"

#include <algorithm>
#include <map>
#include <vector>

#include "app/Sha256.h"
#include "file/PackRecords.h"

namespace File {

// Walks the tree from the root with a stack on which each directory is handled twice. The first
// time its entries are mapped, files are checked at once and subdirectories are pushed. The second
// time, with everything below it done, its own digest is compared. The FREE chain then adds its
// extents to the same map, and one pass over that map looks for overlaps. The first fault ends the
// check by exception, so a returned report describes a pack that passed.
PackReport VerifyPack(PackFile& pack, const std::function<void(const std::wstring&, const PackChunkView&)>& onFile,
                      bool checkDigests)
{
    PackReport report;
    MappedFileInterface& file = pack.Mapped();
    // Every record's extent, to find records that share bytes.
    std::map<uint64_t, uint64_t> extents;
    // The map is keyed by offset, so this catches a record reached again at the same offset, which
    // also stops a cycle of directories from walking forever. Records that overlap from different
    // offsets are left to the last loop.
    auto claim = [&](const PackChunkView& record) {
        if (!extents.emplace(record.Offset(), record.Length()).second)
            throw CorruptPackFile(record.Offset(), "a record is reached twice");
    };

    // Directories are checked after their children (their digest covers the
    // children's), so the walk keeps an explicit stack instead of recursing.
    struct Pending {
        PackChunkRef record;
        std::wstring path;
        bool expanded = false;
    };
    std::vector<Pending> stack;
    stack.push_back({pack.FindRecord(L""), L"", false});
    claim(*stack.back().record);
    while (!stack.empty()) {
        Pending& top = stack.back();
        if (!top.expanded) {
            // Set before any push: push_back may move the stack's elements and leave `top`
            // dangling. The record and path are copied out for the same reason.
            top.expanded = true;
            const PackChunkRef directory = top.record;
            const std::wstring prefix = top.path;
            for (const PackEntry& entry : PackDirectoryEntries(*directory)) {
                if (entry.offset == 0) continue;
                PackChunkRef child = file.MapChunk(entry.offset, false);
                claim(*child);
                const RecordReader in(*child);
                const std::wstring name = PackRecordName(*child);
                const std::wstring path = prefix.empty() ? name : prefix + L"/" + name;
                if (PackPathHash(name) != entry.hash)
                    throw CorruptPackFile(entry.offset, "a record's name does not match its entry's hash");
                if (in.IsDirectory()) {
                    // Called for its checks alone; it throws when the directory's parts do not fit
                    // the record.
                    in.Directory();
                    stack.push_back({std::move(child), path, false});
                } else if (in.IsFile()) {
                    const std::span<const uint8_t> data = PackFileData(*child);
                    ++report.files;
                    report.fileBytes += data.size();
                    const Digest stored = PackRecordDigest(*child);
                    if (checkDigests && IsZeroDigest(stored)) report.undigested.push_back(path);
                    if (checkDigests && !IsZeroDigest(stored)) {
                        if (Utility::Sha256(data.data(), static_cast<uint32_t>(data.size())) != stored)
                            throw CorruptPackFile(entry.offset, "a file's digest does not match its data");
                        ++report.digestsChecked;
                    }
                    if (onFile) onFile(path, *child);
                } else {
                    throw CorruptPackFile(entry.offset, "a directory entry leads to a record that is neither PDIR nor FILE");
                }
            }
            continue;
        }
        // The record is moved out first because pop_back destroys the element that `top` refers
        // to.
        const PackChunkRef directory = std::move(top.record);
        stack.pop_back();
        ++report.directories;
        const Digest stored = PackRecordDigest(*directory);
        if (!checkDigests || IsZeroDigest(stored)) continue;
        Utility::Sha256Context context;
        // Hashes the children's stored digests in entry order, not their data. Those digests have
        // been compared by now, or are zero and go in as zeros.
        for (const PackEntry& entry : PackDirectoryEntries(*directory)) {
            if (entry.offset == 0) continue;
            const PackChunkRef child = file.MapChunk(entry.offset, false);
            const Digest digest = PackRecordDigest(*child);
            Utility::Sha256Update(context, digest.data(), static_cast<uint32_t>(digest.size()));
        }
        Utility::Sha256Digest computed;
        Utility::Sha256Finish(context, computed);
        if (computed != stored)
            throw CorruptPackFile(directory->Offset(), "a directory's digest does not match its children's");
        ++report.digestsChecked;
    }

    // The FREE chain, bounded: a loop or a bad link is for reclamation to mend.
    WalkFreeChain(file, pack.FirstFreeOffset(), [&](const PackChunkView& record) {
        claim(record);
        ++report.freeRecords;
        report.freeBytes += record.Length();
    });

    // No two records share a byte, and none reaches into the header.
    uint64_t end = Pack::kHeaderLength;
    // The map iterates by rising offset, so comparing with the previous end is enough. After a
    // record at 100 of length 50, one at 140 throws, while one at 160 passes: gaps are allowed.
    for (const auto& [offset, length] : extents) {
        if (offset < end) throw CorruptPackFile(offset, "records overlap");
        end = offset + length;
    }
    return report;
}

}  // namespace File
