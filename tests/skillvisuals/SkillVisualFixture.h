// A caster in a world of client object types, with the sample pack's effect object type
// and MiscAnimated rows whose art plays "rainofarrows": what the effect-object tests
// spawn into.
#pragma once

#include "data/TableWriter.h"
#include "data/Tables.h"
#include "objects/types/ComponentLookup.h"
#include "file/PackFile.h"
#include "objects/Actor.h"
#include "objects/Animated.h"
#include "objects/Positioned.h"
#include "scripting/ClientObjectFixture.h"
#include "support/TestSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace SkillVisualTests {

class SkillVisualFixture : public TestSupport::ClientObjectFixture {
protected:
    // Rows up to `rows`; each row's art has the one animation "rainofarrows".
    explicit SkillVisualFixture(uint32_t rows = 70)
        : pack_(File::PackFile::Open((TestSupport::BuildDir() / "Content.dskp").wstring(), false))
    {
        File::SetProcessPack(pack_.get());
        // Effect objects are of the sample's effect type, found by name in the default manager.
        effectType_ = Game::GetGameObjectType(L"Metadata/Effects/Effect", Resource::GetDefaultResourceManager(), reg_);
        art_ = WriteAo("arrows", L"version 1 1\r\n\"rainofarrows\" once 1000 0\r\n", L"");
        WriteAoc("arrows", L"AnimatedRender { }");
        // Row 68's art plays it as its second animation, to tell the rows apart.
        otherArt_ = WriteAo("otherarrows", L"version 1 2\r\n\"fall\" once 1000 0\r\n\"rainofarrows\" once 1000 0\r\n", L"");
        WriteAoc("otherarrows", L"AnimatedRender { }");
        Data::TableWriter misc(8);
        for (uint32_t i = 1; i <= rows; ++i) {
            const uint32_t row = misc.AddRow();
            misc.String(row, 0, L"Misc" + std::to_wstring(i));
            misc.String(row, 4, i == 68 ? otherArt_ : art_);
        }
        held_ = Data::GetTableFromBytes<Data::MiscAnimated_Row>(Resource::GetDefaultResourceManager(), misc.Bytes());
        caster_ = &Make(Type("caster", L"Pathfinding { } Stats { } Life { } Actor { }\r\n", L"Render { }\r\n"));
        dynamic_cast<Game::Positioned&>(caster_->GetPositioned()).PlaceAt({40, 40}, Game::CentredDrawnPosition({40, 40}));
    }
    ~SkillVisualFixture() override
    {
        world_.GetObjectManager().Clear();
        File::SetProcessPack(nullptr);
    }

    Game::Actor& Caster() const
    {
        return *Game::FindComponentAs<Game::Actor>(*caster_, Game::ActorType::ComponentName);
    }
    // Every object of the world but the caster, awake or asleep.
    std::vector<Game::GameObject*> Effects()
    {
        std::vector<Game::GameObject*> effects;
        const auto visit = [&](Game::GameObject& object) {
            if (&object != caster_) effects.push_back(&object);
        };
        world_.GetObjectManager().ForEachAwake(visit);
        world_.GetObjectManager().ForEachAsleep(visit);
        return effects;
    }

    std::unique_ptr<File::PackFile> pack_;
    Game::GameObjectTypeHandle effectType_;
    std::wstring art_;
    std::wstring otherArt_;
    Resource::ResourceHandle held_;
    Game::GameObject* caster_ = nullptr;
};

}  // namespace SkillVisualTests
