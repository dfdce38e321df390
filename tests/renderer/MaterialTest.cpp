/*
 * Exercises material files from text to drawing. Material texts are written into a content folder
 * and parsed by ReadMaterial, and the tests compare the resulting fields or the error message.
 * CreateDeviceData then turns texture paths into textures, which Apply binds to the samplers named
 * in a shader's constant table. Further tests follow the link between materials and the slots that
 * use them, including the effect features a slot passes on to its draw call. The last test reads
 * material atlases, which have a text format of their own.
 */
#include "renderer/Material.h"

#include "renderer/MaterialAtlas.h"
#include "RendererFiles.h"
#include "app/Strings.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace Materials;
using namespace Platform;

namespace {

class MaterialFiles : public RendererTest::ContentFolder {
protected:
    MaterialFiles()
    {
        // Reading a material fails when a texture it names does not exist, so the files must be
        // there; one zero byte each is enough because the tests never decode them.
        for (const char* texture : {"a.dds", "b.dds", "c.dds", "d.dds", "n.dds", "s.dds", "ns.dds"})
            WriteBytes(std::string("Art/") + texture, {0});
    }
    // The finder is set through a free function and would outlive the fixture, so an empty one is
    // put back for the tests that follow.
    ~MaterialFiles() override { SetEffectFeatureFinder({}); }

    // Writes the text to the given path and parses it from there; the same path also names the
    // Material. An error from ReadMaterial leaves through here as an exception.
    std::unique_ptr<Material> Read(const std::wstring& text, const std::wstring& path = L"m.mat")
    {
        WriteText(Utility::NarrowString(path), text);
        auto material = std::make_unique<Material>(path);
        ReadMaterial(path, *material);
        return material;
    }
    std::wstring ErrorReading(const std::wstring& text)
    {
        return ErrorOf([&] { Read(text); });
    }

    // Textures of a manager of the test's own: no device, just counted resources.
    TextureGetter Textures()
    {
        // Looks for the path first, so a texture named several times is one shared resource. The
        // getter captures the fixture and must not be used after it.
        return [this](const std::wstring& path) {
            if (auto found = textures_.FindHandle<Resource::TextureResource>(path)) return found;
            return Resource::Handle<Resource::TextureResource>(
                textures_.Add(std::make_unique<Resource::TextureResource>(path, &textures_)));
        };
    }

    // As a fixture member it outlives the materials made in a test body, whose handles refer to
    // its resources.
    Resource::ResourceManager textures_;
};

// Builds a constant table entry for one sampler: the name is what a material is matched by, the
// index is the sampler register it should be bound to.
ID3DXConstantTable::Constant Sampler(std::string name, uint32_t index)
{
    ID3DXConstantTable::Constant c;
    c.name = std::move(name);
    c.desc.RegisterSet = D3DXRS_SAMPLER;
    c.desc.RegisterIndex = index;
    c.desc.RegisterCount = 1;
    c.desc.Class = D3DXPC_OBJECT;
    return c;
}

// A feature whose set forces a blend mode, made by the finder under the name "Force".
std::unique_ptr<Renderer::EffectFeature> ForcingFinder(const std::string& name, const std::string&)
{
    // Returning null is how a finder says that it doesn't know an effect; the effect's argument
    // string is ignored here.
    if (name != "Force") return nullptr;
    // A feature keeps a pointer to its class's set, which outlives it.
    static const Renderer::FragmentSet set = [] {
        Renderer::FragmentSet forcing("Force");
        forcing.hasForcedBlend = true;
        forcing.forcedBlendMode = 7;
        return forcing;
    }();
    return std::make_unique<Renderer::EffectFeature>(set);
}

}  // namespace

TEST_F(MaterialFiles, VersionAloneGivesTheDefaults)
{
    const auto m = Read(L"Version 3");
    EXPECT_EQ(m->blendMode, 1);
    EXPECT_EQ(m->specularExponent.value, 5.0f);
    // Address modes are stored as Direct3D values: 1 is wrap, and the tests below expect 3 for
    // Clamp and 5 for MirrorOnce.
    EXPECT_EQ(m->addressU, 1);
    EXPECT_EQ(m->addressV, 1);
    EXPECT_EQ(m->minimapColour, 0xFFFFFFFFu);
    EXPECT_EQ(m->minimapColourFactor, 1.0f);
    EXPECT_TRUE(m->colourTexturePaths.empty());
    EXPECT_FALSE(m->mapMarker);
    EXPECT_FALSE(m->roofSection);
    EXPECT_EQ(m->tiled.value, 0);
}

TEST_F(MaterialFiles, KeysSetTheirFields)
{
    // Keys may share a line or be split over several, and flags such as Tiled take no value. A
    // repeated ColourTexture appends to the list, even when the path is the same.
    const auto m = Read(L"Version 2\r\nBlendMode AlphaTestWithShadow ShaderType \"Ocean\" Tiled\r\n"
                        L"ColourTexture \"Art/a.dds\" ColourTexture \"Art/a.dds\" NormalSpecularTexture \"Art/ns.dds\"\r\n"
                        L"SpecularExponent 12.5 FormatOverride 3 MinimapColour 4278190335 0.25\r\n"
                        L"SourceTextures \"Art/x.png;Art/y.png;Textures/z.png\" AddressU Clamp AddressV MirrorOnce\r\n"
                        L"RoofSectionTop",
                        L"Art/Textures/Misc/mapc.mat");
    EXPECT_EQ(m->blendMode, 2);
    EXPECT_EQ(m->shaderType, L"Ocean");
    EXPECT_EQ(m->tiled.value, 1);
    EXPECT_EQ(m->colourTexturePaths, (std::vector<std::wstring>{L"Art/a.dds", L"Art/a.dds"}));
    EXPECT_EQ(m->normalSpecularTexturePaths, std::vector<std::wstring>{L"Art/ns.dds"});
    EXPECT_EQ(m->specularExponent.value, 12.5f);
    EXPECT_EQ(m->formatOverride, 3);
    // 4278190335 is 0xFF0000FF, which is above the signed 32-bit range, so the colour has to be
    // read as unsigned.
    EXPECT_EQ(m->minimapColour, 4278190335u);
    EXPECT_EQ(m->minimapColourFactor, 0.25f);
    // Version 2 drops a leading Art/ from each entry of the list, so Art/x.png becomes x.png while
    // Textures/z.png is kept. None of these files exist: source textures are not checked as the
    // other textures are.
    EXPECT_EQ(m->sourceTextures, L"x.png;y.png;Textures/z.png");
    EXPECT_EQ(m->addressU, 3);
    EXPECT_EQ(m->addressV, 5);
    EXPECT_TRUE(m->roofSection);
    // The text has no key of this name, and the path passed above is the one thing that sets this
    // read apart from the others in the test.
    EXPECT_TRUE(m->mapMarker);

    // Version 3 keeps the source list as written; the blend modes by their exact names.
    EXPECT_EQ(Read(L"Version 3 SourceTextures \"Art/a.dds;Art/b.dds\"")->sourceTextures, L"Art/a.dds;Art/b.dds");
    struct Case {
        const wchar_t* word;
        int mode;
    } cases[] = {{L"Opaque", 1}, {L"ShadowOnlyAlphaTest", 0}, {L"Shimmer", 9}, {L"AlphaBlend", 5}};
    for (const Case& c : cases) EXPECT_EQ(Read(std::wstring(L"Version 3 BlendMode ") + c.word)->blendMode, c.mode);
    // The bare word works as a key too and gives the same mode as BlendMode AlphaBlend.
    EXPECT_EQ(Read(L"Version 3 AlphaBlend")->blendMode, 5);
    const auto clamp = Read(L"Version 3 AddressU Clamp");
    EXPECT_EQ(clamp->addressU, 3);
    // Setting one axis leaves the other at its default.
    EXPECT_EQ(clamp->addressV, 1);
}

TEST_F(MaterialFiles, ErrorsNameTheProblem)
{
    // Messages are compared whole, punctuation included. Several rows differ from a valid text
    // just by letter case, as in version, OPAQUE and clamp, or by missing quotes, as in ShaderType
    // Ocean. The last three rows refuse combinations of textures that are accepted on their own,
    // and NormalSpecularTexture is refused whether it comes first or second.
    struct Case {
        const wchar_t* text;
        const wchar_t* error;
    } cases[] = {
        {L"", L"Expected version"},
        {L"version 3", L"Expected version"},
        {L"Version 4", L"Expected version 2 or 3 but got 4"},
        {L"Version 3 BlendMode OPAQUE", L"Error: Invalid blend mode"},
        {L"Version 3 AddressW Clamp", L"Error: Unrecognised addressing axis. AddressW"},
        {L"Version 3 AddressU clamp", L"Error: Unrecognised address mode: clamp"},
        {L"Version 3 ColourTexture \"Art/missing.dds\"", L"Error: File does not exist: Art/missing.dds"},
        {L"Version 3 ShaderType Ocean", L"Error: Couldn't extract shader type"},
        {L"Version 3 MinimapColour red", L"Error: Unable to read MinimapColour line"},
        {L"Version 3 Shiny", L"Error: Unexpected token Shiny."},
        {L"Version 3 Effect \"Glow\" \"1 2\"", L"Error: Glow effect does not exist."},
        {L"Version 3 NormalTexture \"Art/n.dds\" SpecularTexture \"Art/s.dds\"",
         L"Error SpecularTexture and NormalTexture specified seperately"},
        {L"Version 3 NormalSpecularTexture \"Art/ns.dds\" NormalTexture \"Art/n.dds\"",
         L"Error NormalSpecularTexture specified at the same time as SpecularTexture or NormalTexture"},
        {L"Version 3 SpecularTexture \"Art/s.dds\" NormalSpecularTexture \"Art/ns.dds\"",
         L"Error NormalSpecularTexture specified at the same time as SpecularTexture or NormalTexture"},
    };
    for (const Case& c : cases) EXPECT_EQ(ErrorReading(c.text), c.error) << c.text;
    // A file that was never written reports something different from an empty one, which gives
    // "Expected version" above. Constructing the Material doesn't touch the file.
    Material missing(L"none.mat");
    EXPECT_EQ(ErrorOf([&] { ReadMaterial(L"none.mat", missing); }),
              L"Error: Unexpected End of File or file \"none.mat\" wasn't found. Expected texture type tag.");
}

TEST_F(MaterialFiles, ColourAndNormalTexturesApplyAtTheirOffsets)
{
    // AddressU is left out so that the clamped V axis can be told from the default. Four colour
    // textures go one past the three that have sampler names.
    const auto m = Read(L"Version 3 AddressV Clamp ColourTexture \"Art/a.dds\" ColourTexture \"Art/b.dds\" "
                        L"ColourTexture \"Art/c.dds\" ColourTexture \"Art/d.dds\" "
                        L"NormalTexture \"Art/n.dds\" NormalTexture \"Art/n.dds\" NormalTexture \"Art/n.dds\"");
    m->CreateDeviceData(Textures());
    ASSERT_EQ(m->colourTextures.size(), 4u);
    // The same path given three times still makes three entries, though the getter hands out one
    // shared resource for them.
    ASSERT_EQ(m->normalGlossTextures.size(), 3u);
    EXPECT_EQ(m->normalMappingEnabled.value, 1);
    EXPECT_EQ(m->glossMapEnabled.value, 0);
    // Colour textures are converted from sRGB when sampled; normals are plain data that such a
    // conversion would distort.
    EXPECT_TRUE(m->colourTextures[0].sampler.srgb);
    EXPECT_FALSE(m->normalGlossTextures[0].sampler.srgb);
    EXPECT_EQ(m->colourTextures[3].sampler.addressV, 3u);
    EXPECT_EQ(m->normalGlossTextures[1].sampler.addressV, 3u);
    EXPECT_EQ(m->normalGlossTextures[2].sampler.addressV, D3DTADDRESS_WRAP);  // the third is always wrapped
    EXPECT_EQ(m->colourTextures[0].sampler.filter, 3u);

    // Samplers 0-2 take colour ids 1-3, samplers 3-5 normal/gloss ids 6-8; the fourth
    // colour texture has no id of its own and is never bound.
    ID3DXConstantTable vertex(*FindShaderProfile("vs_3_0"), {});
    ID3DXConstantTable pixel(*FindShaderProfile("ps_3_0"),
                             {Sampler("basic_texture_map", 0), Sampler("basic_texture_map2", 1),
                              Sampler("basic_texture_map3", 2), Sampler("normal_gloss_map", 3),
                              Sampler("normal_gloss_map2", 4), Sampler("normal_gloss_map3", 5)});
    // The two tables are passed by address and declared before the program, so they are destroyed
    // after it.
    Renderer::ShaderProgram program(L"material", nullptr, {});
    program.AdoptVertexTable(&vertex);
    program.AdoptPixelTable(&pixel);
    Device device;
    Renderer::DrawContext context{.device = &device, .program = &program};
    m->Apply(context, Renderer::BASIC_MATERIAL);
    std::vector<uint32_t> bound;
    std::vector<uint32_t> srgb;
    // In these records a is the sampler index of a SetTexture, while for a sampler state b is the
    // state and c its value.
    for (const Record& r : device.Stream()) {
        if (r.command == Command::SetTexture) bound.push_back(r.a);
        if (r.command == Command::SetSamplerState && r.b == D3DSAMP_SRGBTEXTURE) srgb.push_back(r.c);
    }
    // Colour and normal textures are bound in turn, by index: colour 0 to sampler 0, normal 0 to
    // sampler 3, colour 1 to sampler 1 and so on. The sRGB flags below alternate for the same
    // reason.
    EXPECT_EQ(bound, (std::vector<uint32_t>{0, 3, 1, 4, 2, 5}));
    EXPECT_EQ(srgb, (std::vector<uint32_t>{1, 0, 1, 0, 1, 0}));

    m->ReleaseDeviceData();
    // Releasing empties the handles but keeps the entries.
    EXPECT_EQ(m->colourTextures.size(), 4u);
    EXPECT_FALSE(m->colourTextures[0].texture);
    EXPECT_FALSE(m->normalGlossTextures[2].texture);
}

TEST_F(MaterialFiles, NormalGlossFlagsFollowTheTextureKind)
{
    // A specular texture alone takes a place in the list yet sets neither flag; the gloss flag
    // needs the combined normal and specular texture.
    struct Case {
        const wchar_t* text;
        uint8_t normalMapping;
        uint8_t glossMap;
        size_t normalGloss;
    } cases[] = {
        {L"Version 3", 0, 0, 0},
        {L"Version 3 NormalSpecularTexture \"Art/ns.dds\"", 1, 1, 1},
        {L"Version 3 SpecularTexture \"Art/s.dds\"", 0, 0, 1},
        {L"Version 3 NormalTexture \"Art/n.dds\"", 1, 0, 1},
    };
    for (const Case& c : cases) {
        const auto m = Read(c.text);
        m->CreateDeviceData(Textures());
        EXPECT_EQ(m->normalMappingEnabled.value, c.normalMapping) << c.text;
        EXPECT_EQ(m->glossMapEnabled.value, c.glossMap) << c.text;
        EXPECT_EQ(m->normalGlossTextures.size(), c.normalGloss) << c.text;
    }
}

TEST_F(MaterialFiles, EffectsAttachThroughSlotsAndForceTheBlendMode)
{
    SetEffectFeatureFinder(ForcingFinder);
    const auto m = Read(L"Version 3 BlendMode Opaque Effect \"Force\" \"\"");
    ASSERT_EQ(m->effectFeatures.size(), 1u);
    // The forced mode doesn't overwrite the one read from the file: blendMode stays 1 for Opaque,
    // and EffectiveBlendMode returns the feature's 7.
    EXPECT_EQ(m->blendMode, 1);
    EXPECT_EQ(m->EffectiveBlendMode(), 7);
    EXPECT_EQ(Read(L"Version 3 BlendMode AlphaTest")->EffectiveBlendMode(), 3);

    Renderer::FragmentSet layout("Mesh");
    Renderer::DrawCall first(layout);
    Renderer::DrawCall second(layout);
    MaterialSlot a(Renderer::BASIC_MATERIAL);
    MaterialSlot b(Renderer::BASIC_MATERIAL);
    // The owner is assigned before Set, because Set is what adds the material's features to the
    // owner's draw call.
    a.owner = &first;
    b.owner = &second;
    a.Set(m.get());
    b.Set(m.get());
    EXPECT_EQ(m->users, (std::vector<MaterialSlot*>{&a, &b}));
    EXPECT_EQ(first.Features().size(), 1u);
    EXPECT_EQ(first.BlendMode(), 7);
    EXPECT_EQ(a.Parameter(), m.get());

    // Detaching takes the feature off that draw call only and the first occurrence of the slot.
    a.Set(nullptr);
    EXPECT_EQ(m->users, std::vector<MaterialSlot*>{&b});
    EXPECT_TRUE(first.Features().empty());
    EXPECT_EQ(first.BlendMode(), 1);
    EXPECT_EQ(second.Features().size(), 1u);
    EXPECT_EQ(a.Parameter(), nullptr);

    // Replacing the material moves the slot from one to the other.
    const auto plain = Read(L"Version 3");
    // No detaching with null is needed first: Set itself leaves the old material and takes its
    // features off the draw call.
    b.Set(plain.get());
    EXPECT_TRUE(m->users.empty());
    EXPECT_EQ(plain->users, std::vector<MaterialSlot*>{&b});
    EXPECT_TRUE(second.Features().empty());
}

// Slots leaving in any order leave exactly the others as users, each of which can still
// leave after the others moved.
TEST(MaterialUsers, SlotsLeaveInAnyOrderLeavingExactlyTheOthers)
{
    constexpr size_t kSlots = 9;
    // Front to back, back to front, and a mixed order that starts in the middle, so that a slot
    // leaves from the first, last and inner positions of the list.
    const std::vector<std::vector<size_t>> orders = {
        {0, 1, 2, 3, 4, 5, 6, 7, 8}, {8, 7, 6, 5, 4, 3, 2, 1, 0}, {4, 0, 8, 2, 6, 1, 7, 3, 5}};
    for (const auto& order : orders) {
        // Declared before the slots, so those still holding it at the end of the round are
        // destroyed first and can leave it.
        Material material(L"shared.mat");
        std::vector<std::unique_ptr<MaterialSlot>> slots;
        for (size_t i = 0; i < kSlots; ++i) {
            slots.push_back(std::make_unique<MaterialSlot>(Renderer::BASIC_MATERIAL));
            slots.back()->Set(&material);
        }
        std::set<MaterialSlot*> staying;
        for (const auto& slot : slots) staying.insert(slot.get());
        for (const size_t leaving : order) {
            slots[leaving]->Set(nullptr);
            staying.erase(slots[leaving].get());
            // Sets are compared because the order of the remaining users may change; the size
            // check below finds duplicates that a set would hide.
            EXPECT_EQ(std::set<MaterialSlot*>(material.users.begin(), material.users.end()), staying);
            EXPECT_EQ(material.users.size(), staying.size()) << "no slot twice";
        }
        // A slot set again and destroyed while holding the material leaves too.
        slots[3]->Set(&material);
        slots[5]->Set(&material);
        slots[3].reset();
        EXPECT_EQ(material.users, std::vector<MaterialSlot*>{slots[5].get()});
    }
}

TEST(MaterialAtlases, GroupsAndVersions)
{
    const auto read = [](const std::wstring& text) {
        std::wistringstream in(text);
        return MaterialAtlas::Read(in, L"a.atlas", nullptr, {});
    };
    // Version 2 gives the atlas size after the quoted path, then lines of name, x, y and cell size
    // in texels. The first rock ends at 64 / 512 = 0.125 across and 64 / 256 = 0.25 down; the
    // second starts at 64 / 512 = 0.125 and 128 / 256 = 0.5. The leaf line in between doesn't
    // split the rock group.
    const auto v2 = read(L"version 2 \"Art/decals.mat\" 512 256\nrock 0 0 64\nrock 64 128 32\nleaf 256 0 128\n"
                         L"rock 128 0 16");
    EXPECT_EQ(v2->materialPath, L"Art/decals.mat");
    ASSERT_EQ(v2->groups.size(), 2u);
    const MaterialAtlasGroup& rock = v2->groups.at(L"rock");
    ASSERT_EQ(rock.rectangles.size(), 3u);
    EXPECT_EQ(rock.rectangles[0].left, 0.0f);
    EXPECT_EQ(rock.rectangles[0].right, 0.125f);
    EXPECT_EQ(rock.rectangles[0].bottom, 0.25f);
    EXPECT_EQ(rock.rectangles[1].left, 0.125f);
    EXPECT_EQ(rock.rectangles[1].top, 0.5f);
    // A group has one cell size though its lines give 64, 32 and 16; the result is that of the
    // last line, which is also the smallest.
    EXPECT_EQ(rock.cellSize, 16);
    EXPECT_EQ(rock.name, L"rock");

    // Without the word version the text starts with an unquoted path, and rectangles are given as
    // fractions in the order left, top, right, bottom. There is no cell size to read, so it stays
    // 0.
    const auto v1 = read(L"Art/decals.mat\nstain 0.5 0.25 0.75 1\nstain 0 0");
    EXPECT_EQ(v1->materialPath, L"Art/decals.mat");
    ASSERT_EQ(v1->groups.at(L"stain").rectangles.size(), 1u);  // the unfinished entry ends the file
    EXPECT_EQ(v1->groups.at(L"stain").rectangles[0].top, 0.25f);
    EXPECT_EQ(v1->groups.at(L"stain").cellSize, 0);
    EXPECT_TRUE(read(L"Art/decals.mat")->groups.empty());

    const auto failure = [&](const std::wstring& text) -> std::string {
        try {
            read(text);
        } catch (const std::runtime_error& error) {
            return error.what();
        }
        return "";
    };
    EXPECT_EQ(failure(L""), "Couldn't read from MaterialAtlas");
    // The height is missing: a broken header is an error, unlike an unfinished entry.
    EXPECT_EQ(failure(L"version 2 \"Art/decals.mat\" 512"), "Couldn't read from MaterialAtlas");
    EXPECT_EQ(failure(L"version 3 \"Art/decals.mat\" 512 512"), "Invalid version number detected");

    Resource::ResourceManager manager;
    // Entries may follow the header on the same line. The manager takes ownership of the atlas and
    // returns the plain pointer compared below.
    auto* atlas = manager.Add(read(L"version 2 \"m.mat\" 64 64 rock 0 0 8"));
    const Resource::Handle<MaterialAtlas> handle(atlas);
    // The group is a pointer into the atlas's own map, so it is valid just as long as the atlas;
    // the handle returned with it refers to that atlas.
    const auto [found, group] = FindGroup(handle, L"rock");
    EXPECT_EQ(found.Get(), atlas);
    EXPECT_EQ(group, &atlas->groups.at(L"rock"));
    // Group names are case-sensitive, and a failed search leaves both halves of the result empty.
    const auto [none, noGroup] = FindGroup(handle, L"Rock");
    EXPECT_FALSE(none);
    EXPECT_EQ(noGroup, nullptr);
}
