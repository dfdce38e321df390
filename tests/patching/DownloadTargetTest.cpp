// A download target's bytes: stored after those of the attempt, hashed as they come,
// and checked against the listed size and digest.
#include "patching/DownloadTarget.h"

#include "PatchFixtures.h"
#include "app/Sha256.h"
#include "file/PackFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using File::PackFile;
using Patching::DownloadTarget;
using PatchTesting::Content;
using PatchTesting::FilledRecord;
using Check = DownloadTarget::Check;

// An attempt's body in pieces, as libcurl hands it over.
struct Attempt {
    std::vector<std::vector<uint8_t>> pieces;
    size_t refusedAt;   // the piece the target refuses, or pieces.size() when none is
    Check check;
};

std::vector<std::vector<uint8_t>> Split(const std::vector<uint8_t>& bytes, std::vector<size_t> sizes)
{
    std::vector<std::vector<uint8_t>> pieces;
    size_t at = 0;
    for (size_t n : sizes) {
        pieces.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    }
    return pieces;
}

// Short, long and corrupt bodies never pass; a retry starts again from the first byte
// and a good attempt then passes, with the record holding exactly the listed bytes and
// its digest still zero (the digest worker writes it once the data is on disk).
TEST(DownloadTarget, OnlyTheListedSizeAndDigestPassAndARetryStartsAgain)
{
    const std::vector<uint8_t> good = Content(4000, 3);
    std::vector<uint8_t> corrupt = good;
    corrupt[2500] ^= 1;
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    const Attempt attempts[] = {
        {Split(good, {1000, 1000}), 2, Check::WrongSize},              // cut short
        {Split(longer, {4000, 1}), 1, Check::Good},                    // the extra byte is refused...
        {Split(longer, {3000, 1001}), 1, Check::WrongSize},            // ...as is a piece that passes the end
        {Split(corrupt, {1, 3999}), 2, Check::WrongDigest},
        {Split(good, {3999, 1}), 2, Check::Good},
    };
    TestSupport::TempDir dir;
    auto pack = PackFile::Open((dir / "p.dskp").wstring(), true);
    auto target = FilledRecord(*pack, L"t.bin", std::vector<uint8_t>(good.size(), 0xAA));
    target->Reset();
    const Utility::Sha256Digest digest = Utility::Sha256(good.data(), static_cast<uint32_t>(good.size()));
    std::copy(digest.begin(), digest.end(), target->expectedDigest.begin());
    for (size_t i = 0; i < std::size(attempts); ++i) {
        SCOPED_TRACE(i);
        const Attempt& attempt = attempts[i];
        target->Reset();
        size_t refused = attempt.pieces.size();
        for (size_t p = 0; p < attempt.pieces.size() && refused == attempt.pieces.size(); ++p)
            if (!target->Take(attempt.pieces[p])) refused = p;
        EXPECT_EQ(refused, attempt.refusedAt);
        EXPECT_EQ(target->Verify(), attempt.check);
    }
    const std::span<const uint8_t> stored = File::PackFileData(*target->record);
    EXPECT_TRUE(std::equal(stored.begin(), stored.end(), good.begin(), good.end()));
    EXPECT_EQ(File::PackRecordDigest(*target->record), File::Digest{});
}

}  // namespace
