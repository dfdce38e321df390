// What the gem tests share: real gem content that outlives the session, a local player
// with a Player and stats, and equipment holding gems of chosen experience.
#pragma once

#include "BarePlayer.h"
#include "ItemContentFixture.h"
#include "items/Components.h"
#include "network/instance/SessionFixture.h"
#include "objects/Player.h"
#include "objects/Stats.h"
#include "objects/types/ComponentLookup.h"
#include "ui/ImageReference.h"
#include "ui/UIManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace GemTest {

using Items::Testing::GemThreshold;
using Kind = Items::ItemComponentKind;

// The gem of the content levels from 5 to 6 between 1600 and 2500; level 6 asks for
// character level 12 and strength 20, level 11 strength 31 and intelligence 14.
constexpr uint32_t kReadyAtFive = 2499, kReadyAtTen = 10000 - 1;
constexpr uint32_t kInventory = 3, kHolder = 40;

// Gem content that outlives the session and its objects, which hold its tables.
struct GemContent {
    Items::Testing::ItemContent content_;
};

class GemLists : public GemContent, public TestSessions::Sessions {
protected:
    GemLists()
    {
        UI::GetUIManager().SetBaseResolution(1920, 1080);
        UI::GetUIManager().SetScreenSize(1920, 1080);
        UI::GetUIManager().UpdateScale();
        RegisterArt();
        ot_.Registry().Emplace<Game::SimpleComponentFactory<TestObjects::BarePlayerType>>();
        Write("Metadata/Gemmer.ot", L"version 2 extends \"nothing\" BaseEvents { no_serialise = true } Stats { } Player { }");
        Game::GameObject& local = EnterGame(L"Metadata/Gemmer");
        // The bare player has no experience table: any experience is the top level.
        Game::GetPlayerComponent(local)->SetExperience(0);
        stats_ = Game::GetStatsComponent(local);
        holderType_ = content_.Types().Add(L"Metadata/Items/Rings/Band", {Kind::Base, Kind::Sockets});
    }
    ~GemLists() override
    {
        session_->Inventories(0).Clear();
        UI::ClearImageDefinitions();
        UI::GetUIManager().Reset();
    }

    static void RegisterArt()
    {
        const std::wstring art = L"Art/2DArt/UIImages/";
        UI::RegisterImageDefinition(art + L"GemLevelupButtonNormal", L"Art/2DArt/UIImages/SampleHud.dds", 0, 0, 40, 40);
        UI::RegisterImageDefinition(art + L"GemLevelupButtonHover", L"Art/2DArt/UIImages/SampleHud.dds", 0, 0, 40, 40);
        UI::RegisterImageDefinition(art + L"GemLevelupBackground", L"Art/2DArt/UIImages/SampleHud.dds", 0, 0, 60, 100);
        UI::RegisterImageDefinition(art + L"HUD/BgSkillLevel", L"Art/2DArt/UIImages/SampleHud.dds", 0, 0, 330, 80);
        UI::RegisterImageDefinition(art + L"HUD/BgSkillLeveled", L"Art/2DArt/UIImages/SampleHud.dds", 0, 0, 340, 90);
        UI::RegisterImageDefinition(art + L"HUD/SkillLevelBar", L"Art/2DArt/UIImages/SampleHud.dds", 0, 0, 8, 16);
    }
    // Attribute 0 (stat 584) and 2 (stat 587) of the local player.
    void SetAttribute(Stats::StatId stat, int32_t value)
    {
        stats_->Type().BaseStats().AddContribution(stat, Stats::BaseStatSource, value - stats_->GetStat(stat));
    }
    void SetStrength(int32_t value) { SetAttribute(584, value); }
    // An item holding gems of these experiences (0: an empty socket).
    std::shared_ptr<Items::Item> Holder(const std::vector<uint32_t>& experiences)
    {
        auto item = std::make_shared<Items::Item>(holderType_);
        auto& sockets = *item->Get<Items::Sockets>();
        sockets.groups = {static_cast<uint8_t>(experiences.size())};
        for (size_t i = 0; i < experiences.size(); ++i)
            if (experiences[i] != 0) sockets.items[i] = content_.Gem(experiences[i]);
        return item;
    }
    static const Items::Item* GemAt(const Items::Item& holder, size_t socket)
    {
        return holder.Get<Items::Sockets>()->items[socket].get();
    }
    // An inventory of the kind (restricted: equipment) holding the item at (0, 0).
    std::shared_ptr<Items::InventoryGrid> Equip(uint32_t id, uint32_t kind, std::shared_ptr<Items::Item> item,
                                                uint32_t itemId = kHolder)
    {
        Items::InventoryGrid::Header header;
        header.kind = kind;
        header.width = 4;
        header.height = 4;
        header.restricted = 1;
        auto grid = std::make_shared<Items::InventoryGrid>(header);
        session_->Inventories(0).ApplyAdd(id, grid, 0, 0);
        if (item) Place(*grid, std::move(item), itemId, 0);
        return grid;
    }
    static void Place(Items::InventoryGrid& grid, std::shared_ptr<Items::Item> item, uint32_t itemId, int32_t x)
    {
        auto placed = std::make_shared<Items::PlacedItem>();
        placed->itemId = itemId;
        placed->item = std::move(item);
        placed->PlaceAt(x, 0);
        EXPECT_TRUE(grid.PlaceItem(placed));
    }
    static TestSessions::Bytes Request(uint8_t id, uint32_t inventory, uint32_t item, uint32_t socket)
    {
        TestPeers::ByteWriter message;
        message.U8(id).U32(inventory).U32(item).U32(socket);
        return message.Take();
    }

    Items::ItemObjectTypeHandle holderType_;
    Game::StatsComponent* stats_ = nullptr;
};

}  // namespace GemTest
