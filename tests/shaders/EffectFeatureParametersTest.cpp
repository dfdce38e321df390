// Effect feature parameter text: reading it into features, writing it back, and the
// errors of malformed text.
#include <gtest/gtest.h>

#include "Resource/Exception.h"
#include "app/Strings.h"
#include "renderer/Material.h"
#include "renderer/RendererFiles.h"
#include "shaders/EffectFeatureClasses.h"
#include "shaders/EffectFeatureRegistry.h"

#include <sstream>
#include <stdexcept>

namespace Renderer {
namespace {

std::unique_ptr<EffectFeature> Make(const char* name)
{
    auto feature = FindEffectFeature(GetEffectFeatureRegistry(), name);
    EXPECT_NE(feature, nullptr) << name;
    return feature;
}

// A current folder holding the material files the texts name ("Version 3" each).
class MaterialFolder : public RendererTest::ContentFolder {
public:
    MaterialFolder()
    {
        for (const char* name : {"Art/Materials/stone.mat", "a.mat"}) WriteText(name, L"Version 3");
    }
    using ContentFolder::WriteText;
    void TestBody() override {}
};

TEST(EffectFeatureParameters, TextReadIsWrittenBackForEveryClassWithParameters)
{
    const MaterialFolder folder;
    struct Case {
        const char* feature;
        const char* text;
        const char* written;
    };
    const Case cases[] = {
        {"BeamGeometry", "12.5", "12.5 "},
        {"Expand", " -3.25 ", "-3.25 "},
        {"Expand", "1 2 3", "1 "},  // text after the last value is ignored
        {"ChangeMat", "'Art/Materials/stone.mat'", "'Art/Materials/stone.mat' "},
        {"MultiplyTex", "'Art/a b.dds' 2.5", "'Art/a b.dds' 2.5 "},  // blanks stay in names
        {"MultiplyTex", "'' 3", "'' 3 "},
        {"ScreenTex", "  'x.png'0.125", "'x.png' 0.125 "},
        {"DarkenTex", "7", "7 "},
        {"ScaleUV", "1.5 2.5", "1.5 2.5 "},
        {"ScaleMoveUV", "1 2 -3 -4", "1 2 -3 -4 "},
        {"Muddle", "10 20 300 0.5", "10 20 300 0.5 "},
        {"HeightFade", "-150 75", "-150 75 "},
        {"SurfaceWater", "'w.dds' 0.1 0.2 3 4 0.01 0.02 1.5 0.75", "'w.dds' 0.1 0.2 3 4 0.01 0.02 1.5 0.75 "},
        {"Flipbook", "8 1.5", "8 1.5 "},
        {"ambient", "0.25 0.5 1", "0.25 0.5 1 "},
        {"fesnelfade", "0.123456789", "0.123457 "},  // six significant digits
        {"ExtraSpec", "1e2", "100 "},                // outside the range is kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.feature) + " <" + c.text + ">");
        const auto feature = Make(c.feature);
        ReadEffectFeatureParameters(*feature, c.text);
        const std::string written = WriteEffectFeatureParameters(*feature);
        EXPECT_EQ(written, c.written);
        // Reading the written text into a fresh feature gives the same text again.
        const auto again = Make(c.feature);
        ReadEffectFeatureParameters(*again, written);
        EXPECT_EQ(WriteEffectFeatureParameters(*again), written);
    }
}

TEST(EffectFeatureParameters, ReadValuesLandInTheirParameters)
{
    const MaterialFolder folder;
    auto flipbook = Make("Flipbook");
    ReadEffectFeatureParameters(*flipbook, "8 1.5");
    const auto& book = static_cast<FlipbookFeature&>(*flipbook);
    EXPECT_EQ(book.count.value.value, 8.0f);
    EXPECT_EQ(book.speed.value.value, 1.5f);

    // A two-value vector keeps its other components.
    auto scale = Make("ScaleUV");
    auto& vector = static_cast<VectorFeature&>(*scale).value.value.value;
    vector.z = 7;
    vector.w = 9;
    ReadEffectFeatureParameters(*scale, "1 2");
    EXPECT_EQ(vector.x, 1);
    EXPECT_EQ(vector.y, 2);
    EXPECT_EQ(vector.z, 7);
    EXPECT_EQ(vector.w, 9);

    // A texture name is shared by path; an empty one leaves no texture.
    auto multiply = Make("MultiplyTex");
    ReadEffectFeatureParameters(*multiply, "'Art/t.dds' 1");
    auto& texture = static_cast<TextureScalarFeature&>(*multiply).texture.value.texture;
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->Path(), L"Art/t.dds");
    EXPECT_EQ(texture.Get(), EffectFeatureTexture(L"Art/t.dds").Get());
    ReadEffectFeatureParameters(*multiply, "'' 1");
    EXPECT_FALSE(texture);

    // An empty material name keeps the material there was.
    auto change = Make("ChangeMat");
    ReadEffectFeatureParameters(*change, "'a.mat'");
    ReadEffectFeatureParameters(*change, "''");
    EXPECT_EQ(static_cast<ChangeMatFeature&>(*change).materialName, L"a.mat");

    // Features without descriptors read any text and change nothing.
    auto plain = Make("NoLighting");
    ReadEffectFeatureParameters(*plain, "");
    ReadEffectFeatureParameters(*plain, "junk 'x");
    EXPECT_EQ(WriteEffectFeatureParameters(*plain), "");
}

TEST(EffectFeatureParameters, MalformedTextThrowsTheReadersErrorAndKeepsEarlierValues)
{
    struct Case {
        const char* feature;
        const char* text;
        const char* error;
        const char* writtenAfter;
    };
    const Case cases[] = {
        {"Expand", "", "Failed to read float draw data", "0 "},
        {"Expand", "abc", "Failed to read float draw data", "0 "},
        {"Expand", "1e999", "Failed to read float draw data", "0 "},
        // Fewer values than the vector has: an error, the vector unchanged.
        {"ScaleMoveUV", "1 2 3", "Failed to read float draw data", "0 0 0 0 "},
        {"ambient", "1 2", "Failed to read float draw data", "0 0 0 "},
        // The first value stays set when the second fails.
        {"Flipbook", "6 x", "Failed to read float draw data", "6 2 "},
        {"MultiplyTex", "x.dds' 1", "Expected single quote at start of texture name string.", "'' 1 "},
        {"MultiplyTex", "", "Expected single quote at start of texture name string.", "'' 1 "},
        {"MultiplyTex", "'", "Unable to get texture name string.", "'' 1 "},
        {"ChangeMat", "a.mat", "Expected single quote at start of material name string.", "'' "},
        {"ChangeMat", "  '", "Unable to get material name string.", "'' "},
        {"SurfaceWater", "'w.dds' 1 2 3", "Failed to read float draw data", "'w.dds' 0.05 0.05 2 2 0.01 0.01 1 0.5 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.feature) + " <" + c.text + ">");
        const auto feature = Make(c.feature);
        try {
            ReadEffectFeatureParameters(*feature, c.text);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), c.error);
        }
        EXPECT_EQ(WriteEffectFeatureParameters(*feature), c.writtenAfter);
    }
    // A name that the text ends inside is taken as it stands.
    const auto multiply = Make("MultiplyTex");
    EXPECT_THROW(ReadEffectFeatureParameters(*multiply, "'open name"), std::runtime_error);  // the scalar is missing
    EXPECT_EQ(WriteEffectFeatureParameters(*multiply), "'open name' 1 ");
}


TEST(EffectFeatureParameters, MaterialsMakeTheirEffectsThroughTheInstalledRegistry)
{
    // Textures the effects name come through the materials' getter.
    std::vector<std::wstring> asked;
    Resource::Handle<Resource::TextureResource> given;
    InstallEffectFeatureFinder([&](const std::wstring& path) {
        asked.push_back(path);
        Resource::ResourceManager& manager = Resource::GetDefaultResourceManager();
        given = Resource::Handle<Resource::TextureResource>(
            manager.Add(std::make_unique<Resource::TextureResource>(L"given/" + path, &manager)));
        return given;
    });
    const auto read = [](const std::wstring& text) {
        auto material = std::make_unique<Materials::Material>(L"m.mat");
        std::wistringstream in(text);
        Materials::ReadMaterial(in, L"m.mat", *material);
        return material;
    };
    const auto material = read(L"Version 3 BlendMode Opaque Effect \"Flipbook\" \"4 12\" Effect \"ForceAdditive\" \"\"");
    ASSERT_EQ(material->effectFeatures.size(), 2u);
    const auto& book = dynamic_cast<const FlipbookFeature&>(*material->effectFeatures[0]);
    EXPECT_EQ(book.count.value.value, 4.0f);
    EXPECT_EQ(book.speed.value.value, 12.0f);
    ASSERT_TRUE(EffectFeatureSet("ForceAdditive")->hasForcedBlend);
    EXPECT_EQ(material->EffectiveBlendMode(), EffectFeatureSet("ForceAdditive")->forcedBlendMode);

    // Names are matched exactly; an unknown one is the material reader's error.
    for (const wchar_t* name : {L"Glow", L"flipbook"}) {
        try {
            read(std::wstring(L"Version 3 Effect \"") + name + L"\" \"\"");
            ADD_FAILURE() << "no error for " << Utility::NarrowString(name);
        } catch (const Resource::Exception& error) {
            EXPECT_EQ(error.Details(), std::wstring(L"Error: ") + name + L" effect does not exist.");
        }
    }
    // Malformed parameter text is the parameter reader's error.
    try {
        read(L"Version 3 Effect \"Flipbook\" \"x\"");
        ADD_FAILURE() << "no error for malformed text";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Failed to read float draw data");
    }

    const auto textured = read(L"Version 3 Effect \"MultiplyTex\" \"'Art/fx/glow.dds' 2\"");
    ASSERT_EQ(textured->effectFeatures.size(), 1u);
    const auto& multiply = dynamic_cast<const TextureScalarFeature&>(*textured->effectFeatures[0]);
    EXPECT_EQ(asked, std::vector<std::wstring>{L"Art/fx/glow.dds"});
    EXPECT_EQ(multiply.texture.value.texture.Get(), given.Get());
    EXPECT_EQ(multiply.texture.value.texture->Path(), L"given/Art/fx/glow.dds");

    Materials::SetEffectFeatureFinder({});
    SetEffectFeatureTextureGetter({});
}

TEST(EffectFeatureParameters, ChangeMatBindsTheMaterialItNames)
{
    InstallEffectFeatureFinder({});
    MaterialFolder folder;
    folder.WriteText("force.mat", L"Version 3 Effect \"ForceAdditive\" \"\"");
    folder.WriteText("plain.mat", L"Version 3 BlendMode Opaque");
    folder.WriteText("self.mat", L"Version 3 Effect \"ChangeMat\" \"'self.mat'\"");
    folder.WriteText("loop.mat", L"Version 3 Effect \"ChangeMat\" \"'pool.mat'\"");
    folder.WriteText("pool.mat", L"Version 3 Effect \"ChangeMat\" \"'loop.mat'\"");

    const FragmentSet layout("Mesh");
    DrawCall d(layout);
    d.SetBlendMode(1);
    auto feature = Make("ChangeMat");
    auto& change = static_cast<ChangeMatFeature&>(*feature);
    change.users.push_back(&d);
    d.AddFragmentSet(change);

    // The material's own features reach the feature's draw calls.
    ReadEffectFeatureParameters(change, "'force.mat'");
    ASSERT_TRUE(change.materialResource);
    // Held here, so that the material outlives the change away from it.
    const Resource::Handle<Materials::MaterialResource> forceResource = change.materialResource;
    Materials::Material& force = forceResource->material;
    EXPECT_EQ(change.material.Get(), &force);
    EXPECT_EQ(change.material.Parameter(), &force);
    EXPECT_EQ(force.users, std::vector<Materials::MaterialSlot*>{&change.material});
    EXPECT_EQ(d.BlendMode(), 7);
    EXPECT_EQ(EffectFeatureMaterial(L"force.mat").Get(), change.materialResource.Get());

    // Changing material detaches from the previous one.
    ReadEffectFeatureParameters(change, "'plain.mat'");
    EXPECT_TRUE(force.users.empty());
    EXPECT_EQ(d.BlendMode(), 1);
    EXPECT_EQ(WriteEffectFeatureParameters(change), "'plain.mat' ");

    // A missing or self-referring material is the material reader's error and keeps
    // the material there was.
    for (const char* text : {"'missing.mat'", "'self.mat'", "'loop.mat'"}) {
        EXPECT_THROW(ReadEffectFeatureParameters(change, text), Resource::Exception) << text;
        EXPECT_EQ(change.materialName, L"plain.mat") << text;
        EXPECT_EQ(change.material.Get(), &change.materialResource->material) << text;
    }

    // Destroying the feature detaches its slot.
    const auto plain = EffectFeatureMaterial(L"plain.mat");
    ASSERT_EQ(plain->material.users.size(), 1u);
    d.RemoveFragmentSet(change);
    feature.reset();
    EXPECT_TRUE(plain->material.users.empty());
    Materials::SetEffectFeatureFinder({});
}

}  // namespace
}  // namespace Renderer
