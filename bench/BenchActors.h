// What the benchmarks that run actors share: an actor type without instances, an action
// table with nothing in it, an actor bound to its object over that table, and the
// writing of the UTF-16 text files that object types are read from.
#pragma once

#include "actions/ActionTable.h"
#include "objects/ObjectActorBody.h"
#include "WorkFolder.h"
#include "platform/Text.h"

#include <filesystem>
#include <fstream>
#include <memory>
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
    const std::vector<uint8_t> bytes = TextFile(text);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace Bench
