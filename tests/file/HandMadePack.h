// Small packs written byte by byte, for the tests that need a pack the writer would
// never make (every structural fault a hostile server could send).
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "app/Strings.h"
#include "file/PackFile.h"
#include "platform/Bytes.h"

namespace PackTesting {

struct Child {
    std::wstring name;   // hashed with PackPathHash
    uint64_t offset;
};

// Appends records and patches fields; offsets are where each record landed.
class HandMadePack {
public:
    HandMadePack()
    {
        out_.U32(28);
        Tag("DSKP");
        out_.U32(2);
        out_.U64(0);  // root
        out_.U64(0);  // first FREE
    }

    uint64_t AddDirectory(const std::wstring& name, const std::vector<Child>& children)
    {
        const uint64_t at = out_.Size();
        out_.U32(static_cast<uint32_t>(48 + 2 * (name.size() + 1) + 12 * children.size()));
        Tag("PDIR");
        out_.U32(static_cast<uint32_t>(name.size() + 1));
        out_.U32(static_cast<uint32_t>(children.size()));
        out_.Zeros(32);
        out_.Utf16(name);
        out_.U16(0);
        std::vector<std::pair<uint32_t, uint64_t>> entries;
        for (const Child& child : children) entries.emplace_back(File::PackPathHash(child.name), child.offset);
        std::stable_sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.first < b.first; });
        for (auto& [hash, offset] : entries) {
            out_.U32(hash);
            out_.U64(offset);
        }
        return at;
    }

    uint64_t AddFile(const std::wstring& name, const std::string& data)
    {
        const uint64_t at = out_.Size();
        out_.U32(static_cast<uint32_t>(44 + 2 * (name.size() + 1) + data.size()));
        Tag("FILE");
        out_.U32(static_cast<uint32_t>(name.size() + 1));
        out_.Zeros(32);
        out_.Utf16(name);
        out_.U16(0);
        for (char c : data) out_.U8(static_cast<uint8_t>(c));
        return at;
    }

    uint64_t AddFree(uint32_t length, uint64_t next)
    {
        const uint64_t at = out_.Size();
        out_.U32(length);
        Tag("FREE");
        out_.U64(next);
        out_.Zeros(length > 16 ? length - 16 : 0);
        return at;
    }

    void SetRoot(uint64_t offset) { out_.U64At(12, offset); }
    void SetFirstFree(uint64_t offset) { out_.U64At(20, offset); }
    void PatchU32(uint64_t at, uint32_t value) { out_.U32At(at, value); }
    void PatchU64(uint64_t at, uint64_t value) { out_.U64At(at, value); }
    uint64_t Size() const { return out_.Size(); }
    std::vector<uint8_t> Bytes() const { return out_.Data(); }

private:
    void Tag(const char* tag)
    {
        for (int i = 0; i < 4; ++i) out_.U8(static_cast<uint8_t>(tag[i]));
    }
    Platform::ByteWriter out_;
};

// A sound little pack: root {Data/ {Stats.dat "stats"}, readme.txt "hello"}, one FREE
// record of 64 bytes. The offsets are fixed by the order below.
struct SmallPack {
    HandMadePack pack;
    uint64_t stats, data, readme, root, free;
    SmallPack()
    {
        stats = pack.AddFile(L"Stats.dat", "stats");
        data = pack.AddDirectory(L"Data", {{L"Stats.dat", stats}});
        readme = pack.AddFile(L"readme.txt", "hello");
        root = pack.AddDirectory(L"", {{L"Data", data}, {L"readme.txt", readme}});
        free = pack.AddFree(64, 0);
        pack.SetRoot(root);
        pack.SetFirstFree(free);
    }
};

}  // namespace PackTesting
