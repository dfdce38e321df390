// What the verbs that run real actions share: a scratch folder for the object type
// files they write, and an actor type that makes no component of its own.
#pragma once

#include "objects/Actor.h"
#include "objects/ClientActor.h"
#include "objects/GameObject.h"
#include "objects/ObjectTypeRegistry.h"
#include "objects/World.h"
#include "platform/Text.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <unistd.h>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace DkrAction {

class ToolActorType : public Game::ActorType {
public:
    using ActorType::ActorType;
    std::unique_ptr<Game::Component> CreateInstance(Game::ObjectInstance&) override { return nullptr; }
};

// A folder of its own under the system's temporary folder, made the current folder
// while it lives and removed when done.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name)
    {
        // The process id as well: two runs side by side may read the clock alike.
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        path_ = std::filesystem::temp_directory_path() /
                ("dkraction-" + name + "-" + std::to_string(::getpid()) + "-" + std::to_string(stamp));
        std::filesystem::create_directories(path_ / "Metadata");
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Writes the text as UTF-16LE with a byte-order mark.
    void Write(const std::string& name, const std::wstring& text) const
    {
        std::vector<uint8_t> bytes{0xFF, 0xFE};
        Platform::AppendUtf16Le(bytes, text);
        std::ofstream out(path_ / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

// A fresh actor in a world of its own, its object type written to a scratch folder: what
// the verbs that make actions through the registry act with.
class ToolActorWorld {
public:
    explicit ToolActorWorld(const std::string& name) : folder_(name)
    {
        folder_.Write("Metadata/ToolActor.ot", L"version 2\r\nextends \"nothing\"\r\nPositioned { }\r\n");
        reg_.SetPrimary(L"ot", &ot_);
        Game::GameObject& object =
            Game::GameObject::CreateLocal(world_, Game::GetGameObjectType(L"Metadata/ToolActor", resources_, reg_));
        actorType_ = std::make_unique<ToolActorType>(object.Type());
        actor_ = std::make_unique<Game::ClientActor>(object, *actorType_);
    }
    ~ToolActorWorld()
    {
        actor_.reset();
        actorType_.reset();
        world_.GetObjectManager().Clear();
    }
    ToolActorWorld(const ToolActorWorld&) = delete;
    ToolActorWorld& operator=(const ToolActorWorld&) = delete;

    Game::ClientActor& Actor() { return *actor_; }

private:
    ScratchFolder folder_;
    Game::ObjectTypeRegistry ot_;
    Game::TypeRegister reg_;
    Resource::ResourceManager resources_;
    Game::World world_;
    std::unique_ptr<ToolActorType> actorType_;
    std::unique_ptr<Game::ClientActor> actor_;
};

}  // namespace DkrAction
