// Sizes and names of the device's formats and vertex element types.
#include "platform/D3D9Types.h"

namespace Platform {

// Tells how many bytes vertex elements and rows of pixels take. Element sizes come from a table
// indexed by the type number; its 17 entries cover types 0 to 16, so D3DDECLTYPE_UNUSED (17) and
// higher numbers give 0. Formats are looked up in a second table, and the row pitch and row count
// are worked out from the layout found there, so a new format needs just one new row.
uint32_t DeclTypeSize(uint8_t type)
{
    static constexpr uint8_t kSizes[] = {4, 8, 12, 16, 4, 4, 4, 8, 4, 4, 8, 4, 8, 4, 4, 4, 8};
    return type < sizeof(kSizes) ? kSizes[type] : 0;
}

namespace {

struct FormatRow {
    D3DFORMAT format;
    const char* name;
    FormatLayout layout;
};

// format, name, {block size, bytes per block}
constexpr FormatRow kFormats[] = {
    {D3DFMT_R8G8B8, "R8G8B8", {1, 3}},
    {D3DFMT_A8R8G8B8, "A8R8G8B8", {1, 4}},
    {D3DFMT_X8R8G8B8, "X8R8G8B8", {1, 4}},
    {D3DFMT_R5G6B5, "R5G6B5", {1, 2}},
    {D3DFMT_X1R5G5B5, "X1R5G5B5", {1, 2}},
    {D3DFMT_A1R5G5B5, "A1R5G5B5", {1, 2}},
    {D3DFMT_A4R4G4B4, "A4R4G4B4", {1, 2}},
    {D3DFMT_A8, "A8", {1, 1}},
    {D3DFMT_A8B8G8R8, "A8B8G8R8", {1, 4}},
    {D3DFMT_X8B8G8R8, "X8B8G8R8", {1, 4}},
    {D3DFMT_G16R16, "G16R16", {1, 4}},
    {D3DFMT_A2R10G10B10, "A2R10G10B10", {1, 4}},
    {D3DFMT_A16B16G16R16, "A16B16G16R16", {1, 8}},
    {D3DFMT_L8, "L8", {1, 1}},
    {D3DFMT_A8L8, "A8L8", {1, 2}},
    {D3DFMT_V8U8, "V8U8", {1, 2}},
    {D3DFMT_D32, "D32", {1, 4}},
    {D3DFMT_D24S8, "D24S8", {1, 4}},
    {D3DFMT_D24X8, "D24X8", {1, 4}},
    {D3DFMT_D16, "D16", {1, 2}},
    {D3DFMT_L16, "L16", {1, 2}},
    {D3DFMT_INDEX16, "INDEX16", {1, 2}},
    {D3DFMT_INDEX32, "INDEX32", {1, 4}},
    {D3DFMT_R16F, "R16F", {1, 2}},
    {D3DFMT_G16R16F, "G16R16F", {1, 4}},
    {D3DFMT_A16B16G16R16F, "A16B16G16R16F", {1, 8}},
    {D3DFMT_R32F, "R32F", {1, 4}},
    {D3DFMT_G32R32F, "G32R32F", {1, 8}},
    {D3DFMT_A32B32G32R32F, "A32B32G32R32F", {1, 16}},
    {D3DFMT_DXT1, "DXT1", {4, 8}},
    {D3DFMT_DXT2, "DXT2", {4, 16}},
    {D3DFMT_DXT3, "DXT3", {4, 16}},
    {D3DFMT_DXT4, "DXT4", {4, 16}},
    {D3DFMT_DXT5, "DXT5", {4, 16}},
};

// Returns the first match, or null for formats without a row, such as D3DFMT_UNKNOWN. The pointer
// refers to the constant table and stays valid.
const FormatRow* Find(D3DFORMAT format)
{
    for (const FormatRow& row : kFormats)
        if (row.format == format) return &row;
    return nullptr;
}

}  // namespace

FormatLayout LayoutOf(D3DFORMAT format)
{
    const FormatRow* row = Find(format);
    // The default layout has block size 0, which RowPitchOf and BlockRowsOf test before they
    // divide.
    return row ? row->layout : FormatLayout{};
}

const char* FormatName(D3DFORMAT format)
{
    const FormatRow* row = Find(format);
    return row ? row->name : "UNKNOWN";
}

uint32_t RowPitchOf(D3DFORMAT format, uint32_t width)
{
    const FormatLayout layout = LayoutOf(format);
    if (layout.blockSize == 0) return 0;
    // Part blocks count as whole ones: DXT1 at width 10 gives 13 / 4 = 3 blocks of 8 bytes, 24 in
    // all. Rows are not padded further: R8G8B8 at width 5 gives 15.
    return (width + layout.blockSize - 1) / layout.blockSize * layout.bytesPerBlock;
}

uint32_t BlockRowsOf(D3DFORMAT format, uint32_t height)
{
    const FormatLayout layout = LayoutOf(format);
    if (layout.blockSize == 0) return 0;
    // A DXT level 2 pixels high still has (2 + 3) / 4 = 1 row of blocks.
    return (height + layout.blockSize - 1) / layout.blockSize;
}

}  // namespace Platform
