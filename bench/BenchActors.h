// What the benchmarks that run actors share: an actor type without instances, an action
// table with nothing in it, an actor bound to its object over that table, and the
// writing of the UTF-16 text files that object types are read from.
#pragma once

#include "actions/ActionTable.h"
#include "objects/ObjectActorBody.h"
#include "platform/Text.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace Bench {

struct BenchActorType : Game::ActorType {
    using ActorType::ActorType;
    std::unique_ptr<Game::Component> CreateInstance(Game::ObjectInstance&) override { return nullptr; }
};

class BenchTable : public Actions::ActionTable {
public:
    std::unique_ptr<Actions::Action> CreateActionForSkill(uint16_t, const Game::ActorComponentCache&) override
    {
        return nullptr;
    }
    uint16_t FindSkillByActionType(uint16_t) const override { return 0; }
    Actions::Skill* FindById(uint16_t) override { return nullptr; }
    uint32_t MainHandKind() const override { return 38; }
    uint32_t OffHandKind() const override { return 38; }
    void SetWeaponKinds(uint32_t, uint32_t) override {}
    bool HasSameFactoryOnBothSides(uint16_t) const override { return true; }
};

class BenchActor : public Game::ObjectBoundActor {
public:
    using ObjectBoundActor::ObjectBoundActor;
    Actions::ActionTable& GetActionTable() override { return table_; }

private:
    BenchTable table_;
};

inline void WriteText(const std::filesystem::path& path, const std::wstring& text)
{
    std::vector<uint8_t> bytes{0xFF, 0xFE};
    Platform::AppendUtf16Le(bytes, text);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A fresh folder under the system's temporary folder that is the current folder while
// it lives (object type paths are looked up below the current folder); removed after.
class WorkFolder {
public:
    explicit WorkFolder(const std::string& prefix)
        : dir_(std::filesystem::temp_directory_path() / (prefix + std::to_string(std::random_device{}()))),
          previous_(std::filesystem::current_path())
    {
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
    }
    ~WorkFolder()
    {
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    const std::filesystem::path& Path() const { return dir_; }

private:
    std::filesystem::path dir_;
    std::filesystem::path previous_;
};

}  // namespace Bench
