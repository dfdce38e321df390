// The digest worker: every enqueued pack record ends on disk with its data's digest,
// loose targets pass through, and a crash never leaves a digest for data not on disk.
#include "patching/DigestQueue.h"

#include "app/Sha256.h"
#include "file/PackFile.h"
#include "PatchFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using File::PackFile;
using Patching::DigestQueue;
using Patching::DownloadTarget;
using PatchTesting::Content;
using PatchTesting::FilledRecord;

File::Digest StoredDigest(const std::filesystem::path& packPath, const std::wstring& path)
{
    auto pack = PackFile::Open(packPath.wstring(), false);
    return File::PackRecordDigest(*pack->OpenFile(path));
}

File::Digest Expected(const std::vector<uint8_t>& data)
{
    const Utility::Sha256Digest d = Utility::Sha256(data.data(), static_cast<uint32_t>(data.size()));
    File::Digest out{};
    std::copy(d.begin(), d.end(), out.begin());
    return out;
}

// Targets still pending when Stop is called are all digested before it returns,
// whichever mix of pack records and loose files the run had.
TEST(DigestQueue, StopDigestsEveryPendingRecordAndPassesLooseTargets)
{
    struct Case {
        const char* name;
        std::vector<bool> inPack;   // per target: a pack record or a loose file
    };
    const Case cases[] = {
        {"three records", {true, true, true}},
        {"records between loose files", {false, true, false, true, false}},
        {"only loose files", {false, false}},
        {"nothing", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TempDir dir;
        const auto packPath = dir / "p.dskp";
        std::vector<std::pair<std::wstring, std::vector<uint8_t>>> files;
        {
            auto pack = PackFile::Open(packPath.wstring(), true);
            // Every record is made before the worker starts, as the run allocates its
            // space before the first byte arrives: the mapping never moves under it.
            std::vector<std::unique_ptr<DownloadTarget>> targets;
            for (size_t i = 0; i < c.inPack.size(); ++i) {
                if (!c.inPack[i]) {
                    targets.push_back(std::make_unique<DownloadTarget>());
                    targets.back()->expectedSize = 5;
                    continue;
                }
                const std::wstring path = L"d/f" + std::to_wstring(i) + L".bin";
                files.emplace_back(path, Content(3000 + static_cast<uint32_t>(i) * 1001, static_cast<uint8_t>(i)));
                targets.push_back(FilledRecord(*pack, path, files.back().second));
            }
            DigestQueue queue;
            queue.Start();
            for (auto& target : targets) queue.Enqueue(std::move(target));
            queue.Stop();
        }
        for (const auto& [path, data] : files) EXPECT_EQ(StoredDigest(packPath, path), Expected(data));
    }
}

// A download hashes its bytes as they arrive; once verified, the worker stores that
// digest instead of reading the record again, but only for the bytes it covers.
TEST(DigestQueue, AVerifiedDownloadLendsItsDigestForTheBytesItHashed)
{
    TestSupport::TempDir dir;
    const auto packPath = dir / "p.dskp";
    const std::vector<uint8_t> data = Content(5000, 7);
    File::Digest lent{};
    lent.fill(0xab);
    {
        auto pack = PackFile::Open(packPath.wstring(), true);
        // Taken as the transfers take their bytes, in pieces, and verified.
        auto taken = std::make_unique<DownloadTarget>();
        taken->record = pack->CreateOrReplaceFile(L"taken.bin", static_cast<uint32_t>(data.size()));
        taken->expectedSize = static_cast<uint32_t>(data.size());
        taken->expectedDigest = Utility::Sha256(data.data(), static_cast<uint32_t>(data.size()));
        ASSERT_TRUE(taken->Take(std::span(data).first(1234)));
        ASSERT_TRUE(taken->Take(std::span(data).subspan(1234)));
        ASSERT_EQ(taken->Verify(), DownloadTarget::Check::Good);
        // A verified digest is what the worker stores...
        auto trusted = FilledRecord(*pack, L"trusted.bin", data);
        trusted->verified.emplace();
        std::copy(lent.begin(), lent.end(), trusted->verified->begin());
        // ...unless it covers less than the record holds.
        auto partial = FilledRecord(*pack, L"partial.bin", data);
        partial->written = 4000;
        partial->verified = trusted->verified;
        DigestQueue queue;
        queue.Start();
        queue.Enqueue(std::move(taken));
        queue.Enqueue(std::move(trusted));
        queue.Enqueue(std::move(partial));
        queue.Stop();
    }
    EXPECT_EQ(StoredDigest(packPath, L"taken.bin"), Expected(data));
    EXPECT_EQ(StoredDigest(packPath, L"trusted.bin"), lent);
    EXPECT_EQ(StoredDigest(packPath, L"partial.bin"), Expected(data));
}

// Targets the worker has finished are destroyed by the next Enqueue (on the caller's
// thread), so their record views are released while the run goes on.
TEST(DigestQueue, FinishedTargetsAreReleasedAtTheNextEnqueue)
{
    TestSupport::TempDir dir;
    auto pack = PackFile::Open((dir / "p.dskp").wstring(), true);
    auto& file = dynamic_cast<File::MappedFile&>(pack->Mapped());
    const uint32_t before = file.LiveViewCount();
    DigestQueue queue;
    queue.Start();
    queue.Enqueue(FilledRecord(*pack, L"a.bin", Content(100, 1)));
    EXPECT_EQ(file.LiveViewCount(), before + 1);
    // Wait for the worker to finish the first target: its digest is in the mapping then.
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return queue.FinishedCount() == 1; }));
    EXPECT_NE(File::PackRecordDigest(*pack->OpenFile(L"a.bin")), File::Digest{});
    queue.Enqueue(FilledRecord(*pack, L"b.bin", Content(100, 2)));
    EXPECT_EQ(file.LiveViewCount(), before + 1);   // a.bin's view is gone, b.bin's is held
    queue.Stop();
    EXPECT_EQ(file.LiveViewCount(), before);
}

// The data is flushed before the digest is written: a crash at the first flush leaves
// the zero digest, so the next run fetches the file again; a crash at the header's
// flush leaves the right digest over data already on disk.
TEST(DigestQueue, ACrashNeverLeavesADigestForDataNotOnDisk)
{
    const std::vector<uint8_t> data = Content(5000, 9);
    struct Case {
        int64_t crashAt;
        bool digestWritten;
    };
    for (const Case c : {Case{0, false}, Case{1, true}}) {
        SCOPED_TRACE(c.crashAt);
        TestSupport::TempDir dir;
        const auto packPath = dir / "p.dskp";
        {
            auto pack = PackFile::Open(packPath.wstring(), true);
            auto target = FilledRecord(*pack, L"x.bin", data);
            DigestQueue queue;
            File::Testing::CrashAfterFlushes(c.crashAt);   // counts the worker's flushes only
            queue.Start();
            queue.Enqueue(std::move(target));
            queue.Stop();
            File::Testing::CrashAfterFlushes(-1);
        }
        EXPECT_EQ(StoredDigest(packPath, L"x.bin"), c.digestWritten ? Expected(data) : File::Digest{});
    }
}

}  // namespace
