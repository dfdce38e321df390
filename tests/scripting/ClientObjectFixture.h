// World objects of client object types written as files: an ".ot" and an ".otc" read
// through the registries start-up fills, over an animated object whose fixed mesh
// spans -3 to 3 in z, in a world with a tile map and a graphics device.
#pragma once

#include "animation/AnimatedTypeFixture.h"
#include "animation/GraphicsResources.h"
#include "Mesh/MeshWriters.h"
#include "objects/GameObject.h"
#include "objects/ObjectTypeRegistry.h"
#include "objects/World.h"
#include "objects/registries/ClientComponentFactories.h"
#include "scripting/ClientObjectTypes.h"
#include "terrain/TileMap.h"

#include <gtest/gtest.h>

namespace TestSupport {

class ClientObjectFixture : public ::testing::Test, public AnimatedTypeFixture {
protected:
    static constexpr const wchar_t* BodyMetadata =
        L"version 1 5\r\n\"Idle\" loop 1000 0\r\n\"open\" once 500 0\r\n\"townportalopen\" once 1500 0\r\n"
        L"\"townportalclose\" once 2000 0\r\n\"drop\" once 800 0\r\n";

    ClientObjectFixture()
    {
        Resource::CollectGarbage(0);
        Resource::GetGraphicsResourceManager().OnDeviceCreated(device_);
        world_.SetTileMap(&map_);
        Write("plain.mat", L"Version 3\r\n");
        MeshTest::FixedMeshFile mesh;
        mesh.segments = {{L"s0", L"plain.mat", 0}};
        WriteFileBytes(Dir() / Narrow(Path("body.fmt")), mesh.Write());
        body_ = WriteAo("body", BodyMetadata, L"", L"AttachedAnimatedObject { }\r\n");
        WriteAoc("body", L"AnimatedRender { } FixedMesh { fixed_mesh = \"" + Path("body.fmt") + L"\" }");
    }
    ~ClientObjectFixture() override
    {
        world_.GetObjectManager().Clear();
        Resource::GetGraphicsResourceManager().OnDeviceDestroyed();
        Resource::CollectGarbage(0);
    }

    // Makes the body one with bones ("rig.ast"), attachment points and the client
    // components `aoc` gives besides its skeleton; later types show it.
    void UseRiggedBody(const std::wstring& aoc)
    {
        WriteSkeleton(Narrow(Path("rig.ast")));
        body_ = WriteAo("rigged", BodyMetadata, L"", L"AttachedAnimatedObject { }\r\n");
        WriteAoc("rigged",
                 L"AnimatedRender { } ClientAnimationController { skeleton = \"" + Path("rig.ast") + L"\" } " + aoc);
    }

    // NAME.ot holds an Animated showing the body and `ot`; NAME.otc holds `otc`.
    Game::GameObjectTypeHandle Type(const std::string& name, const std::wstring& ot, const std::wstring& otc)
    {
        const std::string path = Narrow(Path(name));
        Write(path + ".ot", L"version 2\r\nextends \"nothing\"\r\nAnimated { animated_object = \"" + body_ + L"\" }\r\n" + ot);
        Write(path + ".otc", L"version 2\r\nextends \"nothing\"\r\n" + otc);
        return Game::GetGameObjectType(Path(name), resources_, reg_);
    }
    Game::GameObject& Make(const Game::GameObjectTypeHandle& type) { return Game::GameObject::CreateLocal(world_, type); }

    Platform::Device device_;
    Game::TypeRegister reg_;
    Game::ObjectTypeRegistration ot_{reg_};
    Game::ClientComponentFactories clientFactories_{ot_.Registry()};
    Game::ClientObjectTypeRegistration otc_{reg_};
    Resource::ResourceManager resources_;
    Terrain::TileMap map_{4, 4};
    Game::World world_;
    std::wstring body_;
};

}  // namespace TestSupport
