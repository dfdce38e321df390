// Textures from DDS and PNG files in memory, DXT1 encoding, surface copies and saves.
#include "platform/gfx/D3DXTexture.h"
#include "platform/gfx/Png.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include <zlib.h>

using namespace Platform;

namespace {

// A DDS file written by the program's own saver from a texture filled with a pattern.
std::vector<uint8_t> MakeDds(Device& device, uint32_t width, uint32_t height, uint32_t levels, D3DFORMAT format)
{
    ComPtr<IDirect3DTexture9> texture;
    EXPECT_EQ(device.CreateTexture(width, height, levels, 0, format, D3DPOOL_MANAGED, texture.Receive()), S_OK);
    // Asking for zero levels gives the whole chain, so the loop takes the count from the texture
    // and not from the argument.
    for (uint32_t level = 0; level < texture->GetLevelCount(); ++level) {
        auto& bytes = texture->Level(level).Bytes();
        // Byte i of level n holds (i * 7 + n) mod 256, so byte 1 reads 7 + n and tells which
        // stored level a loaded one came from. The test that skips levels depends on this formula.
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7 + level);
    }
    ComPtr<ID3DXBuffer> file;
    // The helper returns a value, so it has to use EXPECT: the ASSERT macros return nothing and
    // compile only in functions of type void.
    EXPECT_EQ(D3DXSaveTextureToFileInMemory(file.Receive(), D3DXIFF_DDS, texture.Get(), nullptr), S_OK);
    return {file->Bytes().begin(), file->Bytes().end()};
}

// Loads with the settings most tests share: the size and format of the file, and a full mip chain,
// with levels the file lacks made by a box filter. The number of top levels to drop travels inside
// the mip filter argument, which is why skip has no parameter of its own in the call.
HRESULT Load(Device& device, const std::vector<uint8_t>& file, uint32_t skip, ComPtr<IDirect3DTexture9>& texture)
{
    return D3DXCreateTextureFromFileInMemoryEx(&device, file.data(), uint32_t(file.size()), D3DX_DEFAULT_NONPOW2,
                                               D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT, 0, D3DFMT_FROM_FILE,
                                               D3DPOOL_MANAGED, D3DX_DEFAULT,
                                               D3DX_SKIP_DDS_MIP_LEVELS(skip, D3DX_FILTER_BOX), 0, nullptr, nullptr,
                                               texture.Receive());
}

// Overwrites four bytes with the value, lowest byte first, as DDS stores its fields: 0x1234
// becomes 34 12 00 00. The vector must already reach offset + 4, since nothing here grows it.
void PutU32(std::vector<uint8_t>& file, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i) file[offset + i] = uint8_t(value >> (8 * i));
}

uint32_t Channel(uint32_t pixel, int shift) { return (pixel >> shift) & 0xFF; }

// The file with the extended header in place of its pixel format: DXGI format,
// resource dimension, misc flags and array size as given.
std::vector<uint8_t> WithExtendedHeader(std::vector<uint8_t> file, uint32_t dxgi, uint32_t dimension = 3,
                                        uint32_t misc = 0, uint32_t arraySize = 1)
{
    // The flag at 80 says that the code at 84 is meant, so the two are written together. The file
    // is taken by value, and the caller's plain one stays as it was.
    PutU32(file, 80, 4);  // a four-character code
    PutU32(file, 84, MakeFourCC('D', 'X', '1', '0'));
    // Five 32-bit fields, of which four are filled; the last stays zero.
    std::vector<uint8_t> extended(20);
    PutU32(extended, 0, dxgi);
    PutU32(extended, 4, dimension);
    PutU32(extended, 8, misc);
    PutU32(extended, 12, arraySize);
    // 128 is the four-byte magic plus the 124-byte header. The insertion moves the level data to
    // offset 148 and leaves offsets below 128 valid, so callers can still patch the plain header
    // afterwards.
    file.insert(file.begin() + 128, extended.begin(), extended.end());
    return file;
}

// A level of a texture as 0xAARRGGBB pixels, through the converter.
std::vector<uint32_t> Decoded(Device& device, IDirect3DSurface9& level)
{
    const auto& desc = level.Desc();
    ComPtr<IDirect3DTexture9> plain;
    EXPECT_EQ(device.CreateTexture(desc.Width, desc.Height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, plain.Receive()),
              S_OK);
    // The target has the same size as the level, so no filter is needed and the result shows the
    // format conversion alone.
    EXPECT_EQ(D3DXLoadSurfaceFromSurface(&plain->Level(0), nullptr, nullptr, &level, nullptr, nullptr,
                                         D3DX_FILTER_NONE, 0),
              S_OK);
    std::vector<uint32_t> pixels(size_t(desc.Width) * desc.Height);
    // One copy takes all rows, which relies on level bytes lying row after row with no padding.
    // Read as little-endian words, the stored blue, green, red, alpha become 0xAARRGGBB.
    std::memcpy(pixels.data(), plain->Level(0).Bytes().data(), pixels.size() * 4);
    return pixels;
}

}  // namespace

// Loads a full DXT1 chain with several skip counts and checks size, level count and content, so a
// loader that scaled the top level down instead of skipping to a stored one would be caught.
TEST(D3DXTexture, DdsLevelsLoadAsStoredAndSkipTopLevels)
{
    Device device;
    const auto file = MakeDds(device, 1024, 1024, 0, D3DFMT_DXT1);
    struct Case {
        uint32_t skip, width, levels;
    };
    // 1024 has 11 levels. Skipping 3 leaves 1024 >> 3 = 128 and 8 levels; skipping 31, more than
    // there are, still leaves the last 1 x 1 level and does not fail.
    for (const Case c : {Case{0, 1024, 11}, Case{1, 512, 10}, Case{3, 128, 8}, Case{31, 1, 1}}) {
        SCOPED_TRACE(c.skip);
        ComPtr<IDirect3DTexture9> texture;
        ASSERT_EQ(Load(device, file, c.skip, texture), S_OK);
        D3DSURFACE_DESC desc;
        texture->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Width, c.width);
        EXPECT_EQ(desc.Height, c.width);
        EXPECT_EQ(desc.Format, D3DFMT_DXT1);
        EXPECT_EQ(texture->GetLevelCount(), c.levels);
        // The level bytes are the file's level (11 - levels) as written.
        const uint32_t stored = 11 - c.levels;
        // With skip 3 the top is stored level 3, so byte 1 must be 7 + 3 = 10. Even the 1 x 1
        // level has a byte 1, because DXT1 stores it as a whole eight-byte block.
        EXPECT_EQ(texture->Level(0).Bytes()[1], uint8_t(7 + stored));
    }
}

// Saves and reloads one level per format and compares bytes, then does the same for a cube with a
// marked byte, and last offers the cube's file to the volume loader, which must refuse it.
TEST(D3DXTexture, DdsFormatsAndCubeMapsRoundTrip)
{
    Device device;
    for (const D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A8L8, D3DFMT_L8, D3DFMT_R5G6B5,
                                   D3DFMT_DXT5, D3DFMT_A16B16G16R16F, D3DFMT_A8}) {
        SCOPED_TRACE(FormatName(format));
        // Width and height differ so that swapping them would show, and both are multiples of
        // four, so the DXT5 case has whole blocks.
        const auto file = MakeDds(device, 8, 4, 1, format);
        D3DXIMAGE_INFO info;
        ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(file.data(), uint32_t(file.size()), &info), S_OK);
        EXPECT_EQ(info.Format, format);
        ComPtr<IDirect3DTexture9> texture;
        // D3DX_FROM_FILE keeps the one stored level, where the Load helper's D3DX_DEFAULT would
        // ask for a full chain.
        ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(&device, file.data(), uint32_t(file.size()), D3DX_DEFAULT_NONPOW2,
                                                      D3DX_DEFAULT_NONPOW2, D3DX_FROM_FILE, 0, D3DFMT_FROM_FILE,
                                                      D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_FILTER_BOX, 0, nullptr,
                                                      nullptr, texture.Receive()),
                  S_OK);
        EXPECT_EQ(texture->Format(), format);
        // Everything after the 128-byte header must be this one level, which also shows that the
        // saver adds no padding or further data.
        EXPECT_EQ(std::vector<uint8_t>(file.begin() + 128, file.end()), texture->Level(0).Bytes());
    }

    ComPtr<IDirect3DCubeTexture9> cube;
    ASSERT_EQ(device.CreateCubeTexture(8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, cube.Receive()), S_OK);
    // Faces are stored one after another, each with its own chain, so the 1 x 1 level of face 5 is
    // the last four bytes of the file. A wrong size for any face or level before it would move the
    // mark.
    cube->Face(5, 3).Bytes()[0] = 42;
    ComPtr<ID3DXBuffer> file;
    ASSERT_EQ(D3DXSaveTextureToFileInMemory(file.Receive(), D3DXIFF_DDS, cube.Get(), nullptr), S_OK);
    ComPtr<IDirect3DCubeTexture9> loaded;
    ASSERT_EQ(D3DXCreateCubeTextureFromFileInMemory(&device, file->GetBufferPointer(), file->GetBufferSize(),
                                                    loaded.Receive()),
              S_OK);
    // Edge 8 gives levels of 8, 4, 2 and 1.
    EXPECT_EQ(loaded->GetLevelCount(), 4u);
    EXPECT_EQ(loaded->Face(5, 3).Bytes()[0], 42);
    ComPtr<IDirect3DVolumeTexture9> volume;
    EXPECT_EQ(D3DXCreateVolumeTextureFromFileInMemoryEx(&device, file->GetBufferPointer(), file->GetBufferSize(),
                                                        D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                        D3DFMT_FROM_FILE, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT,
                                                        0, nullptr, nullptr, volume.Receive()),
              D3DXERR_INVALIDDATA);
}

// Each case spoils one thing in a good file and expects the same result code, no texture, and a
// message naming the cause. The message is what tells the cases apart.
TEST(D3DXTexture, BadDdsFilesAreRefusedBeforeAnyLevelIsRead)
{
    Device device;
    // The levels are 16, 8, 4, 2 and 1, so five in all and 1024 + 256 + 64 + 16 + 4 bytes after
    // the header. The cases below build on these numbers: a mip count of 6 is one too many, and
    // losing the last byte harms level 4 only.
    const auto good = MakeDds(device, 16, 16, 0, D3DFMT_A8R8G8B8);
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> spoil;
        const char* why;
    };
    // The offsets are those of the DDS header counted from the magic: 4 header size, 12 height, 16
    // width, 28 mip count, 80 pixel format flags, 84 four-character code, 92 red mask. The
    // extended header ends at 148, so a cut at 140 leaves the plain one whole.
    const Case cases[] = {
        {"header cut short", [](auto& f) { f.resize(100); }, "shorter than its header"},
        {"header size", [](auto& f) { PutU32(f, 4, 120); }, "header size"},
        {"mip count above the size's", [](auto& f) { PutU32(f, 28, 6); }, "mip count 6 exceeds"},
        {"last level past the end", [](auto& f) { f.resize(f.size() - 1); }, "level 4 of face 0"},
        {"first level past the end", [](auto& f) { f.resize(200); }, "level 0 of face 0"},
        {"huge size", [](auto& f) { PutU32(f, 16, 0x40000000); }, "size out of range"},
        {"zero height", [](auto& f) { PutU32(f, 12, 0); }, "size out of range"},
        {"unknown masks", [](auto& f) { PutU32(f, 92, 0x1234); }, "pixel format not supported"},
        {"extended header cut short",
         [](auto& f) { PutU32(f, 80, 4), PutU32(f, 84, MakeFourCC('D', 'X', '1', '0')), f.resize(140); },
         "shorter than its extended header"},
        {"not a file we know", [](auto& f) { f[0] = 'X'; }, "not a DDS or PNG file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case keeps one case's damage out of the next.
        auto file = good;
        c.spoil(file);
        ComPtr<IDirect3DTexture9> texture;
        EXPECT_EQ(Load(device, file, 0, texture), D3DXERR_INVALIDDATA);
        // A failed load must leave the caller's pointer empty as well as return an error.
        EXPECT_FALSE(texture);
        EXPECT_NE(LastImageError().find(c.why), std::string::npos) << LastImageError();
    }
}

// A file of one level in each format the converter reads gets its whole mip chain made,
// each level holding the colour the format keeps of the top level's.
TEST(D3DXTexture, MissingLevelsAreMadeForEveryFormatTheConverterReads)
{
    Device device;
    constexpr uint32_t kColour = 0x80C06020u;  // alpha 0x80, red 0xC0, green 0x60, blue 0x20
    struct Case {
        D3DFORMAT format;
        // Channels a format lacks read back as 0xFF for alpha and 0 for the colour of A8.
        uint32_t kept;      // what the format keeps of the colour
        // Largest difference allowed in each channel. Formats with 565 colour need some: red 0xC0
        // (192) becomes 23 of 31, which expands to 189.
        int tolerance;
    };
    // Luminance is weighted, about 0.21 red, 0.72 green and 0.07 blue: 192, 96 and 32 give 111.8,
    // so 0x70. DXT2 and DXT3 hold alpha in four bits: 0x80 is nearest to 8 of 15, which is 0x88.
    // DXT2 and DXT4 expect the same colour as DXT3 and DXT5, so no multiplying by alpha takes
    // place. For DXT1, alpha 0x80 still counts as opaque.
    const Case cases[] = {
        {D3DFMT_A8R8G8B8, kColour, 0},        {D3DFMT_X8R8G8B8, 0xFFC06020u, 0}, {D3DFMT_A8B8G8R8, kColour, 0},
        {D3DFMT_X8B8G8R8, 0xFFC06020u, 0},    {D3DFMT_R8G8B8, 0xFFC06020u, 0},   {D3DFMT_R5G6B5, 0xFFC06020u, 4},
        {D3DFMT_A8, 0x80000000u, 0},          {D3DFMT_L8, 0xFF707070u, 0},       {D3DFMT_A8L8, 0x80707070u, 0},
        {D3DFMT_DXT1, 0xFFC06020u, 4},        {D3DFMT_DXT2, 0x88C06020u, 4},     {D3DFMT_DXT3, 0x88C06020u, 4},
        {D3DFMT_DXT4, kColour, 4},            {D3DFMT_DXT5, kColour, 4},
    };
    // The source has one colour throughout, so averaging cannot change it and differences come
    // from the formats alone.
    ComPtr<IDirect3DTexture9> source;
    ASSERT_EQ(device.CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, source.Receive()), S_OK);
    for (size_t i = 0; i < 64; ++i) std::memcpy(source->Level(0).Bytes().data() + i * 4, &kColour, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(FormatName(c.format));
        ComPtr<IDirect3DTexture9> top;
        ASSERT_EQ(device.CreateTexture(8, 8, 1, 0, c.format, D3DPOOL_MANAGED, top.Receive()), S_OK);
        // The converter writes the top level in the format under test; the loader later has to
        // read that format, filter, and write it again for the levels below.
        ASSERT_EQ(D3DXLoadSurfaceFromSurface(&top->Level(0), nullptr, nullptr, &source->Level(0), nullptr, nullptr,
                                             D3DX_FILTER_NONE, 0),
                  S_OK);
        ComPtr<ID3DXBuffer> file;
        ASSERT_EQ(D3DXSaveTextureToFileInMemory(file.Receive(), D3DXIFF_DDS, top.Get(), nullptr), S_OK);
        const std::vector<uint8_t> bytes(file->Bytes().begin(), file->Bytes().end());
        ComPtr<IDirect3DTexture9> loaded;
        ASSERT_EQ(Load(device, bytes, 0, loaded), S_OK);
        ASSERT_EQ(loaded->GetLevelCount(), 4u);
        EXPECT_EQ(loaded->Format(), c.format);
        for (uint32_t level = 0; level < 4; ++level) {
            const auto pixels = Decoded(device, loaded->Level(level));
            // Each level has a quarter of the pixels above it: 64, 16, 4, 1.
            ASSERT_EQ(pixels.size(), size_t(64) >> (2 * level));
            for (const uint32_t p : pixels)
                for (const int shift : {0, 8, 16, 24})
                    ASSERT_NEAR(int(Channel(p, shift)), int(Channel(c.kept, shift)), c.tolerance)
                        << "level " << level << " shift " << shift << std::hex << " pixel " << p;
        }
    }
}

// Each made level's pixel is, channel by channel, the rounded mean of the 2 x 2 pixels
// above it (an odd last row or column left out; at a width or height of one the pixel
// beside is counted twice), from a top level whose every channel differs.
TEST(D3DXTexture, MadeLevelsHoldTheRoundedMeansOfThePixelsAbove)
{
    Device device;
    // The sizes cover even and odd sides and sides of one. 5 x 3 goes to 2 x 1 and then 1 x 1, so
    // it meets both the dropped column and the pixel counted twice.
    const std::pair<uint32_t, uint32_t> sizes[] = {{8, 8}, {5, 3}, {7, 6}, {1, 5}, {6, 1}, {2, 2}};
    for (const auto& [width, height] : sizes) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        ComPtr<IDirect3DTexture9> top;
        ASSERT_EQ(device.CreateTexture(width, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, top.Receive()), S_OK);
        auto& bytes = top->Level(0).Bytes();
        // Multiplying by a large odd constant and keeping the top byte of the low 32 bits scatters
        // neighbouring values: i = 1 gives 0x9E, i = 2 gives 0x3C. A smooth pattern could hide a
        // wrong neighbour in the mean.
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(uint32_t(i * 2654435761u) >> 24);
        ComPtr<ID3DXBuffer> file;
        ASSERT_EQ(D3DXSaveTextureToFileInMemory(file.Receive(), D3DXIFF_DDS, top.Get(), nullptr), S_OK);
        ComPtr<IDirect3DTexture9> loaded;
        ASSERT_EQ(Load(device, {file->Bytes().begin(), file->Bytes().end()}, 0, loaded), S_OK);
        ASSERT_GT(loaded->GetLevelCount(), 1u);
        std::vector<uint32_t> above = Decoded(device, loaded->Level(0));
        uint32_t w = width, h = height;
        for (uint32_t level = 1; level < loaded->GetLevelCount(); ++level) {
            const uint32_t halfW = std::max(w / 2, 1u), halfH = std::max(h / 2, 1u);
            // The pixels start at zero, which the OR of one channel at a time below needs.
            std::vector<uint32_t> expected(size_t(halfW) * halfH);
            for (uint32_t y = 0; y < halfH; ++y)
                for (uint32_t x = 0; x < halfW; ++x)
                    for (const int shift : {0, 8, 16, 24}) {
                        uint32_t sum = 0;
                        // The clamp matters only at a side of one: with h = 1 both rows are row 0.
                        // With w = 5 the new width is 2, so columns 0 to 3 are read and column 4
                        // never is.
                        for (const uint32_t sy : {y * 2, std::min(y * 2 + 1, h - 1)})
                            for (const uint32_t sx : {x * 2, std::min(x * 2 + 1, w - 1)})
                                sum += Channel(above[size_t(sy) * w + sx], shift);
                        // Adding 2 before dividing by 4 rounds to nearest, halves upward: a sum of
                        // 6 is 1.5 and gives 2. The division binds tighter than the shift.
                        expected[size_t(y) * halfW + x] |= (sum + 2) / 4 << shift;
                    }
            const std::vector<uint32_t> made = Decoded(device, loaded->Level(level));
            ASSERT_EQ(made, expected) << "level " << level;
            // The next level is expected from this rounded level and not from the top one;
            // averaging the top directly could round differently.
            above = made;
            w = halfW;
            h = halfH;
        }
    }
}

// A volume file with its top level only: the levels below are made, each texel the mean
// of the eight above it; a format the converter cannot write keeps the stored level.
// Kept levels are what the file makes when nothing is kept, on any device; another file,
// or the same file loaded with other parameters, makes its own.
TEST(D3DXTexture, KeptTexturesGiveWhatTheirFileMakesAndNothingElse)
{
    Device first;
    // Two stored levels of seven: the rest are made.
    const std::vector<uint8_t> file = MakeDds(first, 64, 64, 2, D3DFMT_DXT1);
    std::vector<uint8_t> other = file;
    // One changed byte in the second block of the top level, with size and header untouched, so
    // telling the files apart by size or header alone would mix them up.
    other[128 + 9] ^= 0x5A;
    // Returns a copy of the bytes of every level, which outlives the texture and its device. A
    // failed load gives an empty list, which then fails the comparison.
    const auto levelsOf = [](Device& device, const std::vector<uint8_t>& bytes, uint32_t skip) {
        ComPtr<IDirect3DTexture9> texture;
        EXPECT_EQ(Load(device, bytes, skip, texture), S_OK);
        std::vector<std::vector<uint8_t>> levels;
        if (texture)
            for (uint32_t level = 0; level < texture->GetLevelCount(); ++level)
                levels.push_back(texture->Level(level).Bytes());
        return levels;
    };
    // The reference results are taken before keeping is switched on, so they come from the file
    // itself.
    const auto made = levelsOf(first, file, 0);
    const auto madeSkipped = levelsOf(first, file, 1);
    const auto madeOther = levelsOf(first, other, 0);
    ASSERT_EQ(made.size(), 7u);
    ASSERT_EQ(madeSkipped.size(), 6u);
    // If both files made the same levels, the comparisons below could not notice one being
    // returned for the other.
    ASSERT_NE(made, madeOther);

    // From here on the test uses only EXPECT. An ASSERT would leave the function early, and the
    // switch, which belongs to no device, would stay on for the tests after it.
    KeepMadeTextures(true);
    // The first round makes and keeps the textures, the second can be served from what was kept.
    // Each round has its own device, so nothing kept may depend on the one that made it.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Device device;
        EXPECT_EQ(levelsOf(device, file, 0), made);
        EXPECT_EQ(levelsOf(device, file, 1), madeSkipped);
        EXPECT_EQ(levelsOf(device, other, 0), madeOther);
        // A kept file still refuses a device that cannot make the texture.
        device.FailNextCreation(E_OUTOFMEMORY);
        ComPtr<IDirect3DTexture9> refused;
        // This file was loaded with these same parameters a few lines up, so the error shows that
        // a kept result still goes through creation on the device.
        EXPECT_EQ(Load(device, file, 0, refused), E_OUTOFMEMORY);
    }
    KeepMadeTextures(false);
}

// Builds volume files by hand from the header fields, loads them with a full chain requested, and
// compares every made texel with a mean worked out from the pattern.
TEST(D3DXTexture, MissingVolumeLevelsAreMadeFromEightTexelsEach)
{
    Device device;
    // Writes the 128-byte header of a 4 x 4 x 4 volume and leaves the rest zero, the mip count
    // included, so only the top level is stored. A nonzero fourCC selects a coded format;
    // otherwise the masks describe the pixel.
    const auto volumeFile = [](uint32_t bits, uint32_t red, uint32_t alpha, uint32_t fourCC) {
        std::vector<uint8_t> file(128);
        PutU32(file, 0, MakeFourCC('D', 'D', 'S', ' '));
        PutU32(file, 4, 124);
        PutU32(file, 8, 0x1 | 0x2 | 0x4 | 0x1000 | 0x800000);  // caps, height, width, pixel format, depth
        PutU32(file, 12, 4);
        PutU32(file, 16, 4);
        PutU32(file, 24, 4);
        PutU32(file, 76, 32);
        PutU32(file, 80, fourCC ? 0x4 : 0x41);
        PutU32(file, 84, fourCC);
        PutU32(file, 88, bits);
        PutU32(file, 92, red);
        PutU32(file, 96, red ? 0xFF00 : 0);
        PutU32(file, 100, red ? 0xFF : 0);
        PutU32(file, 104, alpha);
        PutU32(file, 108, 0x1000 | 0x8);
        PutU32(file, 112, 0x200000);
        return file;
    };
    std::vector<uint8_t> file = volumeFile(32, 0xFF0000, 0xFF000000u, 0);
    // Bytes go in as blue, green, red, alpha. Blue equals the texel's index, 0 to 63, so each
    // expected mean follows from the coordinates.
    for (uint32_t i = 0; i < 64; ++i) file.insert(file.end(), {uint8_t(i), 0, 0, 0xFF});   // blue = x + 4y + 16z
    const auto load = [&](const std::vector<uint8_t>& bytes, ComPtr<IDirect3DVolumeTexture9>& volume) {
        return D3DXCreateVolumeTextureFromFileInMemoryEx(&device, bytes.data(), uint32_t(bytes.size()), D3DX_DEFAULT,
                                                         D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_FROM_FILE,
                                                         D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                                         nullptr, volume.Receive());
    };
    ComPtr<IDirect3DVolumeTexture9> volume;
    ASSERT_EQ(load(file, volume), S_OK);
    ASSERT_EQ(volume->GetLevelCount(), 3u);
    const auto texels = [&](uint32_t level) {
        D3DLOCKED_BOX box;
        EXPECT_EQ(volume->LockBox(level, &box, 0), S_OK);
        // The volume is a cube, so one side length serves all three axes: 4, 2, 1.
        const uint32_t side = 4u >> level;
        std::vector<uint32_t> out;
        for (uint32_t z = 0; z < side; ++z)
            for (uint32_t y = 0; y < side; ++y)
                for (uint32_t x = 0; x < side; ++x) {
                    uint32_t p = 0;
                    // Rows and slices are found through the pitches the lock returns, which need
                    // not equal the packed sizes.
                    std::memcpy(&p, static_cast<uint8_t*>(box.pBits) + z * box.SlicePitch + y * box.RowPitch + x * 4, 4);
                    out.push_back(p);
                }
        volume->UnlockBox(level);
        return out;
    };
    // The mean of 2x + 8y + 32z + {0..1} + 4 {0..1} + 16 {0..1}: 10.5 over the corner, rounded up.
    std::vector<uint32_t> half;
    for (uint32_t z = 0; z < 2; ++z)
        for (uint32_t y = 0; y < 2; ++y)
            for (uint32_t x = 0; x < 2; ++x) half.push_back(0xFF000000u | (11 + 2 * x + 8 * y + 32 * z));
    // Stepping x by one at this level moves two texels in the top one, so the mean goes from 10.5
    // to 12.5 and the rounded value from 11 to 13; y adds 8 and z adds 32.
    EXPECT_EQ(texels(1), half);
    // The eight values of level 1 average 11 + 1 + 4 + 16 = 32 exactly.
    EXPECT_EQ(texels(2), std::vector<uint32_t>{0xFF000000u | 32});
    // The last top texel is still its index, 63 or 0x3F: making levels must leave the stored one
    // alone.
    EXPECT_EQ(texels(0)[63], 0xFF00003Fu);

    // Half floats are copied, never converted: the one level stays.
    std::vector<uint8_t> floats = volumeFile(0, 0, 0, 113);   // D3DFMT_A16B16G16R16F as a four-character code
    // 64 texels of eight bytes. The fill value goes only into the added bytes, so the header stays
    // as built.
    floats.resize(128 + 64 * 8, 0x3C);
    ASSERT_EQ(load(floats, volume), S_OK);
    // The request was for a full chain, yet the load succeeds with one level instead of failing.
    EXPECT_EQ(volume->GetLevelCount(), 1u);
}

// The extended header: a format with a Direct3D 9 equivalent loads as that format with
// the file's levels (a cube as a cube); one without is refused, saying why.
TEST(D3DXTexture, ExtendedHeaderFilesLoadWhenTheirFormatHasAnEquivalent)
{
    Device device;
    struct Mapped {
        uint32_t dxgi;
        D3DFORMAT format;
    };
    // 87 and 91 both lead to A8R8G8B8, so several DXGI numbers may share one Direct3D 9 format.
    for (const Mapped m : {Mapped{87, D3DFMT_A8R8G8B8}, Mapped{91, D3DFMT_A8R8G8B8}, Mapped{28, D3DFMT_A8B8G8R8},
                           Mapped{71, D3DFMT_DXT1}, Mapped{75, D3DFMT_DXT3}, Mapped{77, D3DFMT_DXT5},
                           Mapped{10, D3DFMT_A16B16G16R16F}, Mapped{65, D3DFMT_A8}, Mapped{85, D3DFMT_R5G6B5}}) {
        SCOPED_TRACE(m.dxgi);
        // Both files carry the same level bytes and differ only in their headers, so the plain
        // file's load serves as the reference below.
        const auto plain = MakeDds(device, 8, 8, 0, m.format);
        const auto file = WithExtendedHeader(plain, m.dxgi);
        D3DXIMAGE_INFO info;
        ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(file.data(), uint32_t(file.size()), &info), S_OK)
            << LastImageError();
        EXPECT_EQ(info.Format, m.format);
        EXPECT_EQ(info.MipLevels, 4u);
        ComPtr<IDirect3DTexture9> texture;
        ASSERT_EQ(Load(device, file, 0, texture), S_OK);
        EXPECT_EQ(texture->Format(), m.format);
        ComPtr<IDirect3DTexture9> fromPlain;
        ASSERT_EQ(Load(device, plain, 0, fromPlain), S_OK);
        for (uint32_t level = 0; level < 4; ++level)
            EXPECT_EQ(texture->Level(level).Bytes(), fromPlain->Level(level).Bytes()) << level;
    }

    // A cube said by the extended header's flag alone.
    ComPtr<IDirect3DCubeTexture9> cube;
    ASSERT_EQ(device.CreateCubeTexture(4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, cube.Receive()), S_OK);
    // A byte on face 4 lies 4 * 64 = 256 bytes into the level data, beyond what a loader taking
    // the file for a plain 2D texture would read.
    cube->Face(4, 0).Bytes()[0] = 42;
    ComPtr<ID3DXBuffer> saved;
    ASSERT_EQ(D3DXSaveTextureToFileInMemory(saved.Receive(), D3DXIFF_DDS, cube.Get(), nullptr), S_OK);
    // Misc flag 0x4 marks the cube. The array size stays 1, because a cube counts as one element
    // and not as six.
    auto cubeFile = WithExtendedHeader({saved->Bytes().begin(), saved->Bytes().end()}, 87, 3, 0x4);
    PutU32(cubeFile, 112, 0);  // no cube flags in the plain header
    ComPtr<IDirect3DCubeTexture9> loadedCube;
    ASSERT_EQ(D3DXCreateCubeTextureFromFileInMemory(&device, cubeFile.data(), uint32_t(cubeFile.size()),
                                                    loadedCube.Receive()),
              S_OK)
        << LastImageError();
    EXPECT_EQ(loadedCube->Face(4, 0).Bytes()[0], 42);

    const auto plain = MakeDds(device, 8, 8, 1, D3DFMT_A8R8G8B8);
    struct Refused {
        const char* name;
        std::vector<uint8_t> file;
        const char* why;
    };
    // Each file changes one field of the extended header or its length, with the expected start of
    // the message beside it. In the last case the level needs 8 * 8 * 4 = 256 bytes from offset
    // 148, the end of the extended header.
    const Refused refused[] = {
        {"BC7", WithExtendedHeader(plain, 98), "DDS DXGI format 98 has no Direct3D 9 equivalent"},
        {"R8 (no luminance)", WithExtendedHeader(plain, 61), "DDS DXGI format 61 has no Direct3D 9 equivalent"},
        {"unknown number", WithExtendedHeader(plain, 0xFFFFFFFFu), "DDS DXGI format 4294967295 has no Direct3D 9"},
        {"1D texture", WithExtendedHeader(plain, 87, 2), "DDS resource dimension 2 has no Direct3D 9 equivalent"},
        {"array", WithExtendedHeader(plain, 87, 3, 0, 6), "DDS texture array of 6 has no Direct3D 9 equivalent"},
        {"empty array", WithExtendedHeader(plain, 87, 3, 0, 0), "DDS texture array of 0"},
        {"level past the end", [&] {
             auto f = WithExtendedHeader(plain, 87);
             f.resize(f.size() - 1);
             return f;
         }(), "level 0 of face 0 needs 256 bytes at offset 148"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.name);
        ComPtr<IDirect3DTexture9> texture;
        EXPECT_EQ(Load(device, r.file, 0, texture), D3DXERR_INVALIDDATA);
        EXPECT_FALSE(texture);
        EXPECT_NE(LastImageError().find(r.why), std::string::npos) << LastImageError();
    }
}

// Encodes and decodes a gradient and bounds the worst and the mean error, then checks one block
// with a transparent pixel.
TEST(D3DXTexture, Dxt1EncodesAGradientWithinTheFormatsError)
{
    // A horizontal gradient: each block's colours lie on a line, which DXT1 can hold.
    // 565 end points are off by up to 4 (red, blue) or 2 (green) levels, and a pixel
    // lies at most half a palette step (a sixth of the block's span) from its entry.
    constexpr uint32_t W = 32, H = 32;
    std::vector<uint32_t> pixels(W * H);
    // At x = 31 red reaches 248 and green 124, and blue falls to 69, so no channel spills into its
    // neighbour.
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x) pixels[y * W + x] = 0xFF000000u | (x * 8) << 16 | (x * 4) << 8 | (255 - x * 6);
    const auto blocks = EncodeDxt1(pixels, W, H);
    ASSERT_EQ(blocks.size(), (W / 4) * (H / 4) * 8u);
    const auto decoded = DecodeDxt1(blocks, W, H);
    ASSERT_EQ(decoded.size(), pixels.size());
    uint32_t worst = 0;
    double total = 0;
    for (size_t i = 0; i < pixels.size(); ++i)
        for (int shift : {0, 8, 16, 24}) {
            // The channels are unsigned, so they are cast to int before subtracting; otherwise a
            // small negative difference would wrap to a huge one.
            const uint32_t error = uint32_t(std::abs(int(Channel(pixels[i], shift)) - int(Channel(decoded[i], shift))));
            worst = std::max(worst, error);
            total += error;
        }
    // Red rises by 8 a pixel, so four pixels span 24. A sixth of that is 4, and with 4 for the end
    // points the limit is 8.
    EXPECT_LE(worst, 4u + 24 / 6);  // 24: the widest span of a block in this gradient
    // The sum runs over four channels but is divided by three: alpha adds nothing while the pixels
    // come back opaque, and counting it would make the mean look smaller.
    EXPECT_LT(total / (pixels.size() * 3), 2.5);

    // Pixels below half alpha come back transparent; the rest opaque.
    std::vector<uint32_t> holes(16, 0xFF808080u);
    // The transparent pixel is white among greys, so an encoder that let it influence the end
    // points would shift the grey checked below.
    holes[5] = 0x10FFFFFFu;
    const auto decodedHoles = DecodeDxt1(EncodeDxt1(holes, 4, 4), 4, 4);
    EXPECT_EQ(decodedHoles[5] >> 24, 0u);
    EXPECT_EQ(decodedHoles[0] >> 24, 255u);
    // Green 0x80 becomes 32 of 63, which expands to 130, so two is the error the format itself
    // brings.
    EXPECT_LE(std::abs(int(Channel(decodedHoles[0], 8)) - 0x80), 2);
}

// Copies A8R8G8B8 to DXT1 and back, then halves the picture with the box filter, and last passes a
// rectangle outside the source.
TEST(D3DXTexture, LoadSurfaceFromSurfaceConvertsAndScales)
{
    Device device;
    ComPtr<IDirect3DTexture9> source, dxt, back, small;
    ASSERT_EQ(device.CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, source.Receive()), S_OK);
    ASSERT_EQ(device.CreateTexture(8, 8, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, dxt.Receive()), S_OK);
    ASSERT_EQ(device.CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, back.Receive()), S_OK);
    ASSERT_EQ(device.CreateTexture(4, 4, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, small.Receive()), S_OK);
    std::vector<uint32_t> pixels(64);
    // Red depends only on the column and green only on the row, up to 0xE0 and 0x70, so mistakes
    // across and down show in different channels.
    for (uint32_t i = 0; i < 64; ++i) pixels[i] = 0xFF000000u | (i % 8) * 0x200000u | (i / 8) * 0x1000u;
    std::memcpy(source->Level(0).Bytes().data(), pixels.data(), 256);

    ASSERT_EQ(D3DXLoadSurfaceFromSurface(&dxt->Level(0), nullptr, nullptr, &source->Level(0), nullptr, nullptr,
                                         D3DX_FILTER_NONE, 0),
              S_OK);
    EXPECT_EQ(dxt->Level(0).Bytes(), EncodeDxt1(pixels, 8, 8));
    ASSERT_EQ(D3DXLoadSurfaceFromSurface(&back->Level(0), nullptr, nullptr, &dxt->Level(0), nullptr, nullptr,
                                         D3DX_FILTER_NONE, 0),
              S_OK);
    std::vector<uint32_t> roundTrip(64);
    std::memcpy(roundTrip.data(), back->Level(0).Bytes().data(), 256);
    // The expected values come from the decoder, not from the original pixels, because DXT1 loses
    // some of the colour.
    EXPECT_EQ(roundTrip, DecodeDxt1(dxt->Level(0).Bytes(), 8, 8));

    // Box: each target pixel is the mean of a 2 x 2 square.
    ASSERT_EQ(D3DXLoadSurfaceFromSurface(&small->Level(0), nullptr, nullptr, &source->Level(0), nullptr, nullptr,
                                         D3DX_FILTER_BOX, 0),
              S_OK);
    uint32_t first = 0;
    std::memcpy(&first, small->Level(0).Bytes().data(), 4);
    // Over the first 2 x 2 square red is 0 and 0x20, mean 0x10, and green 0 and 0x10, mean 0x08.
    EXPECT_EQ(first, 0xFF000000u | 0x10u << 16 | 0x08u << 8);
    // The right edge, 9, is one past the width of 8: such a rectangle is refused and not clipped.
    const RECT outside{0, 0, 9, 8};
    EXPECT_EQ(D3DXLoadSurfaceFromSurface(&small->Level(0), nullptr, nullptr, &source->Level(0), nullptr, &outside,
                                         D3DX_FILTER_BOX, 0),
              D3DERR_INVALIDCALL);
}

// A copy out of a rectangle reads only the rows that hold it, yet gives exactly the
// rectangle of the whole source: at block edges and between them, at the last rows, from
// a compressed source and a plain one.
TEST(D3DXTexture, LoadSurfaceFromARectangleGivesThatRectangleOfTheWholeSource)
{
    Device device;
    constexpr uint32_t kSize = 16;
    std::vector<uint32_t> pixels(kSize * kSize);
    // Red gives the column and green the row, each in steps of 15, so a pixel taken from the wrong
    // place is recognised by its colour.
    for (uint32_t i = 0; i < pixels.size(); ++i)
        pixels[i] = 0xFF000000u | (i % kSize) * 0x0F0000u | (i / kSize) * 0x000F00u | (i * 37 % 251);
    ComPtr<IDirect3DTexture9> plain, dxt;
    ASSERT_EQ(device.CreateTexture(kSize, kSize, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, plain.Receive()), S_OK);
    ASSERT_EQ(device.CreateTexture(kSize, kSize, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, dxt.Receive()), S_OK);
    std::memcpy(plain->Level(0).Bytes().data(), pixels.data(), pixels.size() * 4);
    const std::vector<uint8_t> blocks = EncodeDxt1(pixels, kSize, kSize);
    std::memcpy(dxt->Level(0).Bytes().data(), blocks.data(), blocks.size());
    // The reference for the compressed source is the whole level decoded, as encoding has already
    // changed the original pixels.
    std::vector<uint32_t> decoded = DecodeDxt1(blocks, kSize, kSize);

    // Right and bottom are exclusive. Rows 3 to 9 of the third rectangle touch three rows of
    // blocks, the fifth lies in the very last row, and the sixth crosses a block edge between
    // columns 7 and 8.
    const RECT rects[] = {{0, 0, 16, 16}, {4, 4, 8, 8}, {1, 3, 6, 10}, {5, 13, 16, 16}, {0, 15, 3, 16}, {7, 0, 9, 1}};
    // The pairs hold plain pointers; the textures and vectors above own the data and outlive the
    // loop.
    for (const auto& [source, whole] : {std::pair{plain.Get(), &pixels}, std::pair{dxt.Get(), &decoded}}) {
        for (const RECT& r : rects) {
            SCOPED_TRACE(testing::Message() << (source == dxt.Get() ? "DXT1 " : "A8R8G8B8 ") << r.left << "," << r.top
                                            << " to " << r.right << "," << r.bottom);
            const uint32_t w = uint32_t(r.right - r.left), h = uint32_t(r.bottom - r.top);
            ComPtr<IDirect3DSurface9> target;
            ASSERT_EQ(device.CreateOffscreenPlainSurface(w, h, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, target.Receive()), S_OK);
            ASSERT_EQ(D3DXLoadSurfaceFromSurface(target.Get(), nullptr, nullptr, &source->Level(0), nullptr, &r,
                                                 D3DX_FILTER_NONE, 0),
                      S_OK);
            std::vector<uint32_t> expected, copied(size_t(w) * h);
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t x = 0; x < w; ++x) expected.push_back((*whole)[(r.top + y) * kSize + r.left + x]);
            for (uint32_t y = 0; y < h; ++y)
                std::memcpy(&copied[size_t(y) * w], target->Bytes().data() + size_t(y) * target->Pitch(), size_t(w) * 4);
            EXPECT_EQ(copied, expected);
        }
    }
}

// Saves a surface as PNG with and without alpha, checks the decoded pixels against the surface
// bytes, and loads the same file as a texture.
TEST(D3DXTexture, PngSaveDecodesBackToTheSamePixels)
{
    Device device;
    struct Case {
        D3DFORMAT format;
        uint32_t channels;
    };
    for (const Case c : {Case{D3DFMT_A8R8G8B8, 4}, Case{D3DFMT_X8R8G8B8, 3}}) {
        ComPtr<IDirect3DTexture9> texture;
        ASSERT_EQ(device.CreateTexture(5, 3, 1, 0, c.format, D3DPOOL_MANAGED, texture.Receive()), S_OK);
        auto& bytes = texture->Level(0).Bytes();
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 13 + 1);
        ComPtr<ID3DXBuffer> file;
        ASSERT_EQ(D3DXSaveSurfaceToFileInMemory(file.Receive(), D3DXIFF_PNG, &texture->Level(0), nullptr, nullptr),
                  S_OK);
        PngImage image;
        std::string error;
        ASSERT_TRUE(DecodePng(file->Bytes(), image, error)) << error;
        ASSERT_EQ(image.width, 5u);
        ASSERT_EQ(image.height, 3u);
        for (size_t p = 0; p < 15; ++p) {
            // The surface stores blue first and the decoded image red first, so indices 0 and 2
            // change places.
            EXPECT_EQ(image.rgba[p * 4], bytes[p * 4 + 2]);
            EXPECT_EQ(image.rgba[p * 4 + 1], bytes[p * 4 + 1]);
            EXPECT_EQ(image.rgba[p * 4 + 2], bytes[p * 4]);
            // Without an alpha channel the decoder fills in 255, whatever the unused byte of the
            // X8R8G8B8 pixel held.
            EXPECT_EQ(image.rgba[p * 4 + 3], c.channels == 4 ? bytes[p * 4 + 3] : 255);
        }
        // The same file loads as a texture with its full chain made by box filtering.
        ComPtr<IDirect3DTexture9> loaded;
        ASSERT_EQ(Load(device, {file->Bytes().begin(), file->Bytes().end()}, 0, loaded), S_OK);
        // The size stays 5 x 3 and is not rounded to a power of two; the levels are 5 x 3, 2 x 1
        // and 1 x 1.
        EXPECT_EQ(loaded->GetLevelCount(), 3u);
        // The file with three channels also loads as A8R8G8B8, not as the X8R8G8B8 it was saved
        // from.
        EXPECT_EQ(loaded->Format(), D3DFMT_A8R8G8B8);
    }
}

// Spoils a good PNG in four ways and expects both the decoder and the texture loader built on it
// to report an error and return normally.
TEST(D3DXTexture, BadPngFilesFailThroughLibpngsErrorPath)
{
    const std::vector<uint8_t> pixels(16 * 16 * 3, 200);
    const auto good = EncodePng(16, 16, 3, pixels);
    ASSERT_FALSE(good.empty());
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> spoil;
    };
    // The PNG header chunk ends at byte 33 with its checksum at 29, so a cut at 40 falls inside
    // the next chunk. The closing chunk takes 12 bytes, so removing 20 reaches into what comes
    // before it.
    const Case cases[] = {
        {"cut after the header", [](auto& f) { f.resize(40); }},
        {"cut in the data", [](auto& f) { f.resize(f.size() - 20); }},
        {"header checksum", [](auto& f) { f[29] ^= 0xFF; }},
        {"claims a huge picture",
         [](auto& f) {
             f[18] = 0x3F, f[19] = 0xFF, f[22] = 0x3F, f[23] = 0xFF;  // 16383 x 16383, checksum kept valid
             // The checksum covers the four-byte chunk type and 13 bytes of data, 17 from offset
             // 12. Without a valid one the file would fail on the checksum, like the case above,
             // and the size would never be tested.
             const uLong crc = crc32(0, f.data() + 12, 17);
             // PNG stores numbers highest byte first, the reverse of what PutU32 writes.
             for (int i = 0; i < 4; ++i) f[29 + i] = uint8_t(crc >> (24 - 8 * i));
         }},
    };
    Device device;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = good;
        c.spoil(file);
        PngImage image;
        std::string error;
        EXPECT_FALSE(DecodePng(file, image, error));
        EXPECT_FALSE(error.empty());
        ComPtr<IDirect3DTexture9> texture;
        EXPECT_EQ(Load(device, file, 0, texture), D3DXERR_INVALIDDATA);
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // message begins with the prefix.
        EXPECT_EQ(LastImageError().rfind("PNG: ", 0), 0u);
    }
}
