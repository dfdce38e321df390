// Constant tables and the compiled shader blob they are read from.
#include "platform/gfx/ConstantTable.h"

#include "platform/Bytes.h"
#include "platform/Device.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace Platform {

namespace {

// Stored low byte first, this value puts 44 4B 53 42 at the front of the blob, the four letters in
// reading order.
constexpr uint32_t kBlobMagic = 0x42534B44;  // "DKSB"
// The name field has a fixed width; a six-letter name such as "vs_2_0" is followed by two zero
// bytes.
constexpr size_t kProfileBytes = 8;
// Name length, five 8-bit fields, three 16-bit fields.
constexpr uint64_t kSmallestConstantRecord = 2 + 5 + 6;

// The register counts stand in D3DXREGISTER_SET order because DecodeShaderBlob indexes them with
// the set number it reads. Tables and blobs keep pointers to these entries, so the array must have
// static lifetime.
constexpr ShaderProfileLimits kProfiles[] = {
    // bool, int4, float4, sampler
    {"vs_2_0", false, 2, {16, 16, 256, 0}},
    {"vs_3_0", false, 3, {16, 16, 256, 4}},
    {"ps_2_0", true, 2, {16, 16, 32, 16}},
    {"ps_3_0", true, 3, {16, 16, 224, 16}},
};

}  // namespace

// Matches the whole name, case included. The result points into the static table, so it can be
// kept without owning it.
const ShaderProfileLimits* FindShaderProfile(std::string_view profile)
{
    for (const ShaderProfileLimits& limits : kProfiles) {
        if (limits.profile == profile) return &limits;
    }
    return nullptr;
}

// Keeps the address of the profile, which therefore has to outlive the table.
ID3DXConstantTable::ID3DXConstantTable(const ShaderProfileLimits& profile, std::vector<Constant> constants)
    : profile_(&profile), constants_(std::move(constants))
{
    // The names are pointed at only once the strings sit in constants_. A short string can hold
    // its characters inside the object, so copying or reallocating the elements later would leave
    // desc.Name dangling.
    for (Constant& c : constants_) c.desc.Name = c.name.c_str();
}

HRESULT ID3DXConstantTable::GetDesc(D3DXCONSTANTTABLE_DESC* desc) const
{
    if (desc == nullptr) return D3DERR_INVALIDCALL;
    desc->Creator = "Duskreach shader compiler";
    // The profile kind fills the high half and the major version the second byte: ps_3_0 gives
    // 0xFFFF0300 and vs_2_0 gives 0xFFFE0200.
    desc->Version = (profile_->pixel ? 0xFFFF0000u : 0xFFFE0000u) | (profile_->major << 8);
    desc->Constants = static_cast<uint32_t>(constants_.size());
    return S_OK;
}

// A handle is the address of the element in constants_, so it stays good only while this table
// lives. With duplicate names the first one wins.
D3DXHANDLE ID3DXConstantTable::GetConstantByName(D3DXHANDLE parent, std::string_view name) const
{
    if (parent != nullptr) return nullptr;
    for (const Constant& c : constants_) {
        if (c.name == name) return &c;
    }
    return nullptr;
}

D3DXHANDLE ID3DXConstantTable::GetConstant(D3DXHANDLE parent, uint32_t index) const
{
    if (parent != nullptr || index >= constants_.size()) return nullptr;
    return &constants_[index];
}

// Compares addresses and never dereferences the handle, so null or a handle from another table
// simply matches nothing. The cost is a linear scan for each lookup.
const ID3DXConstantTable::Constant* ID3DXConstantTable::FromHandle(D3DXHANDLE handle) const
{
    for (const Constant& c : constants_) {
        if (&c == handle) return &c;
    }
    return nullptr;
}

// The copied description still points at the table's own name string, so Name must not be used
// after the table is gone.
HRESULT ID3DXConstantTable::GetConstantDesc(D3DXHANDLE constant, D3DXCONSTANT_DESC* desc, uint32_t* count) const
{
    const Constant* c = FromHandle(constant);
    if (c == nullptr || desc == nullptr) return D3DERR_INVALIDCALL;
    *desc = c->desc;
    if (count != nullptr) *count = 1;
    return S_OK;
}

int32_t ID3DXConstantTable::GetSamplerIndex(D3DXHANDLE constant) const
{
    const Constant* c = FromHandle(constant);
    if (c == nullptr || c->desc.RegisterSet != D3DXRS_SAMPLER) return -1;
    return static_cast<int32_t>(c->desc.RegisterIndex);
}

// Common gate of the float setters: a null device, an unknown handle and a constant outside the
// float set all end as null, which the callers turn into D3DERR_INVALIDCALL.
const ID3DXConstantTable::Constant* ID3DXConstantTable::FloatConstant(Device* device, D3DXHANDLE handle) const
{
    if (device == nullptr) return nullptr;
    const Constant* c = FromHandle(handle);
    if (c == nullptr || c->desc.RegisterSet != D3DXRS_FLOAT4) return nullptr;
    return c;
}

HRESULT ID3DXConstantTable::WriteRegisters(Device& device, const Constant& constant, const float* values,
                                           uint32_t registers) const
{
    // Trims the write to what the constant owns, so a neighbour's registers stay intact: four
    // matrix rows sent to a constant with two registers write only the first two. A constant
    // without registers succeeds and the device is not called.
    registers = std::min(registers, constant.desc.RegisterCount);
    if (registers == 0) return S_OK;
    const uint32_t start = constant.desc.RegisterIndex;
    return profile_->pixel ? device.SetPixelShaderConstantF(start, values, registers)
                           : device.SetVertexShaderConstantF(start, values, registers);
}

HRESULT ID3DXConstantTable::SetFloat(Device* device, D3DXHANDLE constant, float value) const
{
    const Constant* c = FloatConstant(device, constant);
    if (c == nullptr) return D3DERR_INVALIDCALL;
    // A register is four floats wide and the device reads all four, so the unused ones are sent as
    // zero.
    const float registers[4] = {value, 0.0f, 0.0f, 0.0f};
    return WriteRegisters(*device, *c, registers, 1);
}

HRESULT ID3DXConstantTable::SetBool(Device* device, D3DXHANDLE constant, bool value) const
{
    // With a null device c stays null and the call falls through to SetFloat, which rejects it.
    // The same path rejects constants in the integer and sampler sets.
    const Constant* c = device != nullptr ? FromHandle(constant) : nullptr;
    if (c != nullptr && c->desc.RegisterSet == D3DXRS_BOOL) {
        if (c->desc.RegisterCount == 0) return S_OK;
        const int32_t bit = value ? 1 : 0;
        return profile_->pixel ? device->SetPixelShaderConstantB(c->desc.RegisterIndex, &bit, 1)
                               : device->SetVertexShaderConstantB(c->desc.RegisterIndex, &bit, 1);
    }
    return SetFloat(device, constant, value ? 1.0f : 0.0f);
}

HRESULT ID3DXConstantTable::SetInt(Device* device, D3DXHANDLE constant, int32_t value) const
{
    const Constant* c = device != nullptr ? FromHandle(constant) : nullptr;
    if (c != nullptr && c->desc.RegisterSet == D3DXRS_INT4) {
        if (c->desc.RegisterCount == 0) return S_OK;
        const int32_t registers[4] = {value, 0, 0, 0};
        return profile_->pixel ? device->SetPixelShaderConstantI(c->desc.RegisterIndex, registers, 1)
                               : device->SetVertexShaderConstantI(c->desc.RegisterIndex, registers, 1);
    }
    // The conversion is exact up to 16777216 in magnitude; beyond that neighbouring integers can
    // merge, as 16777217 becomes 16777216.
    return SetFloat(device, constant, static_cast<float>(value));
}

HRESULT ID3DXConstantTable::SetVector(Device* device, D3DXHANDLE constant, const D3DXVECTOR4* value) const
{
    if (value == nullptr) return D3DERR_INVALIDCALL;
    return SetVectorArray(device, constant, value, 1);
}

HRESULT ID3DXConstantTable::SetVectorArray(Device* device, D3DXHANDLE constant, const D3DXVECTOR4* values,
                                           uint32_t count) const
{
    const Constant* c = FloatConstant(device, constant);
    // A null array is accepted only with a count of zero, which then succeeds without writing
    // anything.
    if (c == nullptr || (values == nullptr && count != 0)) return D3DERR_INVALIDCALL;
    std::vector<float> registers;
    registers.reserve(size_t(count) * 4);
    // Every one of the count vectors is read here, before WriteRegisters trims to the constant's
    // size, so the array must really hold that many.
    for (uint32_t i = 0; i < count; ++i) registers.insert(registers.end(), {values[i].x, values[i].y, values[i].z, values[i].w});
    return WriteRegisters(*device, *c, registers.data(), count);
}

HRESULT ID3DXConstantTable::SetMatrix(Device* device, D3DXHANDLE constant, const D3DXMATRIX* value) const
{
    if (value == nullptr) return D3DERR_INVALIDCALL;
    return SetMatrixArray(device, constant, value, 1);
}

HRESULT ID3DXConstantTable::SetMatrixArray(Device* device, D3DXHANDLE constant, const D3DXMATRIX* values,
                                           uint32_t count) const
{
    const Constant* c = FloatConstant(device, constant);
    if (c == nullptr || (values == nullptr && count != 0)) return D3DERR_INVALIDCALL;
    // Registers per matrix: the constant's rows (row class) or columns (column class).
    const bool columns = c->desc.Class == D3DXPC_MATRIX_COLUMNS;
    // A column-class constant with 4 rows and 3 columns takes three registers per matrix, a
    // row-class one takes four. The clamp keeps the indices inside the 4x4 source even when the
    // description says 0 or more than 4.
    const uint32_t perMatrix = std::clamp<uint32_t>(columns ? c->desc.Columns : c->desc.Rows, 1, 4);
    std::vector<float> registers;
    registers.reserve(size_t(count) * perMatrix * 4);
    for (uint32_t i = 0; i < count; ++i) {
        for (uint32_t r = 0; r < perMatrix; ++r) {
            // For the column class register r receives column r, which transposes the matrix on
            // its way out; otherwise it receives row r unchanged.
            for (uint32_t k = 0; k < 4; ++k) registers.push_back(columns ? values[i].m[k][r] : values[i].m[r][k]);
        }
    }
    return WriteRegisters(*device, *c, registers.data(), count * perMatrix);
}

// Writes the layout that DecodeShaderBlob reads, so the two must change together. The profile must
// not be null, and names, element counts and register numbers have to fit 16 bits, since they are
// narrowed without a check. Bytes is not stored; decoding computes it again.
std::vector<uint8_t> EncodeShaderBlob(const ShaderBlob& blob)
{
    ByteWriter out;
    out.U32(kBlobMagic);
    // The buffer starts zeroed, which supplies the padding after a shorter name.
    uint8_t profile[kProfileBytes] = {};
    std::memcpy(profile, blob.profile->profile.data(), std::min(kProfileBytes, blob.profile->profile.size()));
    out.Bytes(profile);
    out.U32(static_cast<uint32_t>(blob.spirv.size()));
    // The words in one piece (little-endian, as U32 writes them): a compiled shader is
    // thousands of them.
    std::vector<uint8_t> words(blob.spirv.size() * sizeof(uint32_t));
    if constexpr (std::endian::native == std::endian::little) {
        // An empty vector may hand out a null pointer, which memcpy must not be given even for
        // zero bytes.
        if (!words.empty()) std::memcpy(words.data(), blob.spirv.data(), words.size());
    } else {
        // Low byte first whatever the host order: 0x11223344 becomes 44 33 22 11.
        for (size_t i = 0; i < blob.spirv.size(); ++i)
            for (size_t b = 0; b < sizeof(uint32_t); ++b)
                words[i * sizeof(uint32_t) + b] = uint8_t(blob.spirv[i] >> (8 * b));
    }
    out.Bytes(words);
    out.U32(static_cast<uint32_t>(blob.constants.size()));
    for (const ID3DXConstantTable::Constant& c : blob.constants) {
        out.U16(static_cast<uint16_t>(c.name.size()));
        out.Bytes(std::span(reinterpret_cast<const uint8_t*>(c.name.data()), c.name.size()));
        for (uint32_t field : {static_cast<uint32_t>(c.desc.RegisterSet), static_cast<uint32_t>(c.desc.Class),
                               static_cast<uint32_t>(c.desc.Type), c.desc.Rows, c.desc.Columns}) {
            out.U8(static_cast<uint8_t>(field));
        }
        out.U16(static_cast<uint16_t>(c.desc.Elements));
        out.U16(static_cast<uint16_t>(c.desc.RegisterIndex));
        out.U16(static_cast<uint16_t>(c.desc.RegisterCount));
    }
    return out.Take();
}

// Builds the result in a local blob and moves it to the caller only after the last check, so a
// refused input leaves out untouched. Running off the end raises ShortRead, which becomes false
// like any other mismatch.
bool DecodeShaderBlob(std::span<const uint8_t> code, ShaderBlob& out)
{
    try {
        ByteReader in(code, L"shader code");
        if (in.U32() != kBlobMagic) return false;
        const std::span<const uint8_t> profileBytes = in.Bytes(kProfileBytes);
        const char* profileText = reinterpret_cast<const char*>(profileBytes.data());
        // The length is bounded because a field with all eight bytes in use has no terminator.
        const ShaderProfileLimits* profile = FindShaderProfile(std::string_view(profileText, strnlen(profileText, kProfileBytes)));
        if (profile == nullptr) return false;
        const uint32_t words = in.U32();
        // Checked before the resize, so a false count cannot cause a huge allocation. The product
        // is 64-bit because 0x40000000 words times 4 would wrap to 0 in 32 bits.
        in.Require(uint64_t(words) * 4);
        ShaderBlob blob;
        blob.profile = profile;
        blob.spirv.resize(words);
        for (uint32_t& word : blob.spirv) word = in.U32();
        const uint32_t count = in.U32();
        // Even a constant with an empty name takes 13 bytes, so a count of 1000 needs at least
        // 13000 bytes left.
        in.Require(uint64_t(count) * kSmallestConstantRecord);
        blob.constants.resize(count);
        for (ID3DXConstantTable::Constant& c : blob.constants) {
            const uint16_t length = in.U16();
            const std::span<const uint8_t> name = in.Bytes(length);
            c.name.assign(name.begin(), name.end());
            const uint8_t set = in.U8();
            const uint8_t kind = in.U8();
            const uint8_t type = in.U8();
            // The range test comes before the casts, and set must pass it because it indexes the
            // profile's four register limits below.
            if (set > D3DXRS_SAMPLER || kind > D3DXPC_STRUCT || type > D3DXPT_SAMPLERCUBE) return false;
            c.desc.RegisterSet = static_cast<D3DXREGISTER_SET>(set);
            c.desc.Class = static_cast<D3DXPARAMETER_CLASS>(kind);
            c.desc.Type = static_cast<D3DXPARAMETER_TYPE>(type);
            c.desc.Rows = in.U8();
            c.desc.Columns = in.U8();
            c.desc.Elements = in.U16();
            c.desc.RegisterIndex = in.U16();
            c.desc.RegisterCount = in.U16();
            // An element count of 0 means a single value: a 4x4 constant takes 64 bytes with 0 or
            // 1 elements and 192 with 3.
            c.desc.Bytes = c.desc.Rows * c.desc.Columns * 4 * std::max(1u, c.desc.Elements);
            // Both numbers come from 16-bit fields, so the 32-bit sum cannot wrap. In the ps_2_0
            // float set, index 30 with 2 registers just fits the 32; index 31 with 2 does not.
            if (c.desc.RegisterIndex + c.desc.RegisterCount > profile->registers[set]) return false;
        }
        if (!in.AtEnd()) return false;
        out = std::move(blob);
        return true;
    } catch (const ShortRead&) {
        return false;
    }
}

HRESULT D3DXGetShaderConstantTableEx(std::span<const uint8_t> code, uint32_t, ID3DXConstantTable** table)
{
    if (table == nullptr) return D3DERR_INVALIDCALL;
    *table = nullptr;
    // The blob is temporary: its constants move into the table and its SPIR-V words are dropped,
    // while the profile pointer stays good because it refers to the static list.
    ShaderBlob blob;
    if (!DecodeShaderBlob(code, blob)) return D3DXERR_INVALIDDATA;
    *table = new ID3DXConstantTable(*blob.profile, std::move(blob.constants));
    return S_OK;
}

}  // namespace Platform
