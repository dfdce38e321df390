// What the HUD widget tests share: a session over a stream without a socket (its sent
// messages deciphered), a loopback audio device, the UI manager at a known screen, the
// HUD art defined, and the local player's inventories filled with test items.
#pragma once

#include "BarePlayer.h"
#include "ItemTypeFixture.h"
#include "PlayerState.h"
#include "audio/AudioDevice.h"
#include "objects/Player.h"
#include "objects/types/ComponentLookup.h"
#include "support/ui/HudHarness.h"
#include "network/instance/SessionFixture.h"
#include "ToneFile.h"
#include "ui/ImageReference.h"
#include "ui/UIManager.h"
#include "ui/layout/UiConstants.h"

#include <AL/al.h>

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace HudTest {

class HudFixture : public TestSessions::Sessions {
protected:
    HudFixture()
    {
        UI::GetUIManager().SetBaseResolution(1920, 1080);
        UI::GetUIManager().SetScreenSize(1920, 1080);
        UI::GetUIManager().UpdateScale();
        const std::wstring hud = L"Art/2DArt/UIImages/HUD/";
        UI::RegisterImageDefinition(hud + L"ExperienceBarMarker", L"Art/Hud.dds", 0, 0, 4, 8);
        UI::RegisterImageDefinition(hud + L"ExperienceBarFill", L"Art/Hud.dds", 0, 8, 32, 12);
        // What every item grid loads.
        UI::RegisterImageDefinition(L"Art/2DArt/UIImages/InventorySquare", L"Art/Hud.dds", 0, 0, 32, 32);
        for (const wchar_t* glow : {L"TopLeft", L"Top", L"TopRight", L"Left", L"Right", L"BottomLeft", L"Bottom",
                                    L"BottomRight"})
            UI::RegisterImageDefinition(std::wstring(L"Art/2DArt/UIImages/Borders/InventoryGlow") + glow,
                                        L"Art/Hud.dds", 0, 0, 16, 16);
        Sent();  // the login
    }
    ~HudFixture() override
    {
        UI::ClearImageDefinitions();
        UI::ClearUiConstants();
        UI::GetUIManager().Reset();
    }

    // An inventory of the kind in the session's own set.
    std::shared_ptr<Items::InventoryGrid> AddInventory(uint32_t id, uint32_t kind, uint32_t width, uint32_t height)
    {
        Items::InventoryGrid::Header header;
        header.kind = kind;
        header.width = width;
        header.height = height;
        auto grid = std::make_shared<Items::InventoryGrid>(header);
        session_->Inventories(0).ApplyAdd(id, grid, 0, 0);
        return grid;
    }
    // A new item of the type at the cell.
    std::shared_ptr<Items::Item> Place(Items::InventoryGrid& grid, const Items::ItemObjectTypeHandle& type,
                                       uint32_t itemId, int32_t x, int32_t y)
    {
        auto placement = std::make_shared<Items::PlacedItem>();
        placement->item = std::make_shared<Items::Item>(type);
        placement->itemId = itemId;
        placement->PlaceAt(x, y);
        EXPECT_TRUE(grid.PlaceItem(placement));
        return placement->item;
    }
    // A short tone in the test's folder, as a sound file of the content.
    void WriteSound(const std::string& path)
    {
        TestSupport::WriteFileBytes(Dir() / path, Tools::EncodeToneOgg({440, 22050, 1, 0.5, 0.5}));
    }

    // The local party: these characters as its members (their records kept here).
    void SetParty(const std::vector<std::wstring>& names)
    {
        Network::PartyRecord party;
        partyRecords_.clear();
        for (const std::wstring& name : names) {
            partyRecords_.push_back({});
            partyRecords_.back().characterName = name;
            party.members.push_back({Network::PartyRelation::Member, &partyRecords_.back()});
        }
        session_->SetParty(party);
    }

    // The pool sources now playing.
    int Playing() const
    {
        int count = 0;
        for (uint32_t i = 0; i < audio_.SourceCount(); ++i) {
            ALint state = 0;
            alGetSourcei(audio_.SourceAt(i), AL_SOURCE_STATE, &state);
            count += state == AL_PLAYING;
        }
        return count;
    }

    Audio::AudioDevice audio_{Audio::AudioDeviceOptions{.loopback = true}};
    Audio::ScopedAudioDevice useAudio_{audio_};
    Items::Testing::ItemTypes types_;
    std::list<Network::KnownPlayerRecord> partyRecords_;
};

// The in-game UI over the sample layout, to be bound to the session whose world holds a
// local player "Hero" with a Player component (quest flags, level L from (L - 1) x 1000
// experience).
class LocalPlayerHud : public HudFixture {
protected:
    LocalPlayerHud()
    {
        ot_.Registry().Emplace<Game::SimpleComponentFactory<TestObjects::BarePlayerType>>();
        Write("Metadata/Member.ot", L"version 2 extends \"nothing\" BaseEvents { no_serialise = true } Player { }");
        const Game::GameObjectTypeHandle type = Game::GetGameObjectType(L"Metadata/Member", resources_, reg_);
        local_ = &Game::GameObject::CreateLocal(world_, type);
        TestObjects::ReadPlayerState(Local(), L"Hero", 0);
        world_.GetObjectManager().FlushPending();
        Assign(*local_);
        for (uint32_t level = 0; level < levels_.size(); ++level) levels_[level] = level * 1000;
        Local().Type().thresholds = &levels_;
        // The in-game UI loads its own art: none of the widget fixture's definitions.
        UI::ClearImageDefinitions();
        UI::ClearUiConstants();
        hud_ = std::make_unique<HudHarness>();
    }
    ~LocalPlayerHud() override { hud_.reset(); }

    Game::Player& Local()
    {
        return *Game::GetPlayerComponent(*local_);
    }
    void Bind() { hud_->ui->BindPlayer(session_.get(), &world_); }
    // The server's change of the local player's current quest flag set: these flags set.
    void SetQuestFlags(const std::vector<uint32_t>& flags) { TestObjects::SetQuestFlags(Local(), flags); }

    Game::GameObject* local_ = nullptr;
    Data::ExperienceThresholds levels_{};
    std::unique_ptr<HudHarness> hud_;
};

}  // namespace HudTest
