// DDS and PNG files in memory to textures and back, and surface conversions.
#include "platform/gfx/D3DXTexture.h"

#include "platform/Bytes.h"
#include "platform/Files.h"
#include "platform/gfx/Png.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <mutex>
#include <string_view>
#include <unordered_map>

namespace Platform {

namespace {

// Set by Invalid and emptied at the start of ParseImage and when a load is served from a kept
// copy. Being per thread, a message is read back on the thread that made the failing call.
// Failures that return D3DERR_ codes leave no message here.
thread_local std::string t_lastImageError;

// This file is optimised in every build, but a std::vector<uint32_t> would call the
// program's one shared copy of each of its members (the linker keeps the first copy it
// meets), unoptimised in a debug build: filling a decoded level's vector took longer
// than decoding it. A vector whose allocator is this file's own has members of its own.
template <class T>
struct FileAllocator {
    using value_type = T;
    FileAllocator() = default;
    // Containers rebind their allocator to other types through this constructor; there is no state
    // to carry over.
    template <class U>
    FileAllocator(const FileAllocator<U>&) noexcept
    {
    }
    T* allocate(size_t count) { return static_cast<T*>(::operator new(count * sizeof(T))); }
    void deallocate(T* at, size_t) noexcept { ::operator delete(at); }
    template <class U>
    bool operator==(const FileAllocator<U>&) const noexcept
    {
        // Memory from one instance may be freed by another, so moving a Pixels hands its buffer
        // over instead of copying the elements.
        return true;
    }
};
using Pixels = std::vector<uint32_t, FileAllocator<uint32_t>>;

// The way a parser refuses a file: it stores the reason for LastImageError and gives the code to
// return, so a check can be written as a single return statement.
HRESULT Invalid(std::string why)
{
    t_lastImageError = std::move(why);
    return D3DXERR_INVALIDDATA;
}

constexpr uint32_t kDdsMagic = MakeFourCC('D', 'D', 'S', ' ');
constexpr uint32_t kHeaderSize = 124;
// Offsets in ParseDds and DdsHeader count from the start of the file, magic included, so each is 4
// more than the field's place within the header. Level data begins at 128, or at 148 when the
// extended header is present.
constexpr uint32_t kDataOffset = 4 + kHeaderSize;
// The extended header after the plain one: DXGI format, resource dimension, misc
// flags, array size, second misc flags.
constexpr uint32_t kExtendedHeaderSize = 20;
constexpr uint32_t kDimensionTexture2D = 3, kDimensionTexture3D = 4, kMiscTextureCube = 0x4;
constexpr uint32_t DDSD_CAPS = 0x1, DDSD_HEIGHT = 0x2, DDSD_WIDTH = 0x4, DDSD_PITCH = 0x8, DDSD_PIXELFORMAT = 0x1000,
                   DDSD_MIPMAPCOUNT = 0x20000, DDSD_LINEARSIZE = 0x80000, DDSD_DEPTH = 0x800000;
constexpr uint32_t DDPF_ALPHAPIXELS = 0x1, DDPF_ALPHA = 0x2, DDPF_FOURCC = 0x4, DDPF_RGB = 0x40,
                   DDPF_LUMINANCE = 0x20000;
constexpr uint32_t DDSCAPS_COMPLEX = 0x8, DDSCAPS_TEXTURE = 0x1000, DDSCAPS_MIPMAP = 0x400000;
constexpr uint32_t DDSCAPS2_CUBEMAP = 0x200, DDSCAPS2_ALLFACES = 0xFC00, DDSCAPS2_VOLUME = 0x200000;
// Bounds width, height and depth alike. With it, the sizes LevelBytes multiplies in 64 bits stay
// far from overflowing.
constexpr uint32_t kMaxExtent = 16384;

// One level of one face: its size and where its bytes are (in the file, or owned).
struct ImageLevel {
    uint32_t width = 0, height = 0, depth = 1;
    // A view, never a copy: for a DDS it points into the caller's file memory, for a PNG into
    // Image::owned. It must not be used after either is gone or resized.
    std::span<const uint8_t> bytes;
};

struct Image {
    // Keeps the stored size and level count even when levels are skipped, so its width can be
    // larger than that of the first entry of `surfaces`.
    D3DXIMAGE_INFO info;        // the file as stored
    D3DFORMAT format = D3DFMT_UNKNOWN;
    uint32_t faces = 1;
    uint32_t levels = 0;        // after skipped levels
    // Level l of face f is at f * levels + l, where `levels` no longer counts the skipped ones.
    std::vector<ImageLevel> surfaces;  // face-major, `levels` per face
    std::vector<uint8_t> owned;        // decoded pixels (PNG)
};

// The rows are searched in both directions: by flags and masks when a file is read, by format when
// DdsHeader writes one. A new row therefore affects loading and saving together.
struct MaskedFormat {
    uint32_t flags, bits, r, g, b, a;
    D3DFORMAT format;
};

// pixel-format flags (without ALPHAPIXELS), bit count, masks R G B A -> format
constexpr MaskedFormat kMaskedFormats[] = {
    {DDPF_RGB, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, D3DFMT_A8R8G8B8},
    {DDPF_RGB, 32, 0xFF0000, 0xFF00, 0xFF, 0, D3DFMT_X8R8G8B8},
    {DDPF_RGB, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, D3DFMT_A8B8G8R8},
    {DDPF_RGB, 32, 0xFF, 0xFF00, 0xFF0000, 0, D3DFMT_X8B8G8R8},
    {DDPF_RGB, 32, 0xFFFF, 0xFFFF0000, 0, 0, D3DFMT_G16R16},
    {DDPF_RGB, 32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000, D3DFMT_A2R10G10B10},
    {DDPF_RGB, 24, 0xFF0000, 0xFF00, 0xFF, 0, D3DFMT_R8G8B8},
    {DDPF_RGB, 16, 0xF800, 0x7E0, 0x1F, 0, D3DFMT_R5G6B5},
    {DDPF_RGB, 16, 0x7C00, 0x3E0, 0x1F, 0x8000, D3DFMT_A1R5G5B5},
    {DDPF_RGB, 16, 0x7C00, 0x3E0, 0x1F, 0, D3DFMT_X1R5G5B5},
    {DDPF_RGB, 16, 0xF00, 0xF0, 0xF, 0xF000, D3DFMT_A4R4G4B4},
    {DDPF_LUMINANCE, 8, 0xFF, 0, 0, 0, D3DFMT_L8},
    {DDPF_LUMINANCE, 16, 0xFF, 0, 0, 0xFF00, D3DFMT_A8L8},
    {DDPF_LUMINANCE, 16, 0xFFFF, 0, 0, 0, D3DFMT_L16},
    {DDPF_ALPHA, 8, 0, 0, 0, 0xFF, D3DFMT_A8},
};

// The DXGI formats whose texels a Direct3D 9 format stores alike (sRGB variants
// included: Direct3D 9 reads sRGB by sampler state); every other is refused.
D3DFORMAT FormatFromDxgi(uint32_t dxgi)
{
    static constexpr struct {
        uint32_t dxgi;
        D3DFORMAT format;
    } kFormats[] = {
        {2, D3DFMT_A32B32G32R32F}, {10, D3DFMT_A16B16G16R16F}, {11, D3DFMT_A16B16G16R16}, {16, D3DFMT_G32R32F},
        {28, D3DFMT_A8B8G8R8},     {29, D3DFMT_A8B8G8R8},      {34, D3DFMT_G16R16F},     {35, D3DFMT_G16R16},
        {41, D3DFMT_R32F},         {51, D3DFMT_V8U8},          {54, D3DFMT_R16F},        {65, D3DFMT_A8},
        {71, D3DFMT_DXT1},         {72, D3DFMT_DXT1},          {74, D3DFMT_DXT3},        {75, D3DFMT_DXT3},
        {77, D3DFMT_DXT5},         {78, D3DFMT_DXT5},          {85, D3DFMT_R5G6B5},      {86, D3DFMT_A1R5G5B5},
        {87, D3DFMT_A8R8G8B8},     {88, D3DFMT_X8R8G8B8},      {91, D3DFMT_A8R8G8B8},    {93, D3DFMT_X8R8G8B8},
        {115, D3DFMT_A4R4G4B4},
    };
    for (const auto& row : kFormats)
        if (row.dxgi == dxgi) return row.format;
    // D3DFMT_UNKNOWN is the refusal; ParseDds turns it into an error that quotes the DXGI number.
    return D3DFMT_UNKNOWN;
}

D3DFORMAT FormatFromPixelFormat(uint32_t flags, uint32_t fourCC, uint32_t bits, uint32_t r, uint32_t g, uint32_t b,
                                uint32_t a)
{
    // With a FourCC the masks are ignored. The code itself is taken as the D3DFORMAT value, which
    // holds for the DXT formats, and a zero block size from LayoutOf marks a value that has no
    // known layout.
    if (flags & DDPF_FOURCC) {
        const auto format = static_cast<D3DFORMAT>(fourCC);
        return LayoutOf(format).blockSize != 0 ? format : D3DFMT_UNKNOWN;
    }
    const uint32_t kind = flags & (DDPF_RGB | DDPF_LUMINANCE | DDPF_ALPHA);
    // A file may carry an alpha mask without flagging alpha. Clearing it lets a 32-bit file with
    // mask 0xFF000000 but no DDPF_ALPHAPIXELS match the X8R8G8B8 row rather than A8R8G8B8.
    if (!(flags & (DDPF_ALPHAPIXELS | DDPF_ALPHA))) a = 0;
    // Flags, bit count and masks must match a row exactly; there is no nearest format. ALPHAPIXELS
    // was left out of `kind`, so the alpha mask alone tells A1R5G5B5 from X1R5G5B5.
    for (const MaskedFormat& row : kMaskedFormats)
        if (row.flags == kind && row.bits == bits && row.r == r && row.g == g && row.b == b && row.a == a)
            return row.format;
    return D3DFMT_UNKNOWN;
}

// Counts whole blocks for the compressed formats: a 5x5 DXT1 level is 2 blocks of 8 bytes by 2
// block rows, 32 bytes. The first factor is widened so that the product is formed in 64 bits.
uint64_t LevelBytes(D3DFORMAT format, uint32_t width, uint32_t height, uint32_t depth)
{
    return uint64_t(RowPitchOf(format, width)) * BlockRowsOf(format, height) * depth;
}

// Checks the header, the level count against the size and every level against the
// file's length before any byte of a level is used.
HRESULT ParseDds(std::span<const uint8_t> file, uint32_t skip, Image& image)
{
    // The plain header's fields read below all end within these 128 bytes, so this one test covers
    // them; the extended header gets a test of its own.
    if (file.size() < kDataOffset) return Invalid("DDS file shorter than its header");
    ByteReader in(file, L"DDS");
    if (in.U32At(0) != kDdsMagic) return Invalid("not a DDS file");
    if (in.U32At(4) != kHeaderSize) return Invalid("DDS header size is not 124");
    const uint32_t flags = in.U32At(8);
    const uint32_t height = in.U32At(12), width = in.U32At(16);
    uint32_t caps2 = in.U32At(112);
    // Both the caps bit and the depth flag are needed. A plain header with just one of them is
    // read as a 2D texture of depth 1.
    bool volume = (caps2 & DDSCAPS2_VOLUME) && (flags & DDSD_DEPTH);
    bool cube = (caps2 & DDSCAPS2_CUBEMAP) != 0;
    const uint32_t fourCC = in.U32At(84);
    const bool extended = (in.U32At(80) & DDPF_FOURCC) && fourCC == MakeFourCC('D', 'X', '1', '0');
    D3DFORMAT format = D3DFMT_UNKNOWN;
    uint64_t offset = kDataOffset;
    if (extended) {
        // The extended header names the format by its DXGI number and says itself
        // whether the texture is a cube or a volume.
        if (file.size() < kDataOffset + kExtendedHeaderSize) return Invalid("DDS file shorter than its extended header");
        const uint32_t dxgi = in.U32At(kDataOffset), dimension = in.U32At(kDataOffset + 4);
        const uint32_t misc = in.U32At(kDataOffset + 8), arraySize = in.U32At(kDataOffset + 12);
        format = FormatFromDxgi(dxgi);
        if (format == D3DFMT_UNKNOWN)
            return Invalid("DDS DXGI format " + std::to_string(dxgi) + " has no Direct3D 9 equivalent");
        if (dimension != kDimensionTexture2D && dimension != kDimensionTexture3D)
            return Invalid("DDS resource dimension " + std::to_string(dimension) +
                           " has no Direct3D 9 equivalent (2D and volume textures only)");
        // One cube map counts as an array of one here; its six faces are announced by the misc
        // flag, not by the array size.
        if (arraySize != 1)
            return Invalid("DDS texture array of " + std::to_string(arraySize) +
                           " has no Direct3D 9 equivalent (one texture only)");
        cube = dimension == kDimensionTexture2D && (misc & kMiscTextureCube) != 0;
        // An extended header has no bits for single faces, so a cube it announces is given all six
        // when the old caps say nothing. Without this the six-face check below would refuse it. If
        // the old caps do mark a cube, their own face bits are kept and still checked.
        if (cube && (caps2 & DDSCAPS2_CUBEMAP) == 0) caps2 |= DDSCAPS2_CUBEMAP | DDSCAPS2_ALLFACES;
        volume = dimension == kDimensionTexture3D;
        offset += kExtendedHeaderSize;
    }
    // For an extended volume the depth is read even if DDSD_DEPTH is not set; a zero found there
    // is refused by the size check.
    const uint32_t depth = volume ? in.U32At(24) : 1;
    // An unset flag and a stored count of zero both mean a single level, so storedLevels is at
    // least 1 from here on.
    const uint32_t storedLevels = (flags & DDSD_MIPMAPCOUNT) && in.U32At(28) != 0 ? in.U32At(28) : 1;
    if (in.U32At(76) != 32) return Invalid("DDS pixel format size is not 32");
    if (width == 0 || height == 0 || depth == 0 || width > kMaxExtent || height > kMaxExtent || depth > kMaxExtent)
        return Invalid("DDS size out of range");
    if (cube && volume) return Invalid("DDS file is both a cube and a volume");
    if (cube && ((caps2 & DDSCAPS2_ALLFACES) != DDSCAPS2_ALLFACES || width != height))
        return Invalid("DDS cube map without six square faces");
    if (!extended)
        format = FormatFromPixelFormat(in.U32At(80), fourCC, in.U32At(88), in.U32At(92), in.U32At(96), in.U32At(100),
                                       in.U32At(104));
    if (format == D3DFMT_UNKNOWN) return Invalid("DDS pixel format not supported");
    // Besides refusing impossible chains, this bounds the loop below, where a huge count would
    // make `width >> level` shift by 32 or more.
    if (storedLevels > FullMipCount(width, height, depth))
        return Invalid("DDS mip count " + std::to_string(storedLevels) + " exceeds the levels of its size");

    image.info = {width, height, depth, storedLevels, format,
                  cube ? D3DRTYPE_CUBETEXTURE : volume ? D3DRTYPE_VOLUMETEXTURE : D3DRTYPE_TEXTURE, D3DXIFF_DDS};
    image.format = format;
    image.faces = cube ? 6 : 1;
    // At least the smallest stored level survives: a skip of 5 in a file of 3 levels becomes 2 and
    // leaves one. storedLevels is never 0, so the subtraction cannot wrap.
    skip = std::min(skip, storedLevels - 1);
    image.levels = storedLevels - skip;
    image.surfaces.clear();
    image.surfaces.reserve(size_t(image.faces) * image.levels);
    for (uint32_t face = 0; face < image.faces; ++face) {
        // The file holds each face's whole chain before the next face, so the loop walks the
        // skipped levels too; their sizes are needed to advance `offset`.
        for (uint32_t level = 0; level < storedLevels; ++level) {
            const uint32_t w = std::max(width >> level, 1u), h = std::max(height >> level, 1u),
                           d = std::max(depth >> level, 1u);
            const uint64_t size = LevelBytes(format, w, h, d);
            // The inner minimum keeps the subtraction from wrapping once `offset` is past the end;
            // the rest is then 0 and the level is refused. In a 200-byte file with offset 128
            // there are 72 bytes left, enough for a DXT1 level of 8x8 (32 bytes) but not for one
            // of 16x16 (128).
            if (size > file.size() - std::min<uint64_t>(offset, file.size()))
                return Invalid("DDS level " + std::to_string(level) + " of face " + std::to_string(face) +
                               " needs " + std::to_string(size) + " bytes at offset " + std::to_string(offset) +
                               " but the file has " + std::to_string(file.size()) + " bytes");
            // Skipped levels are still checked against the file's length above; they just leave no
            // entry.
            if (level >= skip) image.surfaces.push_back({w, h, d, file.subspan(size_t(offset), size_t(size))});
            offset += size;
        }
    }
    return S_OK;
}

// A PNG yields one face with one level, whatever skip was asked for. The decoded pixels go to
// `image.owned`, so the result no longer depends on the file's memory.
HRESULT ParsePng(std::span<const uint8_t> file, Image& image)
{
    PngImage png;
    std::string error;
    if (!DecodePng(file, png, error)) return Invalid("PNG: " + error);
    if (png.width > kMaxExtent || png.height > kMaxExtent) return Invalid("PNG size out of range");
    // RGBA bytes -> A8R8G8B8 in memory order B G R A.
    image.owned.resize(png.rgba.size());
    for (size_t i = 0; i < png.rgba.size(); i += 4) {
        image.owned[i] = png.rgba[i + 2];
        image.owned[i + 1] = png.rgba[i + 1];
        image.owned[i + 2] = png.rgba[i];
        image.owned[i + 3] = png.rgba[i + 3];
    }
    image.info = {png.width, png.height, 1, 1, D3DFMT_A8R8G8B8, D3DRTYPE_TEXTURE, D3DXIFF_PNG};
    image.format = D3DFMT_A8R8G8B8;
    image.faces = 1;
    image.levels = 1;
    // The span is taken after `owned` has its final size. Resizing `owned` later would leave it
    // pointing at freed memory.
    image.surfaces = {{png.width, png.height, 1, image.owned}};
    return S_OK;
}

HRESULT ParseImage(const void* data, uint32_t size, uint32_t skip, Image& image)
{
    // Cleared before anything can fail, so a message found after a load belongs to that load and
    // not to an earlier one.
    t_lastImageError.clear();
    if (data == nullptr || size == 0) return Invalid("empty file");
    const std::span<const uint8_t> file(static_cast<const uint8_t*>(data), size);
    // The kind is told from the leading bytes, never from a name. The length tests come first so
    // that a tiny input is not read beyond its end.
    if (size >= 4 && ByteReader(file, L"image").U32At(0) == kDdsMagic) return ParseDds(file, skip, image);
    if (size >= 8 && file[0] == 0x89 && file[1] == 'P' && file[2] == 'N' && file[3] == 'G')
        return ParsePng(file, image);
    return Invalid("not a DDS or PNG file");
}

// ---- pixels as 0xAARRGGBB ----

uint32_t Expand(uint32_t value, uint32_t bits)
{
    // The top bits are repeated in the freed low ones so that the full range is reached: 31 in
    // five bits gives 248 | 7 = 255, and 16 gives 128 | 4 = 132. Any width other than 5 is treated
    // as 6.
    return bits == 5 ? (value << 3 | value >> 2) : (value << 2 | value >> 4);
}

uint32_t From565(uint16_t c)
{
    return 0xFF000000u | Expand(c >> 11, 5) << 16 | Expand((c >> 5) & 0x3F, 6) << 8 | Expand(c & 0x1F, 5);
}

// The four colours a colour block's indices choose from, by its two end points.
void ColourPalette(uint16_t c0, uint16_t c1, bool threeColourAllowed, uint32_t palette[4])
{
    // Both end points must be in place before `mix` is called, since it reads them back from the
    // palette.
    palette[0] = From565(c0);
    palette[1] = From565(c1);
    auto mix = [&](int wa, int wb, int div) {
        uint32_t r = 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) {
            const uint32_t a = (palette[0] >> shift) & 0xFF, b = (palette[1] >> shift) & 0xFF;
            r |= ((a * wa + b * wb) / div) << shift;
        }
        return r;
    };
    // The order of the two end points selects the block's mode. For red 0xF800 and blue 0x001F, c0
    // is larger and the mixed entries are 0xFFAA0055 and 0xFF5500AA. With the order reversed in
    // DXT1, entry 2 is the halfway colour and entry 3 is transparent black.
    if (c0 > c1 || !threeColourAllowed) {
        palette[2] = mix(2, 1, 3);
        palette[3] = mix(1, 2, 3);
    } else {
        palette[2] = mix(1, 1, 2);
        palette[3] = 0;
    }
}

void DecodeColourBlock(const uint8_t* block, bool threeColourAllowed, uint32_t out[16])
{
    const uint16_t c0 = uint16_t(block[0] | block[1] << 8), c1 = uint16_t(block[2] | block[3] << 8);
    uint32_t palette[4];
    ColourPalette(c0, c1, threeColourAllowed, palette);
    // Two bits a texel, the first texel of the top row in the lowest bits, then row by row.
    const uint32_t indices = uint32_t(block[4]) | uint32_t(block[5]) << 8 | uint32_t(block[6]) << 16 |
                             uint32_t(block[7]) << 24;
    for (int i = 0; i < 16; ++i) out[i] = palette[(indices >> (2 * i)) & 3];
}

// Replaces just the alpha byte and keeps the colour, so it has to run after DecodeColourBlock,
// which writes whole texels.
void DecodeAlphaBlock(const uint8_t* block, bool interpolated, uint32_t pixels[16])
{
    if (!interpolated) {
        for (int i = 0; i < 16; ++i) {
            // Even texels are in the low half of each byte. Multiplying by 17 spreads 0 to 15 over
            // 0 to 255: 8 becomes 136 and 15 becomes 255.
            const uint32_t nibble = (block[i / 2] >> ((i & 1) * 4)) & 0xF;
            pixels[i] = (pixels[i] & 0xFFFFFF) | (nibble * 17) << 24;
        }
        return;
    }
    const uint32_t a0 = block[0], a1 = block[1];
    uint32_t palette[8] = {a0, a1};
    // As with colours, the order of the end points is the mode. 255 and 0 give six steps between
    // them, from 218 down to 36. If a0 is not larger, there are four steps and the last two
    // entries are fixed at 0 and 255.
    if (a0 > a1) {
        for (uint32_t i = 1; i < 7; ++i) palette[i + 1] = ((7 - i) * a0 + i * a1) / 7;
    } else {
        for (uint32_t i = 1; i < 5; ++i) palette[i + 1] = ((5 - i) * a0 + i * a1) / 5;
        palette[6] = 0;
        palette[7] = 255;
    }
    // Sixteen indices of three bits fill 48 bits, and some straddle byte borders, so they are
    // gathered into one 64-bit value first.
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i) bits |= uint64_t(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i) pixels[i] = (pixels[i] & 0xFFFFFF) | palette[(bits >> (3 * i)) & 7] << 24;
}

// Expects tightly packed rows of blocks that cover the size rounded up to multiples of four. The
// length of `blocks` is not checked here, so callers must have made sure of it.
Pixels DecodeBlocks(D3DFORMAT format, std::span<const uint8_t> blocks, uint32_t width, uint32_t height)
{
    Pixels pixels(size_t(width) * height);
    const uint32_t bytesPerBlock = LayoutOf(format).bytesPerBlock;
    const uint32_t blocksWide = (width + 3) / 4;
    for (uint32_t by = 0; by < (height + 3) / 4; ++by)
        for (uint32_t bx = 0; bx < blocksWide; ++bx) {
            const uint8_t* block = blocks.data() + (size_t(by) * blocksWide + bx) * bytesPerBlock;
            uint32_t texels[16];
            if (format == D3DFMT_DXT1) {
                DecodeColourBlock(block, true, texels);
            } else {
                // In the formats other than DXT1, a block is 16 bytes with alpha in the first
                // eight and colour in the last eight. Their colour part always has four colours,
                // hence the `false`.
                DecodeColourBlock(block + 8, false, texels);
                DecodeAlphaBlock(block, format == D3DFMT_DXT4 || format == D3DFMT_DXT5, texels);
            }
            for (uint32_t i = 0; i < 16; ++i) {
                const uint32_t x = bx * 4 + i % 4, y = by * 4 + i / 4;
                // Texels beyond the edge are dropped: a 5x5 level is stored as 2x2 blocks, and the
                // right-hand ones contribute a single column.
                if (x < width && y < height) pixels[size_t(y) * width + x] = texels[i];
            }
        }
    return pixels;
}

uint16_t To565(uint32_t argb)
{
    const uint32_t r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    // Adding 127 before the division rounds to the nearest step: an eight-bit 4 gives 251 / 255 =
    // 0 in five bits, while 5 gives 282 / 255 = 1.
    return uint16_t(((r * 31 + 127) / 255) << 11 | ((g * 63 + 127) / 255) << 5 | ((b * 31 + 127) / 255));
}

// Alpha plays no part. The largest result is 3 * 255 * 255 = 195075, so the sum cannot overflow.
uint32_t DistanceSquared(uint32_t a, uint32_t b)
{
    uint32_t sum = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        sum += uint32_t(d * d);
    }
    return sum;
}

// A colour block; with `oneBitAlpha` (DXT1) texels below half alpha become its
// transparent entry, else alpha is left to the format's own alpha block.
void EncodeBlock(const uint32_t texels[16], bool oneBitAlpha, uint8_t* out)
{
    bool transparent = false;
    uint32_t low[3] = {255, 255, 255}, high[3] = {0, 0, 0};
    // `mean` collects plain sums; they become means where they are divided by `opaque`, the number
    // of texels counted.
    double mean[3] = {}, opaque = 0;
    for (int i = 0; i < 16; ++i) {
        // Texels that will be transparent are kept out of the box and the sums, so their invisible
        // colour does not pull the end points away from the visible ones.
        if (oneBitAlpha && (texels[i] >> 24) < 128) {
            transparent = true;
            continue;
        }
        opaque += 1;
        for (int c = 0; c < 3; ++c) {
            const uint32_t v = (texels[i] >> (16 - 8 * c)) & 0xFF;
            low[c] = std::min(low[c], v);
            high[c] = std::max(high[c], v);
            mean[c] += v;
        }
    }
    // End points: the corners of the colours' bounding box along the direction they
    // spread in (a channel falling while the widest one rises takes its corners swapped).
    uint32_t colourLow = 0xFF000000u, colourHigh = 0xFF000000u;
    // If no texel counts, both end points stay black and equal. That pair already selects the mode
    // with a transparent entry, and each texel then takes index 3.
    if (opaque > 0) {
        int widest = 0;
        for (int c = 1; c < 3; ++c)
            if (high[c] - low[c] > high[widest] - low[widest]) widest = c;
        // The sign of each channel's covariance with the widest one tells which way it runs. If
        // red rises from 0 to 255 as blue falls from 255 to 0, the end points become pure red and
        // pure blue; taking plain minima and maxima would give black and magenta.
        double covariance[3] = {};
        for (int i = 0; i < 16; ++i) {
            if (oneBitAlpha && (texels[i] >> 24) < 128) continue;
            const double w = double((texels[i] >> (16 - 8 * widest)) & 0xFF) - mean[widest] / opaque;
            for (int c = 0; c < 3; ++c) covariance[c] += (double((texels[i] >> (16 - 8 * c)) & 0xFF) - mean[c] / opaque) * w;
        }
        for (int c = 0; c < 3; ++c) {
            const bool rising = covariance[c] >= 0;
            colourHigh |= (rising ? high[c] : low[c]) << (16 - 8 * c);
            colourLow |= (rising ? low[c] : high[c]) << (16 - 8 * c);
        }
    }
    uint16_t c0 = To565(colourHigh), c1 = To565(colourLow);
    // A block with transparent texels needs c0 <= c1 to get the transparent entry, any other block
    // needs c0 > c1. Swapping costs nothing because the indices are chosen afterwards.
    if (transparent ? c0 > c1 : c0 < c1) std::swap(c0, c1);
    if (!transparent && c0 == c1) {
        // Four-colour mode needs c0 > c1; an equal pair draws every index from c0.
        if (c1 > 0) {
            // Lowering c1 keeps the wanted colour exact in entry 0. When both are 0 there is
            // nothing to lower, so c0 is raised instead and black stays exact in entry 1, which
            // the search below finds.
            --c1;
        } else {
            ++c0;
        }
    }
    const uint8_t block[4] = {uint8_t(c0), uint8_t(c0 >> 8), uint8_t(c1), uint8_t(c1 >> 8)};
    // The four colours the decoder will give each index.
    uint32_t entries[4];
    // `true` also fits the colour part of the formats with an alpha block: those never set
    // `transparent`, so c0 > c1 holds by now and the decoder builds the same four colours.
    ColourPalette(c0, c1, true, entries);
    uint32_t indices = 0;
    for (int i = 0; i < 16; ++i) {
        uint32_t best = 0;
        if (transparent && (texels[i] >> 24) < 128) {
            best = 3;
        } else {
            uint32_t bestDistance = UINT32_MAX;
            // In a block with transparency, entry 3 would make an opaque texel vanish, so opaque
            // texels choose among the first three. The strict comparison keeps the lowest index on
            // a tie.
            for (uint32_t index = 0; index < (transparent ? 3u : 4u); ++index) {
                const uint32_t d = DistanceSquared(texels[i], entries[index]);
                if (d < bestDistance) {
                    bestDistance = d;
                    best = index;
                }
            }
        }
        indices |= best << (2 * i);
    }
    // Exactly eight bytes are written: the end points, then the indices with the lowest byte
    // first, as DecodeColourBlock reads them.
    std::memcpy(out, block, 4);
    for (int i = 0; i < 4; ++i) out[4 + i] = uint8_t(indices >> (8 * i));
}

// Explicit alpha (DXT2, DXT3): four bits a texel, rounded.
void EncodeExplicitAlpha(const uint32_t texels[16], uint8_t* out)
{
    // The nibbles are ORed in below, so the eight bytes must start at zero.
    std::memset(out, 0, 8);
    for (int i = 0; i < 16; ++i) {
        // Alpha 128 gives 2047 / 255 = 8, which DecodeAlphaBlock turns back into 136.
        const uint32_t nibble = ((texels[i] >> 24) * 15 + 127) / 255;
        out[i / 2] |= uint8_t(nibble << ((i & 1) * 4));
    }
}

// Interpolated alpha (DXT4, DXT5): the block's extremes as end points (eight entries),
// each texel the nearest entry.
void EncodeInterpolatedAlpha(const uint32_t texels[16], uint8_t* out)
{
    // The starting values are the wrong way round on purpose: the first texel replaces both, after
    // which a0 is the maximum and a1 the minimum.
    uint32_t a0 = 0, a1 = 255;
    for (int i = 0; i < 16; ++i) {
        a0 = std::max(a0, texels[i] >> 24);
        a1 = std::min(a1, texels[i] >> 24);
    }
    uint32_t palette[8] = {a0, a1};
    for (uint32_t i = 1; i < 7; ++i) palette[i + 1] = ((7 - i) * a0 + i * a1) / 7;
    uint64_t bits = 0;
    // If all texels share one alpha, the order a0 > a1 cannot be had and the decoder uses its
    // other mode. Entry 0 is a0 in both modes, so leaving each index at 0 still gives the exact
    // value.
    if (a0 > a1) {
        for (int i = 0; i < 16; ++i) {
            const uint32_t a = texels[i] >> 24;
            uint32_t best = 0, bestDistance = UINT32_MAX;
            for (uint32_t entry = 0; entry < 8; ++entry) {
                // The values are unsigned, so the smaller is taken from the larger; a plain
                // difference could wrap round.
                const uint32_t d = a > palette[entry] ? a - palette[entry] : palette[entry] - a;
                if (d < bestDistance) {
                    bestDistance = d;
                    best = entry;
                }
            }
            bits |= uint64_t(best) << (3 * i);
        }
    }
    out[0] = uint8_t(a0);
    out[1] = uint8_t(a1);
    for (int i = 0; i < 6; ++i) out[2 + i] = uint8_t(bits >> (8 * i));
}

// Block-compressed levels of the DXT formats from 0xAARRGGBB pixels.
std::vector<uint8_t> EncodeBlocks(D3DFORMAT format, std::span<const uint32_t> pixels, uint32_t width, uint32_t height)
{
    const uint32_t bytesPerBlock = LayoutOf(format).bytesPerBlock;
    // Partial blocks at the right and bottom count as whole ones. With a zero width or height
    // there are no blocks, so `width - 1` and `height - 1` below are never evaluated for it.
    const uint32_t blocksWide = (width + 3) / 4, blocksHigh = (height + 3) / 4;
    std::vector<uint8_t> out(size_t(blocksWide) * blocksHigh * bytesPerBlock);
    for (uint32_t by = 0; by < blocksHigh; ++by)
        for (uint32_t bx = 0; bx < blocksWide; ++bx) {
            uint32_t texels[16];
            for (uint32_t i = 0; i < 16; ++i) {
                // Edge blocks repeat the last row and column.
                const uint32_t x = std::min(bx * 4 + i % 4, width - 1), y = std::min(by * 4 + i / 4, height - 1);
                texels[i] = pixels[size_t(y) * width + x];
            }
            uint8_t* block = out.data() + (size_t(by) * blocksWide + bx) * bytesPerBlock;
            if (format == D3DFMT_DXT1) {
                EncodeBlock(texels, true, block);
                continue;
            }
            // Alpha goes first and colour eight bytes later, the layout DecodeBlocks expects.
            if (format == D3DFMT_DXT2 || format == D3DFMT_DXT3) EncodeExplicitAlpha(texels, block);
            else EncodeInterpolatedAlpha(texels, block);
            EncodeBlock(texels, false, block + 8);
        }
    return out;
}

// Just the formats DecodeBlocks and EncodeBlocks handle. Others can still be loaded by copying
// their bytes unchanged, but not converted or shrunk.
bool IsBlockFormat(D3DFORMAT format)
{
    return format == D3DFMT_DXT1 || format == D3DFMT_DXT2 || format == D3DFMT_DXT3 || format == D3DFMT_DXT4 ||
           format == D3DFMT_DXT5;
}

// Pixels of a level in the given format as 0xAARRGGBB; false for formats not read.
bool ReadPixels(D3DFORMAT format, std::span<const uint8_t> bytes, uint32_t pitch, uint32_t width, uint32_t height,
                Pixels& out)
{
    if (IsBlockFormat(format)) {
        // Pitch of a block format is one row of blocks; rows are packed.
        out = DecodeBlocks(format, bytes, width, height);
        return true;
    }
    // Sized before the format is looked at, so `out` may have been changed even when the answer is
    // false.
    out.resize(size_t(width) * height);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = bytes.data() + size_t(y) * pitch;
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t& p = out[size_t(y) * width + x];
            switch (format) {
            case D3DFMT_A8R8G8B8:
                // The copy puts bytes B G R A into a 0xAARRGGBB value on a little-endian machine
                // and asks no alignment of the row.
                std::memcpy(&p, row + x * 4, 4);
                break;
            case D3DFMT_X8R8G8B8:
                std::memcpy(&p, row + x * 4, 4);
                p |= 0xFF000000u;
                break;
            case D3DFMT_A8B8G8R8:
            case D3DFMT_X8B8G8R8: {
                const uint8_t* s = row + x * 4;
                p = uint32_t(format == D3DFMT_X8B8G8R8 ? 255 : s[3]) << 24 | uint32_t(s[0]) << 16 |
                    uint32_t(s[1]) << 8 | s[2];
                break;
            }
            case D3DFMT_R8G8B8: {
                const uint8_t* s = row + x * 3;
                p = 0xFF000000u | uint32_t(s[2]) << 16 | uint32_t(s[1]) << 8 | s[0];
                break;
            }
            case D3DFMT_R5G6B5:
                p = From565(uint16_t(row[x * 2] | row[x * 2 + 1] << 8));
                break;
            case D3DFMT_A8:
                // The colour becomes black, and just the alpha carries information.
                p = uint32_t(row[x]) << 24;
                break;
            case D3DFMT_L8:
                // The product repeats the grey value in three channels: 0x80 becomes 0x808080.
                p = 0xFF000000u | uint32_t(row[x]) * 0x010101u;
                break;
            case D3DFMT_A8L8:
                p = uint32_t(row[x * 2 + 1]) << 24 | uint32_t(row[x * 2]) * 0x010101u;
                break;
            default:
                // Found out at the first pixel. A rectangle without pixels would return true for
                // any format, which is why the format probes below read one texel.
                return false;
            }
        }
    }
    return true;
}

// Tries to read a single texel, which answers for writing too, since WritePixels handles the same
// formats. Sixteen zero bytes are enough for the largest block or texel involved.
bool WritablePixelFormat(D3DFORMAT format)
{
    Pixels probe;
    const uint8_t zero[16] = {};
    return ReadPixels(format, zero, 16, 1, 1, probe);
}

// 0xAARRGGBB pixels into a level of the format (every format ReadPixels reads).
void WritePixels(D3DFORMAT format, std::span<const uint32_t> pixels, uint32_t width, uint32_t height, uint8_t* bytes,
                 uint32_t pitch)
{
    // Blocks are written without gaps between their rows and `pitch` is not used, just as
    // ReadPixels takes them.
    if (IsBlockFormat(format)) {
        const std::vector<uint8_t> blocks = EncodeBlocks(format, pixels, width, height);
        std::memcpy(bytes, blocks.data(), blocks.size());
        return;
    }
    const auto luminance = [](uint32_t p) {
        // The channels' weights of the luminance of sRGB primaries, in 1/1024ths.
        return uint8_t((((p >> 16) & 0xFF) * 218 + ((p >> 8) & 0xFF) * 732 + (p & 0xFF) * 74 + 512) / 1024);
    };
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = bytes + size_t(y) * pitch;
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t p = pixels[size_t(y) * width + x];
            switch (format) {
            case D3DFMT_A8R8G8B8:
            case D3DFMT_X8R8G8B8: {
                // The unused byte is written as 255, the same alpha ReadPixels reports for this
                // format.
                const uint32_t v = format == D3DFMT_X8R8G8B8 ? p | 0xFF000000u : p;
                std::memcpy(row + x * 4, &v, 4);
                break;
            }
            case D3DFMT_A8B8G8R8:
            case D3DFMT_X8B8G8R8: {
                uint8_t* d = row + x * 4;
                d[0] = uint8_t(p >> 16);
                d[1] = uint8_t(p >> 8);
                d[2] = uint8_t(p);
                d[3] = format == D3DFMT_X8B8G8R8 ? 255 : uint8_t(p >> 24);
                break;
            }
            case D3DFMT_R8G8B8: {
                uint8_t* d = row + x * 3;
                d[0] = uint8_t(p);
                d[1] = uint8_t(p >> 8);
                d[2] = uint8_t(p >> 16);
                break;
            }
            case D3DFMT_R5G6B5: {
                const uint16_t v = To565(p);
                row[x * 2] = uint8_t(v);
                row[x * 2 + 1] = uint8_t(v >> 8);
                break;
            }
            case D3DFMT_A8: row[x] = uint8_t(p >> 24); break;
            case D3DFMT_L8: row[x] = luminance(p); break;
            case D3DFMT_A8L8:
                row[x * 2] = luminance(p);
                row[x * 2 + 1] = uint8_t(p >> 24);
                break;
            // An unhandled format writes nothing and gives no sign of it, so callers have to test
            // the format beforehand.
            default: break;
            }
        }
    }
}

// Half size in each direction, each pixel the mean of up to four (up to eight in a
// volume, whose slices follow one another).
Pixels BoxHalf(const Pixels& pixels, uint32_t width, uint32_t height, uint32_t depth = 1)
{
    // A side of 1 stays 1, so a 4x1 level goes to 2x1 and then to 1x1.
    const uint32_t w = std::max(width / 2, 1u), h = std::max(height / 2, 1u), d = std::max(depth / 2, 1u);
    const uint32_t sliceSteps = depth > 1 ? 2 : 1;
    Pixels out(size_t(w) * h * d);
    if (depth == 1 && width >= 2 && height >= 2) {
        // Every pixel is the mean of four whole ones (an odd last row or column is left
        // out, as the clamped sums below leave it out): two channels at a time, each in
        // a 16-bit lane its sum of four cannot overflow.
        constexpr uint32_t kLanes = 0x00FF00FFu, kHalf = 0x00020002u;
        for (uint32_t y = 0; y < h; ++y) {
            const uint32_t* top = pixels.data() + size_t(y) * 2 * width;
            const uint32_t* bottom = top + width;
            uint32_t* row = out.data() + size_t(y) * w;
            for (uint32_t x = 0; x < w; ++x) {
                const uint32_t a = top[2 * x], b = top[2 * x + 1], c = bottom[2 * x], e = bottom[2 * x + 1];
                // This holds blue and red, the next sum green and alpha. A lane reaches at most 4
                // * 255 + 2 = 1022. Blue values of 10, 11, 12 and 12 add up to 45, with the 2 for
                // rounding 47, and the shift gives 11.
                const uint32_t even = (a & kLanes) + (b & kLanes) + (c & kLanes) + (e & kLanes) + kHalf;
                const uint32_t odd =
                    (a >> 8 & kLanes) + (b >> 8 & kLanes) + (c >> 8 & kLanes) + (e >> 8 & kLanes) + kHalf;
                // The shift by two also moves low bits of the upper lane into the top of the lower
                // one; masking removes them before the halves are joined.
                row[x] = (even >> 2 & kLanes) | (odd >> 2 & kLanes) << 8;
            }
        }
        return out;
    }
    // Reached for volumes and for images one pixel wide or high. There the clamping reads the
    // single row or column twice, which leaves the mean unchanged and keeps `n` at four or eight.
    for (uint32_t z = 0; z < d; ++z)
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                uint32_t sums[4] = {}, n = 0;
                for (uint32_t dz = 0; dz < sliceSteps; ++dz)
                    for (uint32_t dy = 0; dy < 2; ++dy)
                        for (uint32_t dx = 0; dx < 2; ++dx) {
                            const uint32_t sx = std::min(x * 2 + dx, width - 1), sy = std::min(y * 2 + dy, height - 1),
                                           sz = std::min(z * 2 + dz, depth - 1);
                            const uint32_t p = pixels[(size_t(sz) * height + sy) * width + sx];
                            for (int c = 0; c < 4; ++c) sums[c] += (p >> (8 * c)) & 0xFF;
                            ++n;
                        }
                uint32_t p = 0;
                for (int c = 0; c < 4; ++c) p |= ((sums[c] + n / 2) / n) << (8 * c);
                out[(size_t(z) * h + y) * w + x] = p;
            }
    return out;
}

// Point or box scaling of a pixel rectangle.
Pixels Scale(const Pixels& pixels, uint32_t width, uint32_t height, uint32_t toWidth,
                            uint32_t toHeight, bool box)
{
    // Equal sizes give an unchanged copy, so no filter touches the pixels.
    if (width == toWidth && height == toHeight) return pixels;
    Pixels out(size_t(toWidth) * toHeight);
    for (uint32_t y = 0; y < toHeight; ++y)
        for (uint32_t x = 0; x < toWidth; ++x) {
            // Multiplied in 64 bits and rounded down. Going from 5 to 2 columns, the first target
            // covers source columns 0 and 1 and the second 2 to 4.
            const uint32_t x0 = uint32_t(uint64_t(x) * width / toWidth), y0 = uint32_t(uint64_t(y) * height / toHeight);
            if (!box) {
                out[size_t(y) * toWidth + x] = pixels[size_t(y0) * width + x0];
                continue;
            }
            // At least one source pixel is taken. When enlarging from 2 to 4 columns, target 1
            // covers 0 to 0 by the division alone and is widened to column 0, so box scaling then
            // gives the same as point scaling.
            const uint32_t x1 = std::max(x0 + 1, uint32_t(uint64_t(x + 1) * width / toWidth));
            const uint32_t y1 = std::max(y0 + 1, uint32_t(uint64_t(y + 1) * height / toHeight));
            uint64_t sums[4] = {};
            for (uint32_t sy = y0; sy < y1; ++sy)
                for (uint32_t sx = x0; sx < x1; ++sx)
                    for (int c = 0; c < 4; ++c) sums[c] += (pixels[size_t(sy) * width + sx] >> (8 * c)) & 0xFF;
            const uint64_t n = uint64_t(x1 - x0) * (y1 - y0);
            uint32_t p = 0;
            for (int c = 0; c < 4; ++c) p |= uint32_t((sums[c] + n / 2) / n) << (8 * c);
            out[size_t(y) * toWidth + x] = p;
        }
    return out;
}

// Copies a stored level into a locked surface row by row (pitches may differ).
void CopyLevel(const ImageLevel& level, D3DFORMAT format, IDirect3DSurface9& surface)
{
    // The surface must already have this level's size and format, because the row length and count
    // come from the stored level and are not compared with the surface.
    const uint32_t rowBytes = RowPitchOf(format, level.width);
    const uint32_t rows = BlockRowsOf(format, level.height);
    uint8_t* out = surface.Bytes().data();
    const uint32_t pitch = surface.Pitch();
    // Equal pitches mean neither side has padding, so one copy does for the whole level. Otherwise
    // the padding bytes of the surface are left as they are.
    if (pitch == rowBytes) {
        std::memcpy(out, level.bytes.data(), size_t(rowBytes) * rows);
        return;
    }
    for (uint32_t y = 0; y < rows; ++y)
        std::memcpy(out + size_t(y) * pitch, level.bytes.data() + size_t(y) * rowBytes, rowBytes);
}

D3DFORMAT ChosenFormat(D3DFORMAT requested, D3DFORMAT file)
{
    return requested == D3DFMT_FROM_FILE || requested == D3DFMT_UNKNOWN ? file : requested;
}

// `fileLevels` is what remains after skipping. For a 256x256 file with 3 levels, D3DX_FROM_FILE
// gives 3, a request of 0 gives the full 9, and a request of 5 gives 5, of which FillFace makes
// the last two.
uint32_t ChosenLevels(uint32_t requested, uint32_t fileLevels, uint32_t full)
{
    if (requested == D3DX_FROM_FILE) return fileLevels;
    if (requested == D3DX_DEFAULT || requested == 0) return full;
    return std::min(requested, full);
}

// Fills levels [0, count) of one face from the image, converting when the formats
// differ and making the levels the file lacks from the last one it has.
template <class LevelOf>
HRESULT FillFace(const Image& image, uint32_t face, D3DFORMAT format, uint32_t count, LevelOf levelOf)
{
    // Carries the latest decoded or made level from one pass to the next, with its size in `width`
    // and `height`. The levels therefore have to be visited in ascending order.
    Pixels pixels;
    uint32_t width = 0, height = 0;
    for (uint32_t level = 0; level < count; ++level) {
        IDirect3DSurface9& surface = levelOf(level);
        if (level < image.levels) {
            const ImageLevel& stored = image.surfaces[size_t(face) * image.levels + level];
            if (format == image.format) {
                CopyLevel(stored, format, surface);
                // When the formats agree the bytes are copied, and decoding is needed just for the
                // last stored level, and there only if a smaller one has to be made from it.
                if (level + 1 < count && level + 1 >= image.levels &&
                    !ReadPixels(image.format, stored.bytes, RowPitchOf(image.format, stored.width), stored.width,
                                stored.height, pixels))
                    return D3DERR_NOTAVAILABLE;
            } else {
                if (!ReadPixels(image.format, stored.bytes, RowPitchOf(image.format, stored.width), stored.width,
                                stored.height, pixels))
                    return D3DERR_NOTAVAILABLE;
                WritePixels(format, pixels, stored.width, stored.height, surface.Bytes().data(), surface.Pitch());
            }
            width = stored.width;
            height = stored.height;
        } else {
            // Each made level comes from the full-precision pixels of the one before, not from
            // what was written to the surface, so compression losses do not add up down the chain.
            pixels = BoxHalf(pixels, width, height);
            width = std::max(width / 2, 1u);
            height = std::max(height / 2, 1u);
            WritePixels(format, pixels, width, height, surface.Bytes().data(), surface.Pitch());
        }
    }
    return S_OK;
}

// Answers for plain conversion as well as for making levels: both need `from` to be readable and
// `to` to be writable.
bool CanMakeLevels(D3DFORMAT from, D3DFORMAT to)
{
    Pixels probe;
    const uint8_t zero[16] = {};
    return WritablePixelFormat(to) && ReadPixels(from, zero, 16, 1, 1, probe);
}

// What one file made, kept while KeepMadeTextures is on.
struct MadeTexture {
    std::vector<uint8_t> file;  // compared whole: equal digests are not equal files
    // The request as the caller gave it. Together with the file it is the key; the fields further
    // down are the result.
    uint32_t skip = 0, mipLevels = 0, usage = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    D3DPOOL pool = D3DPOOL_MANAGED;
    // What the load made of it.
    D3DXIMAGE_INFO info;
    uint32_t width = 0, height = 0, levelCount = 0;
    D3DFORMAT chosen = D3DFMT_UNKNOWN;
    // One entry a level, holding the surface's bytes as they were, padding included, so that
    // restoring is a plain assignment.
    std::vector<std::vector<uint8_t>> levels;

    bool Matches(std::span<const uint8_t> bytes, uint32_t s, uint32_t m, uint32_t u, D3DFORMAT f, D3DPOOL p) const
    {
        // The cheap comparisons run first. The equal sizes are also what keeps std::equal from
        // running past the end of `bytes`.
        return skip == s && mipLevels == m && usage == u && format == f && pool == p && file.size() == bytes.size() &&
               std::equal(file.begin(), file.end(), bytes.begin());
    }
};

struct MadeTextures {
    // Guards both members below. Code that uses a reference to an entry must hold it as well,
    // because KeepMadeTextures can clear the map from another thread.
    std::mutex mutex;
    bool keep = false;
    // Several entries may share a digest: the same file loaded with another format or level count,
    // or two files that happen to collide.
    std::unordered_multimap<size_t, MadeTexture> made;
};

MadeTextures& Made()
{
    // Built at the first call, which the language makes safe between threads.
    static MadeTextures made;
    return made;
}

size_t DigestOf(std::span<const uint8_t> bytes)
{
    return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace

// Switching off drops the stored copies, not the textures already handed out. A load in progress
// at that moment checks `keep` again before it adds its own entry.
void KeepMadeTextures(bool keep)
{
    MadeTextures& made = Made();
    const std::lock_guard lock(made.mutex);
    made.keep = keep;
    if (!keep) made.made.clear();
}

// Returns a reference to the calling thread's string, so the next load on that thread changes it;
// copy it to keep it.
const std::string& LastImageError()
{
    return t_lastImageError;
}

// Goes through the same parsing as a load, so a damaged file is refused here too, and a PNG is
// decoded in full to learn its size. On failure `*info` is left alone.
HRESULT D3DXGetImageInfoFromFileInMemory(const void* data, uint32_t size, D3DXIMAGE_INFO* info)
{
    if (info == nullptr) return D3DERR_INVALIDCALL;
    Image image;
    const HRESULT result = ParseImage(data, size, 0, image);
    if (Failed(result)) return result;
    *info = image.info;
    return S_OK;
}

HRESULT D3DXCreateTextureFromFileInMemoryEx(Device* device, const void* data, uint32_t size, uint32_t, uint32_t,
                                            uint32_t mipLevels, uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                                            uint32_t, uint32_t mipFilter, uint32_t, D3DXIMAGE_INFO* info, void*,
                                            IDirect3DTexture9** texture)
{
    if (device == nullptr || texture == nullptr) return D3DERR_INVALIDCALL;
    // D3DX_DEFAULT has every bit set and would otherwise read as a request to skip 31 levels. In
    // other values the five bits above the shift hold the number to skip.
    const uint32_t skip = mipFilter == D3DX_DEFAULT ? 0 : (mipFilter >> D3DX_SKIP_DDS_MIP_LEVELS_SHIFT) & 0x1F;
    const std::span<const uint8_t> file(static_cast<const uint8_t*>(data), data == nullptr ? 0 : size);
    MadeTextures& kept = Made();
    // Held through the whole lookup and the filling of the copy, so that `made` cannot be cleared
    // away while it is in use.
    std::unique_lock lock(kept.mutex);
    const bool keep = kept.keep;
    const size_t digest = keep ? DigestOf(file) : 0;
    if (keep) {
        for (auto [at, end] = kept.made.equal_range(digest); at != end; ++at) {
            const MadeTexture& made = at->second;
            // The digest merely narrows the search; the file and the request are compared in full
            // before an entry is used.
            if (!made.Matches(file, skip, mipLevels, usage, format, pool)) continue;
            ComPtr<IDirect3DTexture9> copy;
            const HRESULT result = device->CreateTexture(made.width, made.height, made.levelCount, usage, made.chosen,
                                                         pool, copy.Receive());
            if (Failed(result)) return result;
            for (uint32_t level = 0; level < copy->GetLevelCount() && level < made.levels.size(); ++level)
                copy->Level(level).Bytes() = made.levels[level];
            if (info) *info = made.info;
            // A load served from a kept entry never reaches ParseImage, so a message from an
            // earlier failure is cleared here.
            t_lastImageError.clear();
            *texture = copy.Detach();
            return S_OK;
        }
    }
    // Parsing, decoding and filling run without the lock, so a slow load does not hold up other
    // threads.
    lock.unlock();
    Image image;
    HRESULT result = ParseImage(data, size, skip, image);
    if (Failed(result)) return result;
    // A cube file is let through, and the FillFace call below takes its first face.
    if (image.info.ResourceType == D3DRTYPE_VOLUMETEXTURE) return Invalid("a volume file is not a 2D texture");
    const D3DFORMAT chosen = ChosenFormat(format, image.format);
    const ImageLevel& top = image.surfaces.front();
    uint32_t levels = ChosenLevels(mipLevels, image.levels, FullMipCount(top.width, top.height));
    // Missing levels that cannot be made are no error: the texture gets the stored ones. A format
    // change that cannot be done is an error, which the next line reports.
    if (levels > image.levels && !CanMakeLevels(image.format, chosen)) levels = image.levels;
    if (chosen != image.format && !CanMakeLevels(image.format, chosen)) return D3DERR_NOTAVAILABLE;
    ComPtr<IDirect3DTexture9> made;
    result = device->CreateTexture(top.width, top.height, levels, usage, chosen, pool, made.Receive());
    if (Failed(result)) return result;
    result = FillFace(image, 0, chosen, made->GetLevelCount(), [&](uint32_t level) -> IDirect3DSurface9& {
        return made->Level(level);
    });
    if (Failed(result)) return result;
    if (info) *info = image.info;
    // Follows the value of `keep` read at the start, since `digest` was computed just for that
    // case. The copy is built before the lock is taken again.
    if (keep) {
        MadeTexture copy{.file = std::vector<uint8_t>(file.begin(), file.end()), .skip = skip, .mipLevels = mipLevels,
                         .usage = usage, .format = format, .pool = pool, .info = image.info, .width = top.width,
                         .height = top.height, .levelCount = levels, .chosen = chosen, .levels = {}};
        for (uint32_t level = 0; level < made->GetLevelCount(); ++level) copy.levels.push_back(made->Level(level).Bytes());
        lock.lock();
        // Looked at again because keeping may have been switched off meanwhile. Two threads
        // loading the same file may both add an entry; lookups use the first that matches.
        if (kept.keep) kept.made.emplace(digest, std::move(copy));
    }
    *texture = made.Detach();
    return S_OK;
}

HRESULT D3DXCreateCubeTextureFromFileInMemory(Device* device, const void* data, uint32_t size,
                                              IDirect3DCubeTexture9** texture)
{
    if (device == nullptr || texture == nullptr) return D3DERR_INVALIDCALL;
    Image image;
    HRESULT result = ParseImage(data, size, 0, image);
    if (Failed(result)) return result;
    if (image.faces != 6) return Invalid("not a cube map file");
    ComPtr<IDirect3DCubeTexture9> made;
    // No conversion and no made levels: the texture has the file's own format and level count.
    // Nothing was skipped, so the width in `info` is that of the first surface, and ParseDds has
    // checked that the faces are square.
    result = device->CreateCubeTexture(image.info.Width, image.levels, 0, image.format, D3DPOOL_MANAGED, made.Receive());
    if (Failed(result)) return result;
    for (uint32_t face = 0; face < 6; ++face) {
        result = FillFace(image, face, image.format, made->GetLevelCount(), [&](uint32_t level) -> IDirect3DSurface9& {
            return made->Face(face, level);
        });
        if (Failed(result)) return result;
    }
    *texture = made.Detach();
    return S_OK;
}

HRESULT D3DXCreateVolumeTextureFromFileInMemoryEx(Device* device, const void* data, uint32_t size, uint32_t,
                                                  uint32_t, uint32_t, uint32_t mipLevels, uint32_t usage,
                                                  D3DFORMAT format, D3DPOOL pool, uint32_t, uint32_t, uint32_t,
                                                  D3DXIMAGE_INFO* info, void*, IDirect3DVolumeTexture9** texture)
{
    if (device == nullptr || texture == nullptr) return D3DERR_INVALIDCALL;
    Image image;
    HRESULT result = ParseImage(data, size, 0, image);
    if (Failed(result)) return result;
    // Just cubes are turned away: a plain 2D DDS or a PNG passes and becomes a volume of depth 1.
    if (image.faces != 1) return Invalid("a cube map file is not a volume texture");
    const D3DFORMAT chosen = ChosenFormat(format, image.format);
    // Unlike the 2D loader this one never converts; a format other than the file's is refused
    // before anything is created.
    if (chosen != image.format) return D3DERR_NOTAVAILABLE;
    const ImageLevel& top = image.surfaces.front();
    // The levels the file lacks are made from the last one it has, where its format can
    // be read and written; otherwise the texture keeps the stored levels.
    uint32_t levels = ChosenLevels(mipLevels, image.levels, FullMipCount(top.width, top.height, top.depth));
    if (levels > image.levels && !CanMakeLevels(image.format, chosen)) levels = image.levels;
    ComPtr<IDirect3DVolumeTexture9> made;
    result = device->CreateVolumeTexture(top.width, top.height, top.depth, levels, usage, chosen, pool, made.Receive());
    if (Failed(result)) return result;
    Pixels pixels;
    uint32_t width = 0, height = 0, depth = 0;
    for (uint32_t level = 0; level < made->GetLevelCount(); ++level) {
        D3DLOCKED_BOX box;
        result = made->LockBox(level, &box, 0);
        if (Failed(result)) return result;
        auto* bits = static_cast<uint8_t*>(box.pBits);
        if (level < image.levels) {
            const ImageLevel& stored = image.surfaces[level];
            std::memcpy(bits, stored.bytes.data(), stored.bytes.size());
            width = stored.width;
            height = stored.height;
            depth = stored.depth;
            if (level + 1 < made->GetLevelCount() && level + 1 >= image.levels) {
                // The last stored level, slice by slice, as the source of the made ones.
                const size_t slice = size_t(RowPitchOf(image.format, width)) * BlockRowsOf(image.format, height);
                // The slices are appended one after another, the order in which BoxHalf steps
                // through a volume.
                pixels.clear();
                Pixels slicePixels;
                for (uint32_t z = 0; z < depth; ++z) {
                    if (!ReadPixels(image.format, stored.bytes.subspan(z * slice, slice), RowPitchOf(image.format, width),
                                    width, height, slicePixels)) {
                        // The level is still locked here, so it has to be unlocked before leaving
                        // early.
                        made->UnlockBox(level);
                        return D3DERR_NOTAVAILABLE;
                    }
                    pixels.insert(pixels.end(), slicePixels.begin(), slicePixels.end());
                }
            }
        } else {
            // Must come before the three sizes are halved, since it needs those of the level it
            // reads. From 4x4x2 it makes 2x2x1 out of eight pixels each; the next step averages
            // four.
            pixels = BoxHalf(pixels, width, height, depth);
            width = std::max(width / 2, 1u);
            height = std::max(height / 2, 1u);
            depth = std::max(depth / 2, 1u);
            for (uint32_t z = 0; z < depth; ++z)
                WritePixels(chosen, std::span(pixels).subspan(size_t(z) * width * height, size_t(width) * height), width,
                            height, bits + size_t(z) * box.SlicePitch, static_cast<uint32_t>(box.RowPitch));
        }
        made->UnlockBox(level);
    }
    if (info) *info = image.info;
    *texture = made.Detach();
    return S_OK;
}

std::vector<uint8_t> EncodeDxt1(std::span<const uint32_t> pixels, uint32_t width, uint32_t height)
{
    return EncodeBlocks(D3DFMT_DXT1, pixels, width, height);
}

std::vector<uint32_t> DecodeDxt1(std::span<const uint8_t> blocks, uint32_t width, uint32_t height)
{
    // DecodeBlocks does not check its input, so data that is too short is answered here with an
    // empty vector. A 5x5 image needs 2 * 2 * 8 = 32 bytes.
    if (blocks.size() < size_t((width + 3) / 4) * ((height + 3) / 4) * 8) return {};
    const Pixels pixels = DecodeBlocks(D3DFMT_DXT1, blocks, width, height);
    // Copied into an ordinary vector, because Pixels has an allocator type private to this file.
    return {pixels.begin(), pixels.end()};
}

namespace {

struct Area {
    uint32_t left, top, width, height;
};

// A null rectangle means the whole surface. Right and bottom are exclusive, and an empty, reversed
// or overhanging rectangle is refused rather than clipped.
bool AreaOf(const RECT* rect, const D3DSURFACE_DESC& desc, Area& area)
{
    if (rect == nullptr) {
        area = {0, 0, desc.Width, desc.Height};
        return true;
    }
    // The negative and ordering tests come first, so that the casts to unsigned below see positive
    // numbers.
    if (rect->left < 0 || rect->top < 0 || rect->right <= rect->left || rect->bottom <= rect->top ||
        uint32_t(rect->right) > desc.Width || uint32_t(rect->bottom) > desc.Height)
        return false;
    area = {uint32_t(rect->left), uint32_t(rect->top), uint32_t(rect->right - rect->left),
            uint32_t(rect->bottom - rect->top)};
    return true;
}

bool SurfacePixels(IDirect3DSurface9& surface, Pixels& pixels)
{
    const D3DSURFACE_DESC& desc = surface.Desc();
    return ReadPixels(desc.Format, surface.Bytes(), surface.Pitch(), desc.Width, desc.Height, pixels);
}

// Does no checking: the area must be non-empty and inside the image, which AreaOf has established
// for its callers.
Pixels Crop(const Pixels& pixels, uint32_t width, const Area& area)
{
    Pixels out(size_t(area.width) * area.height);
    for (uint32_t y = 0; y < area.height; ++y)
        std::memcpy(&out[size_t(y) * area.width], &pixels[size_t(area.top + y) * width + area.left],
                    size_t(area.width) * 4);
    return out;
}

// The pixels of an area of a surface. Only the area is read (of a compressed surface, the
// rows of blocks that hold it): a small image out of a large one costs its own pixels.
bool AreaPixels(IDirect3DSurface9& surface, const Area& area, Pixels& pixels)
{
    const D3DSURFACE_DESC& desc = surface.Desc();
    const std::span<const uint8_t> bytes = surface.Bytes();
    if (!IsBlockFormat(desc.Format)) {
        // A row's first pixel lies as many bytes in as a row of `left` pixels is long.
        const size_t offset = size_t(area.top) * surface.Pitch() + RowPitchOf(desc.Format, area.left);
        if (offset > bytes.size()) return false;
        // The pitch stays that of the whole surface while the width is that of the area, so each
        // row starts at the right column and stops early.
        return ReadPixels(desc.Format, bytes.subspan(offset), surface.Pitch(), area.width, area.height, pixels);
    }
    const uint32_t unit = 4;
    const uint32_t first = area.top / unit * unit;
    // Rounded out to whole blocks but not past the surface. An area with top 5 and height 6 on a
    // surface 32 high gives rows 4 to 12, exclusive; a surface 10 high would stop it at 10 for an
    // area reaching its bottom.
    const uint32_t end = std::min(desc.Height, (area.top + area.height + unit - 1) / unit * unit);
    const size_t offset = size_t(first / unit) * surface.Pitch();
    if (end <= first || offset > bytes.size()) return false;
    Pixels band;
    if (!ReadPixels(desc.Format, bytes.subspan(offset), surface.Pitch(), desc.Width, end - first, band)) return false;
    // The band begins at row `first`, so the area's top is taken relative to it: 5 - 4 = 1 in that
    // example.
    pixels = Crop(band, desc.Width, {area.left, area.top - first, area.width, area.height});
    return true;
}

}  // namespace

HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface9* destination, const void*, const RECT* destinationRect,
                                   IDirect3DSurface9* source, const void*, const RECT* sourceRect, uint32_t filter,
                                   uint32_t)
{
    if (destination == nullptr || source == nullptr) return D3DERR_INVALIDCALL;
    const D3DSURFACE_DESC& to = destination->Desc();
    const D3DSURFACE_DESC& from = source->Desc();
    Area fromArea, toArea;
    if (!AreaOf(sourceRect, from, fromArea) || !AreaOf(destinationRect, to, toArea)) return D3DERR_INVALIDCALL;
    // Tested before any pixel is read, because WritePixels would silently write nothing.
    if (!WritablePixelFormat(to.Format)) return D3DERR_NOTAVAILABLE;
    Pixels pixels;
    if (!AreaPixels(*source, fromArea, pixels)) return D3DERR_NOTAVAILABLE;
    // The low byte names the filter; the higher bits are options that are not looked at. Anything
    // but NONE and POINT is scaled with the box, and NONE with differing sizes picks single
    // pixels.
    const uint32_t kind = filter & 0xFF;
    pixels = Scale(pixels, fromArea.width, fromArea.height, toArea.width, toArea.height,
                   kind != D3DX_FILTER_NONE && kind != D3DX_FILTER_POINT);
    // Whole-surface writes go straight in; a rectangle is merged into what is there.
    Pixels whole;
    // The area lies inside the surface, so having its full size means it also starts at 0, 0.
    if (toArea.width == to.Width && toArea.height == to.Height) {
        whole = std::move(pixels);
    } else {
        // The whole destination is read and later written back. For a compressed surface this
        // encodes its blocks anew, those outside the rectangle included.
        if (!SurfacePixels(*destination, whole)) return D3DERR_NOTAVAILABLE;
        for (uint32_t y = 0; y < toArea.height; ++y)
            std::memcpy(&whole[size_t(toArea.top + y) * to.Width + toArea.left], &pixels[size_t(y) * toArea.width],
                        size_t(toArea.width) * 4);
    }
    D3DLOCKED_RECT locked;
    // Locked after the steps that can refuse a format, so such a failure leaves the destination
    // unchanged.
    const HRESULT result = destination->LockRect(&locked, nullptr, 0);
    if (Failed(result)) return result;
    WritePixels(to.Format, whole, to.Width, to.Height, static_cast<uint8_t*>(locked.pBits), uint32_t(locked.Pitch));
    destination->UnlockRect();
    return S_OK;
}

namespace {

// Writes the lowest byte first, whatever the machine's order, over bytes that must already exist:
// it does not grow the vector.
void PutU32(std::vector<uint8_t>& out, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i) out[offset + i] = uint8_t(value >> (8 * i));
}

// The header of a DDS file for the format, size, level count and faces.
std::vector<uint8_t> DdsHeader(D3DFORMAT format, uint32_t width, uint32_t height, uint32_t levels, bool cube)
{
    // Starts as zeros, so the fields not set below, such as the depth, are written as 0.
    std::vector<uint8_t> out(kDataOffset);
    PutU32(out, 0, kDdsMagic);
    PutU32(out, 4, kHeaderSize);
    const bool blocks = LayoutOf(format).blockSize == 4;
    PutU32(out, 8, DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT | DDSD_MIPMAPCOUNT |
                       (blocks ? DDSD_LINEARSIZE : DDSD_PITCH));
    PutU32(out, 12, height);
    PutU32(out, 16, width);
    // Compressed formats record the size of the whole top level, others the length of one row,
    // matching the flag chosen above. For DXT1 at 8x8 that is 32.
    PutU32(out, 20, blocks ? uint32_t(LevelBytes(format, width, height, 1)) : RowPitchOf(format, width));
    PutU32(out, 28, levels);
    PutU32(out, 76, 32);
    bool masked = false;
    for (const MaskedFormat& row : kMaskedFormats) {
        if (row.format != format) continue;
        // A8 has an alpha mask as well, but DDPF_ALPHA already announces it, so it gets no second
        // alpha flag.
        PutU32(out, 80, row.flags | (row.a != 0 && row.flags != DDPF_ALPHA ? DDPF_ALPHAPIXELS : 0));
        PutU32(out, 88, row.bits);
        PutU32(out, 92, row.r);
        PutU32(out, 96, row.g);
        PutU32(out, 100, row.b);
        PutU32(out, 104, row.a);
        masked = true;
        break;
    }
    if (!masked) {
        PutU32(out, 80, DDPF_FOURCC);
        // Formats without a row of masks store their D3DFORMAT value as the FourCC, the same value
        // FormatFromPixelFormat casts back on loading.
        PutU32(out, 84, format);
    }
    PutU32(out, 108, DDSCAPS_TEXTURE | (levels > 1 || cube ? DDSCAPS_COMPLEX : 0) | (levels > 1 ? DDSCAPS_MIPMAP : 0));
    PutU32(out, 112, cube ? DDSCAPS2_CUBEMAP | DDSCAPS2_ALLFACES : 0);
    return out;
}

void AppendLevel(std::vector<uint8_t>& out, IDirect3DSurface9& surface)
{
    const D3DSURFACE_DESC& desc = surface.Desc();
    // Copies just the used part of each row and leaves out padding, because the file's levels
    // follow one another without gaps.
    const uint32_t rowBytes = RowPitchOf(desc.Format, desc.Width);
    for (uint32_t y = 0; y < BlockRowsOf(desc.Format, desc.Height); ++y) {
        const uint8_t* row = surface.Bytes().data() + size_t(y) * surface.Pitch();
        out.insert(out.end(), row, row + rowBytes);
    }
}

}  // namespace

HRESULT D3DXSaveSurfaceToFileInMemory(ID3DXBuffer** buffer, D3DXIMAGE_FILEFORMAT format, IDirect3DSurface9* surface,
                                      const void*, const RECT* rect)
{
    if (buffer == nullptr || surface == nullptr) return D3DERR_INVALIDCALL;
    const D3DSURFACE_DESC& desc = surface->Desc();
    if (format == D3DXIFF_DDS) {
        // The DDS path saves the surface's bytes unconverted and whole, so a rectangle is refused
        // instead of being ignored.
        if (rect != nullptr) return D3DERR_NOTAVAILABLE;
        std::vector<uint8_t> out = DdsHeader(desc.Format, desc.Width, desc.Height, 1, false);
        AppendLevel(out, *surface);
        *buffer = new ID3DXBuffer(std::move(out));
        return S_OK;
    }
    if (format != D3DXIFF_PNG) return D3DERR_NOTAVAILABLE;
    Area area;
    if (!AreaOf(rect, desc, area)) return D3DERR_INVALIDCALL;
    Pixels pixels;
    if (!SurfacePixels(*surface, pixels)) return D3DERR_NOTAVAILABLE;
    pixels = Crop(pixels, desc.Width, area);
    // Formats that store no alpha are saved with three channels; ReadPixels would report 255
    // throughout for them.
    const bool alpha = desc.Format != D3DFMT_X8R8G8B8 && desc.Format != D3DFMT_X8B8G8R8 &&
                       desc.Format != D3DFMT_R8G8B8 && desc.Format != D3DFMT_R5G6B5 && desc.Format != D3DFMT_L8;
    const uint32_t channels = alpha ? 4 : 3;
    std::vector<uint8_t> bytes(pixels.size() * channels);
    for (size_t i = 0; i < pixels.size(); ++i) {
        uint8_t* p = &bytes[i * channels];
        // PNG wants red first, so 0x80FF0000 is written as FF 00 00 80.
        p[0] = uint8_t(pixels[i] >> 16);
        p[1] = uint8_t(pixels[i] >> 8);
        p[2] = uint8_t(pixels[i]);
        if (alpha) p[3] = uint8_t(pixels[i] >> 24);
    }
    std::vector<uint8_t> png = EncodePng(area.width, area.height, channels, bytes);
    if (png.empty()) return E_FAIL;
    *buffer = new ID3DXBuffer(std::move(png));
    return S_OK;
}

HRESULT D3DXSaveSurfaceToFileW(const std::wstring& path, D3DXIMAGE_FILEFORMAT format, IDirect3DSurface9* surface,
                               const void* palette, const RECT* rect)
{
    ComPtr<ID3DXBuffer> buffer;
    const HRESULT result = D3DXSaveSurfaceToFileInMemory(buffer.Receive(), format, surface, palette, rect);
    if (Failed(result)) return result;
    // The file is replaced after encoding has succeeded, so a surface that cannot be saved leaves
    // an existing file untouched.
    return ReplaceFile(path, buffer->Bytes()) ? S_OK : E_FAIL;
}

HRESULT D3DXSaveTextureToFileInMemory(ID3DXBuffer** buffer, D3DXIMAGE_FILEFORMAT format,
                                      IDirect3DBaseTexture9* texture, const void* palette)
{
    if (buffer == nullptr || texture == nullptr) return D3DERR_INVALIDCALL;
    if (auto* plain = dynamic_cast<IDirect3DTexture9*>(texture)) {
        // Formats other than DDS have no place for a chain, so just the top level is passed on to
        // the surface version.
        if (format != D3DXIFF_DDS) return D3DXSaveSurfaceToFileInMemory(buffer, format, &plain->Level(0), palette, nullptr);
        const D3DSURFACE_DESC& top = plain->Level(0).Desc();
        std::vector<uint8_t> out = DdsHeader(top.Format, top.Width, top.Height, plain->GetLevelCount(), false);
        for (uint32_t level = 0; level < plain->GetLevelCount(); ++level) AppendLevel(out, plain->Level(level));
        *buffer = new ID3DXBuffer(std::move(out));
        return S_OK;
    }
    if (auto* cube = dynamic_cast<IDirect3DCubeTexture9*>(texture); cube && format == D3DXIFF_DDS) {
        const D3DSURFACE_DESC& top = cube->Face(0, 0).Desc();
        std::vector<uint8_t> out = DdsHeader(top.Format, top.Width, top.Height, cube->GetLevelCount(), true);
        // All levels of a face before the next face, the order ParseDds reads them in.
        for (uint32_t face = 0; face < 6; ++face)
            for (uint32_t level = 0; level < cube->GetLevelCount(); ++level) AppendLevel(out, cube->Face(face, level));
        *buffer = new ID3DXBuffer(std::move(out));
        return S_OK;
    }
    // Reached by a cube map in any format but DDS and by texture types that are neither 2D nor
    // cube.
    return D3DERR_NOTAVAILABLE;
}

}  // namespace Platform
