// Shader cache table, disk cache, compile step and the request entry point.
#include "shaders/ShaderCache.h"

#include "app/Log.h"
#include "app/Strings.h"
#include "file/Exceptions.h"
#include "file/FileAccess.h"
#include "platform/Bytes.h"
#include "platform/Files.h"
#include "platform/CacheFolder.h"
#include "platform/Text.h"
#include "platform/gfx/ShaderCompiler.h"
#include "shaders/HlslWriter.h"
#include "shaders/ShaderSystem.h"

#include <lz4.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <stdexcept>

namespace Renderer {

namespace {

// Written by BuildShaderCacheFile and required by the ShaderCacheFile constructor, so a change of
// the layout needs a new number here.
constexpr int32_t kCacheVersion = 2;
constexpr size_t kKeyBytes = 32;

int HexDigit(wchar_t c)
{
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    // Upper-case digits end up here too, so a key spelled with them is never found.
    return -1;
}

// The 32 key bytes of 64 lower-case hexadecimal digits; false for any other text.
bool KeyBytes(std::wstring_view key, std::array<uint8_t, kKeyBytes>& out)
{
    if (key.size() != 2 * kKeyBytes) return false;
    for (size_t i = 0; i < kKeyBytes; ++i) {
        const int high = HexDigit(key[2 * i]);
        const int low = HexDigit(key[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        // The first digit of a pair is the high half: "a3" gives 10 * 16 + 3 = 163.
        out[i] = static_cast<uint8_t>(high << 4 | low);
    }
    return true;
}

}  // namespace

// The file is an 8-byte header (version, count), then the fixed-size records, then the compressed
// code. A wrong version throws, while a count that cannot be right only leaves the table empty.
ShaderCacheFile::ShaderCacheFile(std::vector<uint8_t> bytes, const std::wstring& where) : bytes_(std::move(bytes))
{
    Platform::ByteReader in(bytes_, where);
    if (in.I32() != kCacheVersion) throw std::runtime_error("Bad header version for ShaderCache");
    const int32_t count = in.I32();
    // Keeps the number the header states, even if the check below rejects it and `count_` is not
    // set from it.
    statedCount_ = count;
    // A negative count, or records that do not fit, leave nothing to find.
    if (count > 0 && uint64_t(count) * kRecordSize <= in.Remaining()) {
        // Set only once the records are known to fit, so that Find and DecodeAt can index below
        // `count_` without running past the bytes.
        count_ = static_cast<uint32_t>(count);
        dataStart_ = 8 + size_t(count_) * kRecordSize;
    }
}

std::optional<std::span<const uint8_t>> ShaderCacheFile::Find(std::wstring_view key)
{
    std::array<uint8_t, kKeyBytes> wanted;
    if (count_ == 0 || !KeyBytes(key, wanted)) return std::nullopt;
    const uint8_t* records = bytes_.data() + 8;
    uint32_t low = 0;
    uint32_t high = count_;
    // Finds the first record whose key is not below the wanted one, which needs the records sorted
    // by key bytes. With three records and the wanted key in record 1, `middle` is 1 and `high`
    // becomes 1, then `middle` is 0 and `low` becomes 1, where the loop ends.
    while (low < high) {
        const uint32_t middle = low + (high - low) / 2;
        if (std::memcmp(records + size_t(middle) * kRecordSize, wanted.data(), kKeyBytes) < 0) low = middle + 1;
        else high = middle;
    }
    // Every key is below the wanted one, so there is no record at `low` to compare.
    if (low == count_) return std::nullopt;
    const uint8_t* record = records + size_t(low) * kRecordSize;
    if (std::memcmp(record, wanted.data(), kKeyBytes) != 0) return std::nullopt;
    return Decode(record);
}

std::string ShaderCacheFile::KeyAt(uint32_t index) const
{
    // `index` must be below the number of records; it is not checked here.
    const uint8_t* record = bytes_.data() + 8 + size_t(index) * kRecordSize;
    return Platform::HexFromBytes(std::span<const uint8_t>(record, kKeyBytes));
}

std::optional<std::span<const uint8_t>> ShaderCacheFile::DecodeAt(uint32_t index)
{
    if (index >= count_) return std::nullopt;
    return Decode(bytes_.data() + 8 + size_t(index) * kRecordSize);
}

std::optional<std::span<const uint8_t>> ShaderCacheFile::Decode(const uint8_t* record)
{
    // A record holds the key in bytes 0 to 31, the offset in 32 to 35 and the decoded size in 36
    // and 37. The offset counts from the start of the data area, not of the file.
    const uint32_t offset = Platform::DecodeBytes<uint32_t>(record + 32, Platform::ByteOrder::Little);
    const uint16_t size = Platform::DecodeBytes<uint16_t>(record + 36, Platform::ByteOrder::Little);
    const size_t dataSize = bytes_.size() - dataStart_;
    // The offset check also keeps `dataSize - offset` below from wrapping around.
    if (size > kMaxCodeSize || offset > dataSize) return std::nullopt;
    // The compressed length is not stored: the block may run to the end of the data
    // area, and decoding stops at the stated size, which it must reach exactly.
    const int decoded = LZ4_decompress_safe_partial(reinterpret_cast<const char*>(bytes_.data() + dataStart_ + offset),
                                                    reinterpret_cast<char*>(decoded_.data()),
                                                    static_cast<int>(std::min<size_t>(dataSize - offset, INT32_MAX)),
                                                    size, static_cast<int>(decoded_.size()));
    if (decoded != size) return std::nullopt;
    // The span points into the member buffer that every decode writes to, so its bytes hold only
    // until the next Find or DecodeAt on this object.
    return std::span<const uint8_t>(decoded_.data(), size);
}

std::vector<uint8_t> BuildShaderCacheFile(const std::map<Utility::Sha256Digest, std::vector<uint8_t>>& codes)
{
    Platform::ByteWriter header;
    std::vector<uint8_t> data;
    int32_t count = 0;
    // The count stands before the records and has to be known first. The test matches the one that
    // skips codes in the loop below, so it equals the number of records written.
    for (const auto& [key, code] : codes) count += code.size() <= ShaderCacheFile::kMaxCodeSize ? 1 : 0;
    header.I32(kCacheVersion);
    header.I32(count);
    // The map yields its keys in ascending order, and the binary search in ShaderCacheFile::Find
    // depends on that order.
    for (const auto& [key, code] : codes) {
        if (code.size() > ShaderCacheFile::kMaxCodeSize) continue;
        header.Bytes(key);
        // Taken before this code's block is appended, so it is the offset at which the block will
        // start.
        header.U32(static_cast<uint32_t>(data.size()));
        header.U16(static_cast<uint16_t>(code.size()));
        const int bound = LZ4_compressBound(static_cast<int>(code.size()));
        const size_t at = data.size();
        // Makes room for the worst case LZ4 can produce, then the resize after compression cuts
        // the block to its real length, so the next one follows without a gap.
        data.resize(at + static_cast<size_t>(bound));
        const int written = LZ4_compress_default(reinterpret_cast<const char*>(code.data()),
                                                 reinterpret_cast<char*>(data.data() + at),
                                                 static_cast<int>(code.size()), bound);
        data.resize(at + static_cast<size_t>(std::max(written, 0)));
    }
    header.Bytes(data);
    return header.Take();
}

std::unique_ptr<ShaderCacheFile> ReadShaderCacheFile(const std::wstring& path)
{
    std::unique_ptr<File::FileStream> stream;
    try {
        stream = File::OpenFileStream(path);
    } catch (const File::FileNotFound&) {
        // A missing file is no error: the empty table finds nothing and requests go on to the
        // queue. Other exceptions pass through to the caller.
        return std::make_unique<ShaderCacheFile>();
    }
    const std::span<const uint8_t> stored = stream->StoredBytes();
    // The bytes are copied because the stream closes when this function returns.
    return std::make_unique<ShaderCacheFile>(std::vector<uint8_t>(stored.begin(), stored.end()), path);
}

void OpenShaderCacheFile(ShaderSystem& system, const std::wstring& path)
{
    // Reads at most once per system. A missing file also leaves a table behind, so later calls do
    // not look for it again.
    if (!system.cacheTable) system.cacheTable = ReadShaderCacheFile(path);
}

namespace ShaderDiskCache {

std::wstring EntryPath(std::wstring_view key)
{
    // The first two characters of the key name a subfolder, which spreads the entries out: a key
    // starting "3fa9" lies in "ShaderCache/3f/".
    return Platform::CacheFolder() + L"/ShaderCache/" + std::wstring(key.substr(0, 2)) + L"/" + std::wstring(key);
}

CompiledShader Load(std::wstring_view key)
{
    // The cache is the program's own output, never content: the disk alone holds it.
    const std::optional<std::vector<uint8_t>> bytes = Platform::ReadWholeFile(EntryPath(key));
    // A shader without code is how the caller learns that the disk has no entry.
    if (!bytes) return {};
    const std::span<const uint8_t> stored = *bytes;
    CompiledShader shader;
    if (Platform::Failed(Platform::D3DXCreateBuffer(static_cast<uint32_t>(stored.size()), shader.code.Receive()))) {
        throw std::runtime_error("Unable to D3DXCreateBuffer for cached shader");
    }
    if (!stored.empty()) std::memcpy(shader.code->GetBufferPointer(), stored.data(), stored.size());
    // Reading the constant table doubles as the check of the stored bytes. An entry that fails is
    // deleted, so it cannot fail again on the next load, and the released shader reads as a miss.
    const Platform::HRESULT read = Platform::D3DXGetShaderConstantTableEx(shader.code->Bytes(),
                                                                Platform::D3DXCONSTTABLE_LARGEADDRESSAWARE,
                                                                shader.table.Receive());
    if (Platform::Failed(read) || !shader.table) {
        Delete(key);
        Utility::LogMessage(L"Deleting corrupt shader from the shader cache with key " + std::wstring(key), 0x5D03,
                            Utility::LogLevel::Crit);
        shader.Release();
    }
    return shader;
}

void Delete(std::wstring_view key)
{
    Platform::DeleteFile(EntryPath(key));
}

}  // namespace ShaderDiskCache

Platform::ComPtr<Platform::ID3DXBuffer> CompileShader(const FragmentTables& tables, const std::string& entry,
                                                      const std::vector<std::string>& fragmentNames,
                                                      const ShaderMacroTable& macros, const std::string& profile)
{
    const std::string text = GenerateHlsl(fragmentNames, tables, entry);
    std::vector<Platform::D3DXMACRO> defines;
    for (const auto& [name, value] : macros) {
        // The defines point into the strings of `macros`, which must stay unchanged until the
        // compiler returns. A macro without a value is passed with a null definition.
        defines.push_back({name.c_str(), value.empty() ? nullptr : value.c_str()});
    }
    // The compiler gets no count; this pair of nulls ends the list.
    defines.push_back({nullptr, nullptr});

    Platform::ComPtr<Platform::ID3DXBuffer> code;
    Platform::ComPtr<Platform::ID3DXBuffer> errors;
    const Platform::HRESULT result = Platform::D3DXCompileShader(text.data(), static_cast<uint32_t>(text.size()), defines.data(),
                                                       nullptr, entry.c_str(), profile.c_str(), kShaderCompileFlags,
                                                       code.Receive(), errors.Receive(), nullptr);
    // Looked at before the result: if there is an error buffer, its text is thrown whatever the
    // result says.
    if (errors) {
        const std::span<const uint8_t> bytes = errors->Bytes();
        // The text ends at the first zero byte, or at the end of the buffer if there is none.
        const std::string message(bytes.begin(), std::find(bytes.begin(), bytes.end(), uint8_t{0}));
        throw ShaderCompileError(entry + ": " + message);
    }
    if (Platform::Failed(result) || !code) throw ShaderCompileError("Unknown error compiling shader");
    return code;
}

CompiledShader CompileAndCacheShader(std::wstring_view key, const FragmentTables& tables, const std::string& entry,
                                     const std::vector<std::string>& fragmentNames, const ShaderMacroTable& macros,
                                     const std::string& profile)
{
    CompiledShader shader;
    shader.code = CompileShader(tables, entry, fragmentNames, macros, profile);
    const std::wstring cached = ShaderDiskCache::EntryPath(key);
    // The entry lies in a subfolder named after its key, which may not exist before the first
    // write.
    File::CreateDirectories(File::GetDirectoryPart(cached));
    Platform::ReplaceFile(cached, shader.code->Bytes());
    if (Platform::Failed(Platform::D3DXGetShaderConstantTableEx(
            shader.code->Bytes(), Platform::D3DXCONSTTABLE_LARGEADDRESSAWARE, shader.table.Receive()))) {
        throw ShaderCompileError("Error constructing shader constant table from shader " + entry);
    }
    return shader;
}

// ParseShaderRequest reads this line back. Profile "ps_3_0", entry "main", macros A (no value) and
// B = 2 and fragments f and g give "ps_3_0 main A,B=2 f g". A blank inside a name or value, or a
// comma inside a macro, would break the fields apart.
std::string FormatShaderRequest(const ShaderRequest& request)
{
    std::string line = request.profile + ' ' + request.entry + ' ';
    // Holds the place of the macro field, as an empty field would be refused when the line is
    // read.
    if (request.macros.empty()) line += '-';
    bool first = true;
    for (const auto& [name, value] : request.macros) {
        if (!first) line += ',';
        first = false;
        line += name;
        if (!value.empty()) line += '=' + value;
    }
    for (const std::string& fragment : request.fragments) line += ' ' + fragment;
    return line;
}

std::optional<ShaderRequest> ParseShaderRequest(std::string_view line)
{
    std::vector<std::string_view> fields;
    // The bound includes `line.size()` so that a trailing blank yields a last, empty field, which
    // is refused below along with doubled blanks.
    for (size_t at = 0; at <= line.size();) {
        const size_t end = std::min(line.find(' ', at), line.size());
        fields.push_back(line.substr(at, end - at));
        at = end + 1;
    }
    // Profile, entry, macros and at least one fragment.
    if (fields.size() < 4) return std::nullopt;
    for (const std::string_view field : fields)
        if (field.empty()) return std::nullopt;
    ShaderRequest request{std::string(fields[0]), std::string(fields[1]), {}, {}};
    if (fields[2] != "-") {
        for (size_t at = 0; at <= fields[2].size();) {
            const size_t end = std::min(fields[2].find(',', at), fields[2].size());
            const std::string_view macro = fields[2].substr(at, end - at);
            const size_t equals = macro.find('=');
            // Refuses an empty item, as in "A,,B", and a value without a name, as in "=2".
            if (macro.empty() || equals == 0) return std::nullopt;
            // Splits at the first equals sign: "A=b=c" gives A the value "b=c", while "A" and "A="
            // both give an empty one. If a name is repeated, its last value stays.
            request.macros[std::string(macro.substr(0, equals))] =
                equals == std::string_view::npos ? std::string() : std::string(macro.substr(equals + 1));
            at = end + 1;
        }
    }
    for (size_t i = 3; i < fields.size(); ++i) request.fragments.emplace_back(fields[i]);
    return request;
}

// A hit in the prebuilt table calls `ready` on this thread before returning; a miss passes the
// request and the callback to the queue.
void GetOrCompileShader(const ShaderMacroTable& macros, ShaderSystem& system, const std::string& entry,
                        const std::vector<std::string>& fragmentNames, const std::string& profile,
                        ShaderReadyCallback ready)
{
    const std::wstring key = ComputeShaderKey(system, fragmentNames, macros, profile);
    if (system.cacheTable) {
        if (const std::optional<std::span<const uint8_t>> code = system.cacheTable->Find(key)) {
            Platform::ComPtr<Platform::ID3DXConstantTable> table;
            Platform::D3DXGetShaderConstantTableEx(*code, Platform::D3DXCONSTTABLE_LARGEADDRESSAWARE,
                                                   table.Receive());
            ++system.cacheHits;
            // The code lies in the table's decode buffer and the constant table is held by a
            // local, so the callback must take what it needs before it returns.
            ready(*code, table.Get());
            return;
        }
    }
    ++system.cacheMisses;
    // The prebuilt table should hold every shader the content draws with: a shader that
    // misses it is loaded or compiled on the worker while its objects stay undrawn. The
    // line is the request as the table's list takes it.
    Utility::LogMessage(L"Shader missing from ShaderCache.dat: " +
                            Platform::WideFromUtf8(FormatShaderRequest({profile, entry, macros, fragmentNames})),
                        0x5D04, Utility::LogLevel::Debug);
    system.queue.Submit(key, entry, fragmentNames, macros, profile, std::move(ready));
}

}  // namespace Renderer
