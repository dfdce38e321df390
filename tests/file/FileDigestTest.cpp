/*
 * Checks that hashing a file on disk gives its SHA-256 digest and its size in bytes. Results are
 * held against known digests, or against the in-memory hash of the same bytes. On failure the
 * returned size is zero and the output must stay as it was, so the output is filled with a known
 * value before the call.
 */
#include "file/FileDigest.h"

#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace File;
using TestSupport::TempDir;

namespace {

// Writes the high half of a byte first, so 0xBA becomes "ba".
std::string Hex(const Utility::Sha256Digest& digest)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (const uint8_t byte : digest) {
        out += digits[byte >> 4];
        out += digits[byte & 15];
    }
    return out;
}

Utility::Sha256Digest Filled(uint8_t value)
{
    Utility::Sha256Digest digest;
    digest.fill(value);
    return digest;
}

}  // namespace

TEST(FileDigest, DigestsTheWholeFileAndReturnsItsSize)
{
    TempDir dir;
    struct Case {
        std::string content;
        std::string digest;
    };
    // Standard SHA-256 examples of 3 and 56 bytes. With its padding the second no longer fits one
    // 64-byte block, so two are hashed.
    const Case cases[] = {
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    };
    for (const Case& c : cases) {
        TestSupport::WriteFileText(dir / "f.bin", c.content);
        Utility::Sha256Digest out = Filled(0);
        EXPECT_EQ(DigestFile((dir / "f.bin").wstring(), out), c.content.size());
        EXPECT_EQ(Hex(out), c.digest);
    }
}

TEST(FileDigest, LargeFileMatchesTheBufferDigest)
{
    TempDir dir;
    std::vector<uint8_t> bytes(3 * 1024 * 1024 + 17);
    // The fixed seed gives the same bytes on each run, and unsigned overflow simply wraps.
    uint32_t state = 12345;
    for (uint8_t& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<uint8_t>(state >> 16);
    }
    TestSupport::WriteFileBytes(dir / "Big.bin", bytes);
    Utility::Sha256Digest out = Filled(0);
    // Found through ASCII case folding like every other disk path.
    EXPECT_EQ(DigestFile((dir / "big.BIN").wstring(), out), bytes.size());
    EXPECT_EQ(out, Utility::Sha256(bytes.data(), static_cast<uint32_t>(bytes.size())));
}

TEST(FileDigest, FailuresReturnZeroAndLeaveTheOutputAlone)
{
    TempDir dir;
    TestSupport::WriteFileBytes(dir / "empty.bin", {});
    std::filesystem::create_directories(dir / "folder");
    const std::filesystem::path failing[] = {dir / "empty.bin", dir / "missing.bin", dir / "folder"};
    for (const auto& path : failing) {
        // 0xA5 is filled in anew for each path, so a partly written or zeroed digest would be
        // noticed. An empty file reports zero just like a missing one or a folder, so callers
        // can't tell them apart by the result.
        Utility::Sha256Digest out = Filled(0xA5);
        EXPECT_EQ(DigestFile(path.wstring(), out), 0u) << path;
        EXPECT_EQ(out, Filled(0xA5)) << path;
    }
}
