// Where compiled shaders come from: the prebuilt table "ShaderCache.dat", the per-key
// disk cache under "ShaderCache" in the user's cache folder, and the compiler; and the one entry point through
// which the renderer asks for a shader.
#pragma once

#include "app/Sha256.h"
#include "platform/Unknown.h"
#include "platform/gfx/ConstantTable.h"
#include "platform/gfx/D3DXBuffer.h"
#include "shaders/ShaderKey.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Renderer {

class ShaderSystem;

// Compiled code and its constant table, released together (the table first).
struct CompiledShader {
    Platform::ComPtr<Platform::ID3DXBuffer> code;
    Platform::ComPtr<Platform::ID3DXConstantTable> table;

    void Release()
    {
        table.Reset();
        code.Reset();
    }
    std::span<const uint8_t> Code() const
    {
        return code ? code->Bytes() : std::span<const uint8_t>();
    }
};

// Called on the main thread with the code (valid only during the call) and its
// constant table (null when it could not be read; add a reference to keep it).
using ShaderReadyCallback = std::function<void(std::span<const uint8_t> code, Platform::ID3DXConstantTable* table)>;

// The loaded "ShaderCache.dat": version 2, a record count, records of {32-byte key,
// 32-bit offset into the data area, 16-bit size} sorted by key, then the data area of
// LZ4 blocks.
class ShaderCacheFile {
public:
    // The most a record's 16-bit size can state: this platform's compiled code runs to
    // 10 to 25 KB a shader, far past the 8 KB the table was first sized for, and a
    // table that left those out held almost nothing the game draws with.
    static constexpr uint32_t kMaxCodeSize = 65535;
    static constexpr uint32_t kRecordSize = 38;

    // Takes the file's bytes. Throws std::runtime_error "Bad header version for
    // ShaderCache" for a version other than 2, and Platform::ShortRead for a file
    // shorter than its header. A negative count, or records that pass the end, give
    // a table in which nothing is found.
    ShaderCacheFile(std::vector<uint8_t> bytes, const std::wstring& where);
    // The empty table: version 2, no records.
    ShaderCacheFile() = default;

    // The code of the key (64 hexadecimal digits), decoded into this table's buffer
    // and valid until the next Find. Nothing for a key without a record, and for a
    // record whose size exceeds kMaxCodeSize, whose offset lies past the data area, or whose
    // block does not decode to exactly its size.
    std::optional<std::span<const uint8_t>> Find(std::wstring_view key);

    // The records the table searches (0 for a damaged table).
    uint32_t Count() const { return count_; }
    // The count the header states, which a damaged table does not search.
    int32_t StatedCount() const { return statedCount_; }
    // Record `index` (below Count()): its key as 64 lower-case hexadecimal digits, and
    // its code decoded as Find decodes it.
    std::string KeyAt(uint32_t index) const;
    std::optional<std::span<const uint8_t>> DecodeAt(uint32_t index);

private:
    std::vector<uint8_t> bytes_;
    std::optional<std::span<const uint8_t>> Decode(const uint8_t* record);

    uint32_t count_ = 0;
    int32_t statedCount_ = 0;
    size_t dataStart_ = 8;
    std::array<uint8_t, kMaxCodeSize> decoded_{};
};

// The bytes of a cache file holding the codes, each compressed as one LZ4 block. A
// code above kMaxCodeSize bytes is left out.
std::vector<uint8_t> BuildShaderCacheFile(const std::map<Utility::Sha256Digest, std::vector<uint8_t>>& codes);

// Reads a cache table through the file opener (pack first, then disk); a file found
// nowhere gives the empty table.
std::unique_ptr<ShaderCacheFile> ReadShaderCacheFile(const std::wstring& path);
// Reads the table into the shader system unless it already holds one.
void OpenShaderCacheFile(ShaderSystem& system, const std::wstring& path);

// The per-key files <cache folder>/ShaderCache/ + the key's first two digits + "/" + key
// (Platform::CacheFolder: compiling never writes into the working folder).
namespace ShaderDiskCache {

std::wstring EntryPath(std::wstring_view key);
// The entry's code and table; empty when there is none. An entry whose table cannot be
// read is corrupt: it is deleted, logged at the critical level and reported empty.
CompiledShader Load(std::wstring_view key);
void Delete(std::wstring_view key);

}  // namespace ShaderDiskCache

// Writes the HLSL and compiles it. Throws ShaderCompileError: entry + ": " + the
// compiler's messages, or "Unknown error compiling shader".
Platform::ComPtr<Platform::ID3DXBuffer> CompileShader(const FragmentTables& tables, const std::string& entry,
                                                      const std::vector<std::string>& fragmentNames,
                                                      const ShaderMacroTable& macros, const std::string& profile);

// Writes the HLSL, compiles it and writes the code to the disk cache (failures to
// write are ignored). Throws ShaderCompileError: entry + ": " + the compiler's
// messages, "Error constructing shader constant table from shader " + entry, or
// "Unknown error compiling shader".
CompiledShader CompileAndCacheShader(std::wstring_view key, const FragmentTables& tables, const std::string& entry,
                                     const std::vector<std::string>& fragmentNames, const ShaderMacroTable& macros,
                                     const std::string& profile);

// One shader request as a line of text: the profile, the entry, the macros (NAME or
// NAME=VALUE, joined by ',', "-" for none) and the fragment names, separated by single
// spaces. A request that misses the prebuilt table is logged in this form, and the
// table's build compiles a list of them (Shaders/Programs.txt) beside the static sets.
struct ShaderRequest {
    std::string profile;
    std::string entry;
    ShaderMacroTable macros;
    std::vector<std::string> fragments;
};
std::string FormatShaderRequest(const ShaderRequest& request);
// The request of a line written by FormatShaderRequest; nothing for a line of another
// shape (fewer than four fields, an empty name, a value without a name).
std::optional<ShaderRequest> ParseShaderRequest(std::string_view line);

// The renderer's one way to a shader: the key; on a cache-table hit the callback runs
// at once; otherwise (logged at the debug level as "Shader missing from
// ShaderCache.dat: " + the request's line) the request joins the pending job of its key
// or starts one, and the callback runs in a later PollResults when the shader is ready.
void GetOrCompileShader(const ShaderMacroTable& macros, ShaderSystem& system, const std::string& entry,
                        const std::vector<std::string>& fragmentNames, const std::string& profile,
                        ShaderReadyCallback ready);

}  // namespace Renderer
