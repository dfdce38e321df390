// Materials as shared resources of the graphics manager: read once by path, their
// textures loaded when the device is created and let go when it is destroyed.
#include "animation/GraphicsResources.h"
#include "Mesh/MeshWriters.h"
#include "app/MovedFiles.h"
#include "file/Exceptions.h"
#include "platform/Text.h"
#include "platform/gfx/D3DXTexture.h"
#include "shaders/EffectFeatureClasses.h"
#include "shaders/EffectFeatureRegistry.h"

#include "TextureFiles.h"
#include "support/ReportedErrors.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace Animation;

namespace {

void WriteText(const std::filesystem::path& path, const std::wstring& text)
{
    std::vector<uint8_t> bytes{0xFF, 0xFE};
    Platform::AppendUtf16Le(bytes, text);
    std::filesystem::create_directories(path.parent_path());
    TestSupport::WriteFileBytes(path, bytes);
}

// A tile of one triangle: its normal part with "Art/rock.mat", its ground (format 2)
// masked by `mask`.
MeshTest::TileMeshFile RockTile(const std::wstring& mask)
{
    MeshTest::TileMeshFile tile;
    tile.pool = L"Art/rock.mat" + std::wstring(1, L'\0') + mask + std::wstring(1, L'\0');
    tile.normalVertices = 3;
    tile.normalTriangles = 1;
    tile.normal = {{{0, 1, 0, 1, 0, 1}, 0, 3, 0}};
    tile.groundVertices = 3;
    tile.groundTriangles = 1;
    tile.ground = {{{0, 1, 0, 1, 0, 1}, 0, 3, 0xFFFFFFFF, 13}};
    tile.format = 2;
    return tile;
}

// The test's folder as the current one, with "Art/a.dds" and "Art/rock.mat", whose
// colour texture it is; resources are collected and the folder left when it goes.
struct ArtFolder {
    ArtFolder() : previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(dir.Path());
        std::filesystem::create_directories(dir / "Art");
        TestSupport::WriteFileBytes(dir / "Art/a.dds", AnimationTest::DdsFile(device, 4));
        WriteText(dir / "Art/rock.mat", L"Version 3\r\nColourTexture \"Art/a.dds\"\r\n");
    }
    ~ArtFolder()
    {
        Resource::CollectGarbage(0);
        std::filesystem::current_path(previous);
    }
    TestSupport::TempDir dir;
    std::filesystem::path previous;
    Platform::Device device;
};

}  // namespace

// A material whose effect changes it to another, as the game reads it: the other
// material comes from the same cache and its textures load with the device.
TEST(GraphicsResources, AChangedMaterialLoadsItsTexturesWithTheDevice)
{
    ArtFolder art;
    WriteText(art.dir / "Art/changer.mat", L"Version 3\r\nEffect \"ChangeMat\" \"'Art/rock.mat'\"\r\n");
    Renderer::InstallEffectFeatureFinder(GetTexture, GetMaterial);
    Resource::GraphicsResourceManager& manager = Resource::GetGraphicsResourceManager();
    {
        auto changer = GetMaterial(L"Art/changer.mat");
        ASSERT_EQ(changer->material.effectFeatures.size(), 1u);
        const auto& change = dynamic_cast<const Renderer::ChangeMatFeature&>(*changer->material.effectFeatures[0]);
        auto rock = GetMaterial(L"Art/rock.mat");
        EXPECT_EQ(change.materialResource.Get(), rock.Get());
        manager.OnDeviceCreated(art.device);
        ASSERT_EQ(rock->material.colourTextures.size(), 1u);
        ASSERT_TRUE(rock->material.colourTextures[0].texture);
        EXPECT_NE(rock->material.colourTextures[0].texture->Texture(), nullptr);
        manager.OnDeviceDestroyed();
    }
    Renderer::InstallEffectFeatureFinder({});
    Materials::SetEffectFeatureFinder({});
}

// A tile whose ground has vertex format 0 names no declaration: the declaration lookup
// refuses it, reports it and the tile mesh does not load, with the device there or made
// later.
TEST(GraphicsResources, AGroundOfVertexFormatZeroIsReportedAndItsTileMeshFails)
{
    ArtFolder art;
    MeshTest::TileMeshFile tile = RockTile(L"Art/a.dds");
    tile.format = 0;
    TestSupport::WriteFileBytes(art.dir / "Art/zero.tgt", tile.Write());
    Resource::GraphicsResourceManager& manager = Resource::GetGraphicsResourceManager();
    for (const bool deviceFirst : {true, false}) {
        SCOPED_TRACE(deviceFirst);
        TestSupport::ReportedErrors errors;
        if (deviceFirst) {
            manager.OnDeviceCreated(art.device);
            EXPECT_THROW(GetTileMesh(L"Art/zero.tgt"), Resource::Exception);
        } else {
            auto mesh = GetTileMesh(L"Art/zero.tgt");
            EXPECT_THROW(manager.OnDeviceCreated(art.device), Resource::Exception);
            EXPECT_FALSE(mesh->mesh.groundDeclaration);
        }
        ASSERT_EQ(errors.texts().size(), 1u);
        EXPECT_NE(errors.texts()[0].find("Invalid vertex type"), std::string::npos) << errors.texts()[0];
        manager.OnDeviceDestroyed();
        Resource::CollectGarbage(0);
    }
}

TEST(GraphicsResources, MaterialsLoadTheirTexturesWithTheDevice)
{
    TestSupport::TempDir dir;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    Platform::Device device;
    std::filesystem::create_directories(dir / "Art");
    TestSupport::WriteFileBytes(dir / "Art/a.dds", AnimationTest::DdsFile(device, 4));
    WriteText(dir / "Art/rock.mat", L"Version 3\r\nColourTexture \"Art/a.dds\"\r\n");
    WriteText(dir / "Art/rock.atlas", L"version 2 \"Art/rock.mat\" 64 64\r\nchip 0 0 16\r\nbark 16 0 16\r\n");
    WriteText(dir / "Art/bad.mat", L"Version 9");
    Resource::GraphicsResourceManager& manager = Resource::GetGraphicsResourceManager();
    {
        auto material = GetMaterial(L"Art/rock.mat");
        EXPECT_EQ(material.Get(), GetMaterial(L"Art/rock.mat").Get());
        EXPECT_TRUE(material->material.colourTextures.empty());  // no device yet

        manager.OnDeviceCreated(device);
        ASSERT_EQ(material->material.colourTextures.size(), 1u);
        ASSERT_TRUE(material->material.colourTextures[0].texture);
        EXPECT_NE(material->material.colourTextures[0].texture->Texture(), nullptr);

        // A doodad layer built with the device takes its meshes' material from the same getter.
        MeshTest::FixedMeshFile tuft;
        tuft.segments = {{L"tuft", L"Art/rock.mat", 0}};
        TestSupport::WriteFileBytes(dir / "Art/tuft.fmt", tuft.Write());
        WriteText(dir / "Art/grass.dlp", L"0.5 1 1\r\n\"Art/tuft.fmt\" 0.5\r\n");
        auto layer = GetDoodadLayer(L"Art/grass.dlp");
        EXPECT_EQ(layer->material.Get(), material.Get());
        EXPECT_EQ(layer->total, 4u * 3);
        ASSERT_NE(layer->indexBuffer.Get(), nullptr);

        // A tile mesh takes its material, mask and ground declaration from the getters.
        TestSupport::WriteFileBytes(dir / "Art/t.tgt", RockTile(L"Art/a.dds").Write());
        auto mesh = GetTileMesh(L"Art/t.tgt");
        ASSERT_EQ(mesh->mesh.normalSegments.size(), 1u);
        EXPECT_EQ(mesh->mesh.normalSegments[0].material.Get(), material.Get());
        ASSERT_TRUE(mesh->mesh.groundDeclaration);
        EXPECT_EQ(mesh->mesh.groundDeclaration->VertexSize(), 48u);
        EXPECT_EQ(mesh->mesh.groundSegments[0].groundMask.texture.Get(),
                  material->material.colourTextures[0].texture.Get());

        // A skinned mesh: its raw data is read with the device, its materials shared.
        MeshTest::SkinnedRawFile raw;
        raw.segments = {{L"a", 0}, {L"b", 1}};
        TestSupport::WriteFileBytes(dir / "Art/man.raw", raw.Write());
        WriteText(dir / "Art/man.smd", L"version 4\r\nSkinnedMeshData \"Art/man.raw\"\r\nMaterials 1\r\n\"Art/rock.mat\" 2\r\n");
        auto skinned = GetSkinnedMeshData(L"Art/man.smd");
        EXPECT_EQ(skinned.Get(), GetSkinnedMeshData(L"Art/man.smd").Get());
        EXPECT_EQ(skinned->materials[1].Get(), material.Get());
        ASSERT_TRUE(skinned->rawData->Loaded());
        EXPECT_EQ(skinned->rawData->segments.size(), 2u);
        EXPECT_NE(skinned->rawData->indexBuffer.indexBuffer, nullptr);

        auto atlas = GetMaterialAtlas(L"Art/rock.atlas");
        EXPECT_EQ(atlas->material.Get(), material.Get());
        EXPECT_EQ(atlas->groups.at(L"chip").cellSize, 16);

        // The terrain's loaders hand out the same shared resources.
        EXPECT_EQ(GetTerrainMaterialLoaders().material(L"Art/rock.mat").Get(), material.Get());
        EXPECT_EQ(GetTerrainMaterialLoaders().doodadLayer(L"Art/grass.dlp").Get(), layer.Get());
        const Terrain::DecalImage chip = LoadDecalImage(L"Art/rock.atlas", L"chip");
        EXPECT_EQ(chip.atlas.Get(), atlas.Get());
        EXPECT_EQ(chip.group, 1);  // after "bark" in name order
        const Terrain::DecalImage none = LoadDecalImage(L"Art/rock.atlas", L"moss");
        EXPECT_FALSE(none.atlas);
        EXPECT_EQ(none.group, -1);

        manager.OnDeviceDestroyed();
        EXPECT_FALSE(material->material.colourTextures[0].texture);
        EXPECT_EQ(layer->indexBuffer.Get(), nullptr);
        EXPECT_TRUE(mesh->mesh.normalSegments.empty());
        EXPECT_EQ(skinned->rawData->indexBuffer.indexBuffer, nullptr);

        TestSupport::ReportedErrors errors;
        EXPECT_THROW(GetMaterial(L"Art/bad.mat"), Resource::Exception);
        EXPECT_EQ(errors.texts().size(), 1u);
        EXPECT_EQ(manager.Find(L"Art/bad.mat"), nullptr);
    }
    Resource::CollectGarbage(0);
    std::filesystem::current_path(previous);
}

TEST(GraphicsResources, EnvironmentsLoadTheirCubeMaps)
{
    TestSupport::TempDir dir;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    Platform::Device device;
    Platform::ComPtr<Platform::IDirect3DCubeTexture9> cube;
    ASSERT_EQ(device.CreateCubeTexture(4, 1, 0, Platform::D3DFMT_A8R8G8B8, Platform::D3DPOOL_MANAGED, cube.Receive()),
              Platform::D3D_OK);
    Platform::ComPtr<Platform::ID3DXBuffer> buffer;
    ASSERT_EQ(Platform::D3DXSaveTextureToFileInMemory(buffer.Receive(), Platform::D3DXIFF_DDS, cube.Get(), nullptr),
              Platform::D3D_OK);
    const auto* bytes = static_cast<const uint8_t*>(buffer->GetBufferPointer());
    TestSupport::WriteFileBytes(dir / "sky.dds", {bytes, bytes + buffer->GetBufferSize()});
    WriteText(dir / "Metadata/a.env", L"false false { 0.5 3 0.3 } { \"sky.dds\" 0.5 \"\" 1 }");
    Resource::GraphicsResourceManager& manager = Resource::GetGraphicsResourceManager();
    manager.OnDeviceCreated(device);
    {
        Renderer::EnvironmentSettings settings;
        Renderer::ReadEnvironmentSettings(L"Metadata/a.env", settings, GetEnvironmentLoaders());
        ASSERT_TRUE(settings.irradiance.diffuseCube);
        EXPECT_EQ(settings.irradiance.diffuseCube->Kind(), Resource::TextureKind::Cube);
        EXPECT_NE(settings.irradiance.diffuseCube->Texture(), nullptr);
        EXPECT_FALSE(settings.irradiance.specularCube);
    }
    manager.OnDeviceDestroyed();
    Resource::CollectGarbage(0);
    std::filesystem::current_path(previous);
}

TEST(GraphicsResources, ANestedGettersFailureIsReportedOnceAndAMissingFileMayHaveMoved)
{
    TestSupport::TempDir dir;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    Platform::Device device;
    std::filesystem::create_directories(dir / "Art/New");
    TestSupport::WriteFileBytes(dir / "Art/a.dds", AnimationTest::DdsFile(device, 4));
    TestSupport::WriteFileBytes(dir / "Art/New/mask.dds", AnimationTest::DdsFile(device, 4));
    WriteText(dir / "Art/rock.mat", L"Version 3\r\nColourTexture \"Art/a.dds\"\r\n");
    // A doodad layer whose mesh names a material that is not there.
    MeshTest::FixedMeshFile tuft;
    tuft.segments = {{L"tuft", L"Art/moss.mat", 0}};
    TestSupport::WriteFileBytes(dir / "Art/tuft.fmt", tuft.Write());
    WriteText(dir / "Art/grass.dlp", L"0.5 1 1\r\n\"Art/tuft.fmt\" 0.5\r\n");
    // A tile mesh whose ground mask moved.
    TestSupport::WriteFileBytes(dir / "Art/t.tgt", RockTile(L"Art/Old/mask.dds").Write());
    Resource::GraphicsResourceManager& manager = Resource::GetGraphicsResourceManager();
    manager.OnDeviceCreated(device);
    Utility::ClearMovedFileIndex();
    Utility::AddToMovedFileIndex(L"Art/New/mask.dds");
    {
        // The material's getter reports its failure; the layer's lets it pass.
        TestSupport::ReportedErrors errors;
        EXPECT_THROW(GetDoodadLayer(L"Art/grass.dlp"), Resource::Exception);
        ASSERT_EQ(errors.texts().size(), 1u);
        EXPECT_NE(errors.texts()[0].find("Art/moss.mat"), std::string::npos) << errors.texts()[0];
        EXPECT_EQ(manager.Find(L"Art/grass.dlp"), nullptr);
    }
    {
        // The texture's getter meets the missing mask and reports it; the mesh's lets it pass.
        TestSupport::ReportedErrors errors;
        EXPECT_THROW(GetTileMesh(L"Art/t.tgt"), File::FileNotFound);
        EXPECT_EQ(errors.texts(), std::vector<std::string>{"Error opening file: Art/Old/mask.dds"});
        EXPECT_EQ(manager.Find(L"Art/t.tgt"), nullptr);
    }
    {
        // While the index is on, the mask comes from where it moved.
        Utility::SetMovedFileIndexEnabled(true);
        TestSupport::ReportedErrors errors;
        const auto mesh = GetTileMesh(L"Art/t.tgt");
        ASSERT_EQ(mesh->mesh.groundSegments.size(), 1u);
        ASSERT_TRUE(mesh->mesh.groundSegments[0].groundMask.texture);
        EXPECT_EQ(mesh->mesh.groundSegments[0].groundMask.texture->Name(), L"Art/New/mask.dds");
        EXPECT_NE(mesh->mesh.groundSegments[0].groundMask.texture->Texture(), nullptr);
        EXPECT_EQ(errors.texts(), std::vector<std::string>{"Error opening file: Art/Old/mask.dds"});
        Utility::SetMovedFileIndexEnabled(false);
    }
    Utility::ClearMovedFileIndex();
    manager.OnDeviceDestroyed();
    Resource::CollectGarbage(0);
    std::filesystem::current_path(previous);
}
