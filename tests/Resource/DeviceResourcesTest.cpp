// Texture, font, image details and vertex declaration resources.
#include "Resource/D3DError.h"
#include "Resource/FontResource.h"
#include "Resource/ImageDetails.h"
#include "Resource/TextureResource.h"
#include "Resource/VertexDeclarationResource.h"
#include "platform/Fonts.h"
#include "platform/Text.h"
#include "platform/gfx/D3DXTexture.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace Resource;
using Platform::ComPtr;

namespace {

// Runs a test in a fresh folder: content paths are read relative to it.
class InTempFolder {
public:
    // The old folder is stored first and the current one changed only in the body, so previous_
    // holds the folder to go back to.
    InTempFolder() : previous_(std::filesystem::current_path()) { std::filesystem::current_path(dir_.Path()); }
    // Leaves the temporary folder before dir_ is destroyed, as members go after the body has run.
    ~InTempFolder() { std::filesystem::current_path(previous_); }
    const TestSupport::TempDir& Dir() const { return dir_; }

private:
    TestSupport::TempDir dir_;
    std::filesystem::path previous_;
};

// A 1024 x 1024 DXT1 DDS file with its full chain, written by the program's saver.
std::vector<uint8_t> FullChainDds(Platform::Device& device)
{
    ComPtr<Platform::IDirect3DTexture9> texture;
    // A level count of 0 asks for the full chain, here 11 levels from 1024 down to 1. EXPECT is
    // used because ASSERT returns without a value and cannot be used in a function that returns
    // one.
    EXPECT_EQ(device.CreateTexture(1024, 1024, 0, 0, Platform::D3DFMT_DXT1, Platform::D3DPOOL_MANAGED,
                                   texture.Receive()),
              Platform::S_OK);
    ComPtr<Platform::ID3DXBuffer> file;
    EXPECT_EQ(Platform::D3DXSaveTextureToFileInMemory(file.Receive(), Platform::D3DXIFF_DDS, texture.Get(), nullptr),
              Platform::S_OK);
    // Copies the bytes out, since the buffer is released when the function returns.
    return {file->Bytes().begin(), file->Bytes().end()};
}

// Image details files are UTF-16LE text with a byte-order mark.
void WriteDetails(const std::filesystem::path& path, const std::wstring& text)
{
    std::vector<uint8_t> bytes{0xFF, 0xFE};
    Platform::AppendUtf16Le(bytes, text);
    TestSupport::WriteFileBytes(path, bytes);
}

// Needs a loaded two-dimensional texture: the cast is not checked and a null texture would be
// dereferenced.
uint32_t TopWidth(const TextureResource& resource)
{
    Platform::D3DSURFACE_DESC desc;
    static_cast<Platform::IDirect3DTexture9*>(resource.Texture())->GetLevelDesc(0, &desc);
    return desc.Width;
}

}  // namespace

TEST(TextureResource, QualityLeavesOutTopLevelsOnlyForTheQualityAwareKind)
{
    InTempFolder folder;
    Platform::Device device;
    TestSupport::WriteFileBytes(folder.Dir() / "rock.dds", FullChainDds(device));
    ResourceManager manager;
    // 1 | 0x20 is 33, whose low 5 bits are 1, so one top level is left out. Taking the whole value
    // would ask for 33 levels to go, more than the file has.
    SetTextureQuality(1 | 0x20);  // only the low 5 bits count
    TextureResource world(L"rock.dds", &manager, TextureKind::QualityAware);
    TextureResource ui(L"rock.dds", &manager, TextureKind::Plain);
    world.Load(device);
    ui.Load(device);
    // The quality is shared by the whole program, so it is set back for later tests. The textures
    // are already loaded and keep their size.
    SetTextureQuality(0);
    EXPECT_EQ(TopWidth(world), 512u);
    // 11 levels less the top one leave 10, starting at 512.
    EXPECT_EQ(world.Texture()->GetLevelCount(), 10u);
    EXPECT_EQ(TopWidth(ui), 1024u);

    // An empty path is not an error: loading does nothing and the texture stays null.
    TextureResource none(L"", &manager);
    none.Load(device);
    EXPECT_EQ(none.Texture(), nullptr);
}

TEST(TextureResource, ABrokenFileIsAD3DErrorNamedByThePath)
{
    InTempFolder folder;
    Platform::Device device;
    auto file = FullChainDds(device);
    // Half the file cuts into the first level. That level alone takes 256 * 256 blocks of 8 bytes,
    // or 524288 bytes, while the full chain and its header come to 699192, of which 349596 remain.
    file.resize(file.size() / 2);
    TestSupport::WriteFileBytes(folder.Dir() / "short.dds", file);
    ResourceManager manager;
    TextureResource texture(L"short.dds", &manager);
    try {
        texture.Load(device);
        // Without this the test would pass when nothing is thrown.
        FAIL() << "no error";
    } catch (const D3DError& error) {
        EXPECT_EQ(error.Name(), L"short.dds");
        const std::wstring details = error.Details();
        // Finding the text at position 0 means that the message starts with it. The line number
        // that follows is left out of the comparison, so edits to the source do not break the
        // test.
        EXPECT_EQ(details.rfind(L"In source code file: Resource\\TextureResource at line ", 0), 0u);
        EXPECT_NE(details.find(L",\nProcessing file: short.dds\nError: D3DXERR_INVALIDDATA\nDescription: "),
                  std::wstring::npos);
        EXPECT_NE(details.find(L"Detail: DDS level 0 of face 0 needs"), std::wstring::npos);
    }
    EXPECT_EQ(texture.Texture(), nullptr);
}

TEST(FontResource, KeyGivesFaceHeightAndStyle)
{
    const auto bytes = TestSupport::ReadFileBytes("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    // The font stays registered until the last line of the test, so it is there for the three
    // resources created in between.
    const Platform::FontHandle handle = Platform::AddFontMemResource(bytes);
    Platform::Device device;
    ResourceManager manager;
    // The style is a set of bits: 3 gives bold and italic, and 1 further down gives bold alone.
    FontResource font(FontResource::MakeKey(L"Tahoma", 16, 3), &manager);
    EXPECT_EQ(font.Face(), L"Tahoma");
    EXPECT_EQ(font.ProcessedName(), L"Font: Tahoma, bold, italic");
    // Event 0 creates the font, but it does not count as valid until event 1 arrives. Event 2 ends
    // that validity, event 3 drops the font and its measurements, and event 4 is not accepted.
    // Only the first two are given a device here.
    ASSERT_TRUE(font.OnDeviceEvent(0, &device));
    ASSERT_NE(font.Font(), nullptr);
    Platform::D3DXFONT_DESCW desc;
    font.Font()->GetDescW(&desc);
    EXPECT_EQ(desc.Height, 16);
    EXPECT_EQ(desc.Weight, Platform::FW_BOLD);
    EXPECT_TRUE(desc.Italic);
    EXPECT_EQ(font.MetricHeight(), 16);
    // A positive height is that of the whole character cell, so ascent and descent add up to it.
    EXPECT_EQ(font.Ascent() + font.Descent(), 16);
    EXPECT_FALSE(font.Valid());
    font.OnDeviceEvent(1, &device);
    EXPECT_TRUE(font.Valid());
    font.OnDeviceEvent(2, nullptr);
    EXPECT_FALSE(font.Valid());
    font.OnDeviceEvent(3, nullptr);
    EXPECT_EQ(font.Font(), nullptr);
    EXPECT_EQ(font.MetricHeight(), 0);
    EXPECT_FALSE(font.OnDeviceEvent(4, nullptr));

    // A height of 0 creates no font and raises no error, so callers must expect a null font.
    FontResource zero(FontResource::MakeKey(L"Tahoma", 0, 1), &manager);
    zero.CreateFont(device);
    EXPECT_EQ(zero.Font(), nullptr);

    FontResource failing(FontResource::MakeKey(L"Tahoma", 12, 1), &manager);
    // Makes the next object the device creates fail, so that the error path runs. The error
    // carries the readable name and not the key.
    device.FailNextCreation(Platform::E_OUTOFMEMORY);
    try {
        failing.CreateFont(device);
        FAIL() << "no error";
    } catch (const D3DError& error) {
        EXPECT_EQ(error.Name(), L"Font: Tahoma, bold");
        EXPECT_NE(error.Details().find(L"Resource\\FontResource"), std::wstring::npos);
    }
    Platform::RemoveFontMemResource(handle);
}

TEST(ImageDetails, ReadsListsAndTheQuotedImageName)
{
    InTempFolder folder;
    // The name holds two blanks in a row to show what reading it token by token does. A list is a
    // type name, a point count and that many x and y pairs.
    WriteDetails(folder.Dir() / "sword.txt",
                 L"version 1\nimage \"Art/2D Art/sword  blade.dds\"\n3\n"
                 L"Blade 1 0 0\nHandle 2 1.5 2 3 4\nBlade 2 5 6 7 8\n");
    ResourceManager manager;
    std::vector<std::wstring> asked;
    // The constructor reads the file and asks for the texture straight away, so both results can
    // be checked as soon as it returns.
    ImageDetails details(L"sword.txt", &manager, [&](const std::wstring& path) {
        asked.push_back(path);
        return Handle<TextureResource>();
    });
    // Tokens of a quoted name are joined with one blank.
    EXPECT_EQ(details.ImagePath(), L"Art/2D Art/sword blade.dds");
    EXPECT_EQ(asked, std::vector<std::wstring>{L"Art/2D Art/sword blade.dds"});
    // A second list of the same type replaces the first instead of adding to it, so (0, 0) is
    // gone.
    EXPECT_EQ(details.Points(1), (std::vector<ImagePoint>{{5, 6}, {7, 8}}));  // the second Blade list
    EXPECT_EQ(details.Points(2), (std::vector<ImagePoint>{{1.5f, 2}, {3, 4}}));
    // A type without a list in the file gives an empty result, not an error.
    EXPECT_TRUE(details.Points(0).empty());
}

TEST(ImageDetails, ErrorsNameTheFileAndSayWhat)
{
    struct Case {
        const wchar_t* text;
        const wchar_t* message;
    };
    // The texts stop or go wrong one step later than the last: version, image, quoted name, list
    // count, type name, point count, points. "Point 2 1 2 3" fails because two points need four
    // numbers. 4000000000 fits 32 bits only when unsigned, and doubling it for x and y would
    // overflow even that.
    const Case cases[] = {
        {L"versio 1", L"Error: Expected version, found \"versio\""},
        {L"version 2 image \"a\" 0", L"Error: Incorrect version number."},
        {L"version x", L"Error: Incorrect version number."},
        {L"version 1 picture \"a\"", L"Error: Expected image but got picture"},
        {L"version 1 image a.dds 0", L"Error: Could not read the image file name"},
        {L"version 1 image \"a b", L"Error: Could not read the image file name"},
        {L"version 1 image \"a\"", L"Error: Unexpected end of file"},
        {L"version 1 image \"a\" 1 point 0", L"Error: Not not a location type. point"},
        {L"version 1 image \"a\" 1 Point x", L"Error: Couldn't read number of line points."},
        {L"version 1 image \"a\" 1 Point 2 1 2 3", L"Error: Couldn't read all of the line points"},
        // Counts larger than the file could hold are refused before anything is made.
        {L"version 1 image \"a\" 4000000000 Point 0", L"Error: Unexpected end of file"},
        {L"version 1 image \"a\" 1 Point 4000000000 1 2", L"Error: Couldn't read all of the line points"},
    };
    InTempFolder folder;
    ResourceManager manager;
    for (const Case& c : cases) {
        SCOPED_TRACE(Platform::Utf8FromWide(c.text));
        // The same file is written again for each case, so the expected error name stays d.txt.
        WriteDetails(folder.Dir() / "d.txt", c.text);
        try {
            ImageDetails details(L"d.txt", &manager, [](const std::wstring&) { return Handle<TextureResource>(); });
            ADD_FAILURE() << "no error";
        } catch (const Exception& error) {
            EXPECT_EQ(error.Name(), L"d.txt");
            EXPECT_EQ(error.Details(), c.message);
        }
    }
    try {
        ImageDetails details(L"missing.txt", &manager, [](const std::wstring&) { return Handle<TextureResource>(); });
        ADD_FAILURE() << "no error";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Details(), L"Error: Could not open image details file missing.txt");
    }
}

TEST(VertexDeclarationResource, LayoutNamesGiveDeclarations)
{
    // The return type is spelled out because the two returns have different types. An empty
    // optional means that the layout name is unknown.
    const auto lookup = [](const std::wstring& name) -> std::optional<std::vector<Platform::D3DVERTEXELEMENT9>> {
        if (name != L"PositionColour") return std::nullopt;
        return std::vector<Platform::D3DVERTEXELEMENT9>{
            {0, 0, Platform::D3DDECLTYPE_FLOAT3, 0, Platform::D3DDECLUSAGE_POSITION, 0},
            {0, 12, Platform::D3DDECLTYPE_D3DCOLOR, 0, Platform::D3DDECLUSAGE_COLOR, 0},
            Platform::D3DDECL_END()};
    };
    ResourceManager manager;
    VertexDeclarationResource resource(L"PositionColour", &manager, lookup);
    // The size is known before there is a device: 12 bytes for three floats and 4 for the colour,
    // which starts at offset 12.
    EXPECT_EQ(resource.VertexSize(), 16u);
    Platform::Device device;
    resource.OnDeviceEvent(0, &device);
    ASSERT_NE(resource.Declaration(), nullptr);
    // The end marker closes the list and is not counted as an element.
    EXPECT_EQ(resource.Declaration()->Elements().size(), 2u);
    // Event 3 drops the declaration, as it does for fonts, and needs no device.
    resource.OnDeviceEvent(3, nullptr);
    EXPECT_EQ(resource.Declaration(), nullptr);
    try {
        // An unknown name fails in the constructor, so a resource that exists has a layout and
        // event 0 need not look for one.
        VertexDeclarationResource unknown(L"Nothing", &manager, lookup);
        FAIL() << "no error";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Name(), L"Nothing");
        EXPECT_EQ(error.Details(), L"Invalid vertex type");
    }
}
